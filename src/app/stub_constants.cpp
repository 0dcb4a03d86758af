// The stub's two constants. package_offset is 0 as compiled; the build step writes the linked
// executable's length into it. Read through a volatile object so that the compiler keeps the
// values in the file instead of folding them into the code.
#include "app/stub_constants.h"

extern "C" {
__attribute__((used)) volatile const mv::StubConstants marvenko_stub_constants = {
    {'M', 'A', 'R', 'V', 'E', 'N', 'K', 'O', '-', 'S', 'T', 'U', 'B', 0, 0, 0}, mv::kBuiltGameIndex, 0};
}

namespace mv {

std::int32_t game_index() { return marvenko_stub_constants.game_index; }
std::int32_t package_offset() { return marvenko_stub_constants.package_offset; }

}  // namespace mv
