// Mods' archives made by the tests: zip and 7z through libarchive's writer, and, written byte by
// byte, a zip of stored members with raw names (the code pages libarchive's writer would convert)
// and a RAR 4 archive of stored members (a format libarchive cannot write).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/bytes.h"

namespace mv::test {

struct ArchiveMember {
    enum Kind { file, folder, symlink };
    std::string name;  // UTF-8, "/" between folders
    std::string data;  // a file's bytes, a link's target
    Kind kind = file;
};

enum class ArchiveFormat { zip, seven_zip };

// The archive of the members, deflate (zip) or LZMA2 (7z); a passphrase encrypts zip members with
// the traditional PKWARE scheme.
Bytes write_archive(ArchiveFormat format, const std::vector<ArchiveMember>& members,
                    const std::string& passphrase = {});

struct RawMember {
    std::string name;  // bytes as stored; a name ending in "/" is a folder
    std::string data;
    std::uint16_t rar_flags = 0;  // added to a RAR 4 file header's flags (0x0004: encrypted)
};

// A zip of stored members. `utf8_flag` sets bit 11 (names are UTF-8) on every member; `disk` goes
// into the end record's disk numbers (non-zero: a volume of a multi-volume zip).
Bytes stored_zip(const std::vector<RawMember>& members, bool utf8_flag = false, std::uint16_t disk = 0);

// A RAR 4 archive of stored members, made by the layout of the RAR 2.x-4.x format description:
// the marker block, the main header with `main_flags` (0x0001 a volume, 0x0080 encrypted), a file
// header (names in the DOS code page, no Unicode form) and the data for each member, the end block.
Bytes stored_rar4(const std::vector<RawMember>& members, std::uint16_t main_flags = 0);

}  // namespace mv::test
