// The two constants the stub carries in its initialised data: the game table row it serves and
// the offset at which its package begins. They sit behind a 16-byte marker so that the build step
// (which writes the linked stub's length into package_offset) and the tool can find them.
//
//   marker "MARVENKO-STUB\0\0\0" | i32 game_index | i32 package_offset
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "games/games.h"
#include "platform/files.h"

namespace mv {

constexpr char kStubMarker[16] = {'M', 'A', 'R', 'V', 'E', 'N', 'K', 'O', '-', 'S', 'T', 'U', 'B', 0, 0, 0};
constexpr std::int32_t kBuiltGameIndex = kSanAndreas;

struct StubConstants {
    char marker[16];
    std::int32_t game_index;
    std::int32_t package_offset;
};
static_assert(sizeof(StubConstants) == 24);

struct StubInfo {
    std::uint64_t constants_offset = 0;  // file offset of the marker
    std::int32_t game_index = 0;
    std::int32_t package_offset = 0;
};

// Finds the one marker of a stub or installer file and reads the constants behind it.
Result<StubInfo> find_stub_constants(File& file);
Result<StubInfo> find_stub_constants(FileSystem& fs, const std::string& path);

}  // namespace mv
