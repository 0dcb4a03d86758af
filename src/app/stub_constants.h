#pragma once

#include <cstdint>

#include "package/stub.h"

namespace mv {

// The game table row this stub serves.
std::int32_t game_index();
// The file offset at which the package behind this stub begins (the stub's length).
std::int32_t package_offset();

}  // namespace mv
