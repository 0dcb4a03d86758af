// Build step: writes the linked stub's length into its package_offset constant, so that the
// package appended later begins exactly where the stub ends.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "package/stub.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: stubpatch STUB.exe\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && !in.good()) {
        std::fprintf(stderr, "stubpatch: cannot read %s\n", argv[1]);
        return 1;
    }
    std::size_t found = 0, count = 0;
    for (std::size_t i = 0; i + sizeof(mv::StubConstants) <= data.size(); ++i) {
        if (std::memcmp(&data[i], mv::kStubMarker, sizeof mv::kStubMarker) == 0) {
            found = i;
            ++count;
        }
    }
    if (count != 1) {
        std::fprintf(stderr, "stubpatch: %s holds the stub marker %zu times, expected once\n", argv[1], count);
        return 1;
    }
    auto length = static_cast<std::uint32_t>(data.size());
    for (int b = 0; b < 4; ++b) data[found + 20 + b] = static_cast<char>(length >> (8 * b));
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out) {
        std::fprintf(stderr, "stubpatch: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
