// The one byte source and the one copy routine every copy of a data block goes through.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/byte_source.h"
#include "platform/memory_file.h"

namespace mv {
namespace {

TEST(ByteSource, APulledBlockIsCopiedInBoundedPiecesAndAShortOrFailedReadFailsIt) {
    // Half of 5 MiB is 2621440 bytes, which at no more than 1 MiB a piece takes three reads or
    // more, so the copy has a first, a middle and a shorter last piece.
    const std::uint64_t size = (std::uint64_t{5} << 20) / 2;  // two and a half chunks
    Bytes data(static_cast<std::size_t>(size));
    // i * 7 alone repeats every 256 bytes; adding i / 4096 moves the pattern on by one each 4096
    // bytes, so data displaced by one such step would not compare equal.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    struct Case {
        const char* what;
        std::uint64_t available;  // where the source ends
        bool fails;               // every read after the first fails
        const char* message;      // nothing: the write succeeds
    } cases[] = {
        {"the whole block", size, false, nullptr},
        {"a source that ends early", size - 1000, false,
         "the test block: 2621440 bytes were to be copied, but the data ended after 2620440"},
        {"a read that fails", size, true, "device gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryFile f(Bytes(7, 0));
        std::size_t largest = 0;
        std::uint64_t next = 0;
        ByteSource source = ByteSource::pulled(
            size,
            [&](std::uint64_t at, std::uint8_t* out, std::size_t n) -> Result<std::size_t> {
                largest = std::max(largest, n);
                EXPECT_EQ(at, next) << "pieces are asked for in order";
                // The first read, at 0, succeeds, so the failure arrives when part of the block
                // has already been delivered.
                if (c.fails && at > 0) return make_error("device gone");
                // The subtraction is unsigned and relies on the pieces being asked for in order:
                // at then never passes available, and at the end itself k is 0.
                std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n, c.available - at));
                std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), k, out);
                next = at + k;
                return k;
            });
        Status s = copy_bytes(source, f, 7, "the test block");
        EXPECT_LE(largest, std::size_t{1} << 20) << "the block is never held whole";
        if (!c.message) {
            ASSERT_TRUE(s) << s.message();
            EXPECT_EQ(f.data().size(), 7 + size);
            EXPECT_TRUE(Bytes(f.data().begin() + 7, f.data().end()) == data);
            continue;
        }
        ASSERT_FALSE(s);
        // Only a part of the message is compared, so the copy may add words around the source's
        // own "device gone" but may not lose it.
        EXPECT_NE(s.message().find(c.message), std::string::npos) << s.message();
    }
}

TEST(ByteSource, EveryFormCopiesTheSameBytesAndNoneReadsPastItsEnd) {
    Bytes data(3 * kCopyChunk / 2 + 5);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 13 + i / 999);
    // 11 bytes of 0xAA, then the data.
    Bytes stored(11 + data.size(), 0xAA);
    std::copy(data.begin(), data.end(), stored.begin() + 11);
    MemoryFile file(std::move(stored));
    const ByteSource sources[] = {
        ByteSource::of(data),
        ByteSource::of(file, 11, data.size()),
        ByteSource::pulled(data.size(),
                           [&](std::uint64_t at, std::uint8_t* out, std::size_t n) -> Result<std::size_t> {
                               // Unlike the callback above, this one neither shortens n nor fails,
                               // so the refusal of a read past the end has to come from
                               // ByteSource.
                               std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), n, out);
                               return n;
                           }),
    };
    for (const auto& source : sources) {
        MemoryFile out(Bytes(3, 0));
        ASSERT_TRUE(copy_bytes(source, out, 3, "the block"));
        EXPECT_TRUE(Bytes(out.data().begin() + 3, out.data().end()) == data);
        std::uint8_t b[8];
        // Of the 8 bytes asked for, 4 lie inside the source and 4 behind it; such a read must fail
        // as a whole.
        Status past = source.read(data.size() - 4, b, 8, "the block");
        ASSERT_FALSE(past);
        EXPECT_NE(past.message().find("the block"), std::string::npos) << past.message();
    }
    // A file range that claims more than the file holds fails, naming the source.
    MemoryFile out;
    // The range ends at 11 + data.size() + 1, one byte behind the file's last. ByteSource::of
    // hands back no Status, so the claim is judged by what copy_bytes reports.
    Status s = copy_bytes(ByteSource::of(file, 11, data.size() + 1), out, 0, "the installer");
    ASSERT_FALSE(s);
    EXPECT_NE(s.message().find("the installer"), std::string::npos) << s.message();
}

}  // namespace
}  // namespace mv
