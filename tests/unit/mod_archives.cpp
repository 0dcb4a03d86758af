#include "mod_archives.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <stdexcept>

#include <clocale>
#ifndef _WIN32
#include <locale.h>
#endif

#include "base/crc32.h"

namespace mv::test {
namespace {

#ifdef _WIN32
// libarchive's zip writer on Windows also needs each name in the C runtime's code page, which in
// the "C" locale holds no Cyrillic (a folder's name it cannot convert crashes it): Windows-1251,
// for as long as it writes.
class WriterLocale {
public:
    WriterLocale() {
        const char* now = std::setlocale(LC_CTYPE, nullptr);
        previous_ = now ? now : "C";
        std::setlocale(LC_CTYPE, ".1251");
    }
    ~WriterLocale() { std::setlocale(LC_CTYPE, previous_.c_str()); }

private:
    std::string previous_;
};
#else
// libarchive's writer converts names from the thread's locale, "C" (ASCII) in the tests.
class WriterLocale {
public:
    WriterLocale() {
        static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        if (utf8) previous_ = uselocale(utf8);
    }
    ~WriterLocale() {
        if (previous_) uselocale(previous_);
    }

private:
    locale_t previous_ = static_cast<locale_t>(0);
};
#endif

la_ssize_t append(struct archive*, void* data, const void* buffer, size_t n) {
    auto* out = static_cast<Bytes*>(data);
    auto* b = static_cast<const std::uint8_t*>(buffer);
    out->insert(out->end(), b, b + n);
    return static_cast<la_ssize_t>(n);
}

void ok(int r, struct archive* a, const char* what) {
    if (r < ARCHIVE_WARN) throw std::runtime_error(std::string(what) + ": " + (archive_error_string(a) ? archive_error_string(a) : "?"));
}

std::uint32_t crc_of(const std::string& s) { return crc32_update(0, s.data(), s.size()); }

}  // namespace

Bytes write_archive(ArchiveFormat format, const std::vector<ArchiveMember>& members, const std::string& passphrase) {
    WriterLocale names;
    std::unique_ptr<struct archive, int (*)(struct archive*)> a(archive_write_new(), archive_write_free);
    Bytes out;
    if (format == ArchiveFormat::zip) {
        ok(archive_write_set_format_zip(a.get()), a.get(), "zip");
        ok(archive_write_set_options(a.get(), "zip:compression=deflate,zip:hdrcharset=UTF-8"), a.get(), "zip options");
        if (!passphrase.empty()) {
            ok(archive_write_set_options(a.get(), "zip:encryption=traditional"), a.get(), "encryption");
            ok(archive_write_set_passphrase(a.get(), passphrase.c_str()), a.get(), "passphrase");
        }
    } else {
        ok(archive_write_set_format_7zip(a.get()), a.get(), "7z");
        ok(archive_write_set_options(a.get(), "7zip:compression=lzma2"), a.get(), "7z options");
    }
    ok(archive_write_set_bytes_in_last_block(a.get(), 1), a.get(), "block");
    ok(archive_write_open(a.get(), &out, nullptr, append, nullptr), a.get(), "open");
    for (const auto& m : members) {
        std::unique_ptr<struct archive_entry, void (*)(struct archive_entry*)> e(archive_entry_new(), archive_entry_free);
        archive_entry_update_pathname_utf8(e.get(), m.name.c_str());
        archive_entry_set_mtime(e.get(), 1700000000, 0);
        if (m.kind == ArchiveMember::folder) {
            archive_entry_set_filetype(e.get(), AE_IFDIR);
            archive_entry_set_perm(e.get(), 0755);
        } else if (m.kind == ArchiveMember::symlink) {
            archive_entry_set_filetype(e.get(), AE_IFLNK);
            archive_entry_set_perm(e.get(), 0777);
            archive_entry_update_symlink_utf8(e.get(), m.data.c_str());
        } else {
            archive_entry_set_filetype(e.get(), AE_IFREG);
            archive_entry_set_perm(e.get(), 0644);
            archive_entry_set_size(e.get(), static_cast<la_int64_t>(m.data.size()));
        }
        ok(archive_write_header(a.get(), e.get()), a.get(), m.name.c_str());
        if (m.kind == ArchiveMember::file && !m.data.empty())
            if (archive_write_data(a.get(), m.data.data(), m.data.size()) != static_cast<la_ssize_t>(m.data.size()))
                ok(ARCHIVE_FATAL, a.get(), m.name.c_str());
    }
    ok(archive_write_close(a.get()), a.get(), "close");
    return out;
}

// Local header: "PK\3\4", version 20, flags, method 0 (stored), DOS time and date, CRC-32, both
// sizes, name and extra lengths, the name; then the data. Directory entry: "PK\1\2", version made
// by and needed, flags, method, time, date, CRC, sizes, name, extra and comment lengths, disk,
// internal and external attributes (0x10: a folder), the local header's offset, the name. End
// record: "PK\5\6", this disk, the directory's disk, entries here and in all, the directory's size
// and offset, no comment.
Bytes stored_zip(const std::vector<RawMember>& members, bool utf8_flag, std::uint16_t disk) {
    ByteWriter out, dir;
    const std::uint16_t flags = utf8_flag ? (1u << 11) : 0;
    for (const auto& m : members) {
        const std::uint32_t offset = static_cast<std::uint32_t>(out.bytes().size());
        const std::uint32_t crc = crc_of(m.data);
        const auto size = static_cast<std::uint32_t>(m.data.size());
        const auto name_len = static_cast<std::uint16_t>(m.name.size());
        out.u32(0x04034B50), out.u16(20), out.u16(flags), out.u16(0), out.u16(0), out.u16(0x21);
        out.u32(crc), out.u32(size), out.u32(size), out.u16(name_len), out.u16(0), out.raw(m.name), out.raw(m.data);
        dir.u32(0x02014B50), dir.u16(20), dir.u16(20), dir.u16(flags), dir.u16(0), dir.u16(0), dir.u16(0x21);
        dir.u32(crc), dir.u32(size), dir.u32(size), dir.u16(name_len), dir.u16(0), dir.u16(0), dir.u16(0), dir.u16(0);
        dir.u32(!m.name.empty() && m.name.back() == '/' ? 0x10 : 0x20), dir.u32(offset), dir.raw(m.name);
    }
    const auto dir_offset = static_cast<std::uint32_t>(out.bytes().size());
    const auto dir_size = static_cast<std::uint32_t>(dir.bytes().size());
    out.raw(dir.bytes());
    const auto n = static_cast<std::uint16_t>(members.size());
    out.u32(0x06054B50), out.u16(disk), out.u16(disk), out.u16(n), out.u16(n), out.u32(dir_size), out.u32(dir_offset), out.u16(0);
    return out.bytes();
}

// Every block starts HEAD_CRC (the low 16 bits of the CRC-32 of the rest of the header), HEAD_TYPE,
// HEAD_FLAGS, HEAD_SIZE. Marker block: the 7 bytes "Rar!\x1A\x07\x00". Main header (type 0x73, 13
// bytes): two reserved fields of 2 and 4 bytes. File header (type 0x74, flags 0x8000 as the data
// follows it, 0x00E0 for a folder): PACK_SIZE, UNP_SIZE, HOST_OS (0: MS-DOS), FILE_CRC, FTIME (DOS),
// UNP_VER (20), METHOD (0x30: stored), NAME_SIZE, ATTR (0x10 folder, 0x20 file), FILE_NAME.
// End block: type 0x7B, 7 bytes.
Bytes stored_rar4(const std::vector<RawMember>& members, std::uint16_t main_flags) {
    ByteWriter out;
    out.raw(std::string_view("Rar!\x1A\x07\x00", 7));
    auto block = [&](const Bytes& rest) {
        out.u16(static_cast<std::uint16_t>(crc32_update(0, rest.data(), rest.size()) & 0xFFFF));
        out.raw(rest);
    };
    ByteWriter main;
    main.u8(0x73), main.u16(main_flags), main.u16(13), main.u16(0), main.u32(0);
    block(main.bytes());
    for (const auto& m : members) {
        const bool folder = !m.name.empty() && m.name.back() == '/';
        std::string name = folder ? m.name.substr(0, m.name.size() - 1) : m.name;
        for (char& c : name)
            if (c == '/') c = '\\';
        ByteWriter h;
        const auto size = static_cast<std::uint32_t>(m.data.size());
        h.u8(0x74), h.u16(static_cast<std::uint16_t>(0x8000 | (folder ? 0x00E0 : 0) | m.rar_flags));
        h.u16(static_cast<std::uint16_t>(32 + name.size())), h.u32(size), h.u32(size), h.u8(0), h.u32(crc_of(m.data));
        h.u32(0x00210000), h.u8(20), h.u8(0x30), h.u16(static_cast<std::uint16_t>(name.size())), h.u32(folder ? 0x10 : 0x20);
        h.raw(name);
        block(h.bytes());
        out.raw(m.data);
    }
    ByteWriter end;
    end.u8(0x7B), end.u16(0x4000), end.u16(7);
    block(end.bytes());
    return out.bytes();
}

}  // namespace mv::test
