// Bytes to copy, and the one routine that copies them into a file. A source is held in memory, a
// range of an open file, or pulled piece by piece from whatever produces it (an archive entry);
// every copy goes through in chunks of at most kCopyChunk bytes, so a block of any size costs at
// most one chunk of memory, and no read reaches past the end of its source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/bytes.h"
#include "base/result.h"
#include "platform/files.h"

namespace mv {

inline constexpr std::size_t kCopyChunk = std::size_t{1} << 20;

// Gives up to `n` bytes from `offset` bytes into a block, into `out`; returns how many it gave.
using BytePuller = std::function<Result<std::size_t>(std::uint64_t offset, std::uint8_t* out, std::size_t n)>;

struct ByteSource {
    const std::uint8_t* bytes = nullptr;  // in memory
    File* file = nullptr;                 // or a range of a file, from `offset` on
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    BytePuller pull;                      // or pulled

    static ByteSource of(const Bytes& b) { return of(b.data(), b.size()); }
    static ByteSource of(const void* p, std::uint64_t n) {
        ByteSource s;
        s.bytes = static_cast<const std::uint8_t*>(p);
        s.size = n;
        return s;
    }
    static ByteSource of(File& f, std::uint64_t offset, std::uint64_t size) {
        ByteSource s;
        s.file = &f;
        s.offset = offset;
        s.size = size;
        return s;
    }
    static ByteSource pulled(std::uint64_t size, BytePuller pull) {
        ByteSource s;
        s.size = size;
        s.pull = std::move(pull);
        return s;
    }

    // Reads exactly `n` bytes from `at` bytes into the source. A range past the source's end, or
    // a file or puller that gives less, fails; `what` names the source in the message.
    Status read(std::uint64_t at, std::uint8_t* out, std::size_t n, const std::string& what) const;
};

// Calls step(done, n) for consecutive pieces of at most kCopyChunk bytes that cover `size` bytes,
// in order; the first failure ends it.
template <class Step>
Status for_each_chunk(std::uint64_t size, Step&& step) {
    for (std::uint64_t done = 0; done < size;) {
        const std::size_t n = static_cast<std::size_t>(size - done < kCopyChunk ? size - done : kCopyChunk);
        MV_TRY(step(done, n));
        done += n;
    }
    return {};
}

// Copies the whole source into `to`, its first byte at `position`. `what` names the source.
Status copy_bytes(const ByteSource& from, File& to, std::uint64_t position, const std::string& what);

}  // namespace mv
