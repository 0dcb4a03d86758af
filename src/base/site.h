// The site that hands out the installers: its home address and its browser toolbar's class
// identifier. Both are build settings (cmake/build_settings.cmake), so that a site building its
// own installers puts in its own values without touching the code.
#pragma once

#include <string_view>

#include "build_settings.h"

namespace mv {

// Absolute web address ending in "/"; every page of the site is this address followed by a path
// (the links of the main window, the Internet shortcuts, the texts that name the site's pages).
inline constexpr std::string_view site_address() { return MARVENKO_SITE_ADDRESS; }

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": the name of the registry value that marks the site's
// toolbar as installed for an interface other than Russian.
inline constexpr std::string_view toolbar_clsid() { return MARVENKO_TOOLBAR_CLSID; }

static_assert(site_address().size() > 1 && site_address().back() == '/', "the site address must end in /");
static_assert(toolbar_clsid().size() == 38 && toolbar_clsid().front() == '{' && toolbar_clsid().back() == '}',
              "the toolbar CLSID must be written in braces");

}  // namespace mv
