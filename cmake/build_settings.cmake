# Values a site that builds its own installers sets at configure time. They end up as string
# literals in the generated build_settings.h, so they are checked here before they can break the
# build or produce an installer that opens a malformed address.

# The default is a placeholder under a reserved domain: a real build sets the site's own address.
set(MARVENKO_SITE_ADDRESS "https://marvenko.example/" CACHE STRING
    "Home address of the site (absolute http or https address ending in /)")
set(MARVENKO_TOOLBAR_CLSID "{36040D16-E792-4F88-AA93-632D802D01AD}" CACHE STRING
    "Class identifier of the site's browser toolbar, as {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}")

# Printable ASCII without blanks, quotes or backslashes: the address is pasted into C string
# literals, Internet shortcut files and shell calls as it stands.
if(NOT MARVENKO_SITE_ADDRESS MATCHES "^https?://[!-~]+/$" OR MARVENKO_SITE_ADDRESS MATCHES "[\"\\\\]")
  message(FATAL_ERROR "MARVENKO_SITE_ADDRESS must be an absolute http(s) address of printable ASCII "
                      "without quotes or backslashes, ending in /; got '${MARVENKO_SITE_ADDRESS}'")
endif()

string(REPEAT "[0-9A-Fa-f]" 4 _mv_hex4)
set(_mv_clsid "^{${_mv_hex4}${_mv_hex4}-${_mv_hex4}-${_mv_hex4}-${_mv_hex4}-${_mv_hex4}${_mv_hex4}${_mv_hex4}}$")
if(NOT MARVENKO_TOOLBAR_CLSID MATCHES "${_mv_clsid}")
  message(FATAL_ERROR "MARVENKO_TOOLBAR_CLSID must be written {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX} "
                      "with hexadecimal digits; got '${MARVENKO_TOOLBAR_CLSID}'")
endif()
