// Small IMG archives built byte by byte for tests, and an independent reading of the result.
#pragma once

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "archive/img.h"
#include "base/bytes.h"
#include "base/diagnostics.h"

namespace mv::test {

const std::string kArc = "game\\models\\gta3.img";

constexpr std::uint64_t kSector = kImgSectorSize;

struct Spec {
    std::uint32_t offset, size;
    std::string name;  // up to 24 bytes, may hold bytes after a NUL
};

inline std::uint8_t fill_byte(std::size_t entry, std::uint64_t at) {
    return static_cast<std::uint8_t>(entry * 37 + at / 7 + 1);
}

// A VER2 archive with these entries, each block filled with bytes of its own, at least `length` long.
inline Bytes make_archive(const std::vector<Spec>& entries, std::uint64_t length = 0) {
    std::uint64_t end = kImgDirectoryStart + kImgEntrySize * entries.size();
    for (const auto& e : entries)
        end = std::max<std::uint64_t>(end, (std::uint64_t{e.offset} + e.size) * kSector);
    Bytes b(static_cast<std::size_t>(std::max(end, length)), 0);
    std::memcpy(b.data(), "VER2", 4);
    store_u32(&b[4], static_cast<std::uint32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::uint8_t* p = &b[8 + 32 * i];
        store_u32(p, entries[i].offset);
        store_u32(p + 4, entries[i].size);
        std::memcpy(p + 8, entries[i].name.data(), std::min<std::size_t>(24, entries[i].name.size()));
        for (std::uint64_t k = 0; k < std::uint64_t{entries[i].size} * kSector; ++k)
            b[static_cast<std::size_t>(entries[i].offset * kSector + k)] = fill_byte(i, k);
    }
    return b;
}

// n entries of one sector each from sector `first` on, named e0.dff, e1.dff, ...
inline std::vector<Spec> row_of(std::size_t n, std::uint32_t first) {
    std::vector<Spec> v;
    MV_IGNORE_WRESTRICT_BEGIN
    for (std::size_t i = 0; i < n; ++i)
        v.push_back({first + static_cast<std::uint32_t>(i), 1, "e" + std::to_string(i) + ".dff"});
    MV_IGNORE_WRESTRICT_END
    return v;
}

inline Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline Bytes pattern(std::size_t n, unsigned seed) {
    Bytes b(n);
    std::mt19937 rng(seed);
    for (auto& c : b) c = static_cast<std::uint8_t>(rng() | 1);  // never zero, so padding shows
    return b;
}

inline Bytes padded(Bytes b) {
    b.resize(static_cast<std::size_t>((b.size() + kSector - 1) / kSector * kSector), 0);
    return b;
}

inline std::vector<ImgDirectoryEntry> directory_of(const Bytes& b) {
    std::vector<ImgDirectoryEntry> v;
    for (std::uint32_t i = 0; i < load_u32(&b[4]); ++i)
        v.push_back(ImgDirectoryEntry::decode(&b[8 + 32 * i]));
    return v;
}

inline Bytes block_of(const Bytes& b, const ImgDirectoryEntry& e) {
    Bytes out(static_cast<std::size_t>(std::uint64_t{e.size} * kSector), 0);
    for (std::size_t k = 0; k < out.size(); ++k) {
        std::uint64_t at = e.offset * kSector + k;
        if (at < b.size()) out[k] = b[static_cast<std::size_t>(at)];
    }
    return out;
}

// The block of the last entry of that name (compared without case), or nothing.
inline std::optional<Bytes> entry_data(const Bytes& b, const std::string& name) {
    // The first entry of the name, as the game reads it.
    for (const auto& e : directory_of(b))
        if (img_name_key(std::string_view(e.name.data(), 24)) == img_name_key(name)) return block_of(b, e);
    return std::nullopt;
}

// What the game needs of an archive: the directory inside the file, every block after it and inside
// the file. Empty when all holds.
inline std::string problems(const Bytes& b) {
    if (b.size() < 8 || std::memcmp(b.data(), "VER2", 4) != 0) return "no VER2 header";
    std::uint64_t end = 8 + 32 * std::uint64_t{load_u32(&b[4])};
    if (end > b.size()) return "directory beyond the end of the file";
    std::uint64_t sectors = (b.size() + kSector - 1) / kSector;
    auto dir = directory_of(b);
    for (std::size_t i = 0; i < dir.size(); ++i) {
        if (dir[i].size == 0) continue;
        if (dir[i].offset * kSector < end) return "entry " + std::to_string(i) + " overlaps the directory";
        if (std::uint64_t{dir[i].offset} + dir[i].size > sectors)
            return "entry " + std::to_string(i) + " beyond the end";
    }
    return {};
}

}  // namespace mv::test
