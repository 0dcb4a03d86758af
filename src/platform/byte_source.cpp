#include "platform/byte_source.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace mv {

Status ByteSource::read(std::uint64_t at, std::uint8_t* out, std::size_t n, const std::string& what) const {
    if (at > size || n > size - at)
        return make_error(what + ": " + std::to_string(n) + " bytes at " + std::to_string(at) +
                          " lie beyond its " + std::to_string(size) + " bytes");
    if (n == 0) return {};
    if (bytes) {
        std::memcpy(out, bytes + at, n);
        return {};
    }
    if (file) return file->read_exact(offset + at, out, n, what);
    if (!pull) return make_error(what + ": there are no bytes to read");
    auto got = pull(at, out, n);
    if (!got) return got.error();
    if (*got < n)
        return make_error(what + ": " + std::to_string(size) + " bytes were to be copied, but the data ended after " +
                          std::to_string(at + *got));
    return {};
}

Status copy_bytes(const ByteSource& from, File& to, std::uint64_t position, const std::string& what) {
    if (from.bytes)
        return for_each_chunk(from.size, [&](std::uint64_t done, std::size_t n) {
            return to.write_at(position + done, from.bytes + done, n);
        });
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(std::min<std::uint64_t>(from.size, kCopyChunk)));
    return for_each_chunk(from.size, [&](std::uint64_t done, std::size_t n) -> Status {
        MV_TRY(from.read(done, buf.data(), n, what));
        return to.write_at(position + done, buf.data(), n);
    });
}

}  // namespace mv
