#include "package/stub.h"

#include <cstring>
#include <vector>

#include "base/bytes.h"

namespace mv {

Result<StubInfo> find_stub_constants(File& file) {
    auto size = file.size();
    if (!size) return size.error();
    // The constants live in the stub, which comes first; scan in chunks that overlap by a marker.
    constexpr std::size_t kChunk = 1 << 20;
    std::vector<std::uint8_t> buf(kChunk + sizeof(StubConstants));
    for (std::uint64_t base = 0; base < *size; base += kChunk) {
        auto got = file.read_at(base, buf.data(), buf.size());
        if (!got) return got.error();
        std::size_t n = *got;
        for (std::size_t i = 0; i + sizeof(StubConstants) <= n; ++i) {
            if (buf[i] != 'M' || std::memcmp(&buf[i], kStubMarker, sizeof kStubMarker) != 0) continue;
            StubInfo info;
            info.constants_offset = base + i;
            info.game_index = static_cast<std::int32_t>(load_u32(&buf[i + 16]));
            info.package_offset = static_cast<std::int32_t>(load_u32(&buf[i + 20]));
            return info;
        }
    }
    return make_error("not an installer: the stub constants were not found");
}

Result<StubInfo> find_stub_constants(FileSystem& fs, const std::string& path) {
    auto f = fs.open(path, OpenMode::read);
    if (!f) return f.error();
    return find_stub_constants(**f);
}

}  // namespace mv
