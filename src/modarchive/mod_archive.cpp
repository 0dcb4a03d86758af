#include "modarchive/mod_archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>

#ifndef _WIN32
#include <clocale>
#include <locale.h>
#endif

#include "base/bytes.h"
#include "base/codepage.h"
#include "package/paths.h"

namespace mv {
namespace {

constexpr std::size_t kReadBlock = std::size_t{64} << 10;
// The zip directory is read whole for the name rule; one this large is no mod's.
constexpr std::uint64_t kMaxZipDirectory = std::uint64_t{64} << 20;

enum class Kind { zip, sevenzip, rar4, rar5 };

const char* format_name(Kind k) {
    switch (k) {
        case Kind::zip: return "zip";
        case Kind::sevenzip: return "7z";
        case Kind::rar4:
        case Kind::rar5: return "rar";
    }
    return "";
}

Error error(ErrorCode code, std::string message) { return make_error(std::move(message), code); }

// ---- what the archive file says of itself before libarchive reads it ----

// The first bytes decide the format; only the three are read, whatever the file is called.
std::optional<Kind> kind_of(const Bytes& head) {
    auto starts = [&](std::string_view sig) {
        return head.size() >= sig.size() && std::equal(sig.begin(), sig.end(), head.begin(),
                                                        [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
    };
    if (starts(std::string_view("PK\x03\x04", 4)) || starts(std::string_view("PK\x05\x06", 4)) ||
        starts(std::string_view("PK\x07\x08", 4)))
        return Kind::zip;
    if (starts(std::string_view("7z\xBC\xAF\x27\x1C", 6))) return Kind::sevenzip;
    if (starts(std::string_view("Rar!\x1A\x07\x00", 7))) return Kind::rar4;
    if (starts(std::string_view("Rar!\x1A\x07\x01\x00", 8))) return Kind::rar5;
    return std::nullopt;
}

// RAR 5 numbers: seven bits a byte, low first, the high bit saying another follows.
std::optional<std::uint64_t> rar5_number(const Bytes& b, std::size_t& at) {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64 && at < b.size(); shift += 7) {
        std::uint8_t c = b[at++];
        v |= std::uint64_t{c & 0x7Fu} << shift;
        if (!(c & 0x80)) return v;
    }
    return std::nullopt;
}

// RAR 4 after its 7-byte marker: the main header, CRC16, type 0x73, flags (0x0001 a volume, 0x0080
// names and data encrypted), size. RAR 5 after its 8-byte marker: CRC32, then as numbers the header
// size, the type (1 main, 4 the encryption header that comes first when headers are encrypted),
// the header flags (0x0001 extra area, 0x0002 data area, each with its size), then for the main
// header the archive flags (0x0001 a volume).
Status check_rar_head(Kind kind, const Bytes& head, const std::string& what) {
    bool volume = false, encrypted = false;
    if (kind == Kind::rar4) {
        if (head.size() >= 7 + 7 && head[9] == 0x73) {
            std::uint16_t flags = load_u16(&head[10]);
            volume = flags & 0x0001;
            encrypted = flags & 0x0080;
        }
    } else {
        std::size_t at = 8 + 4;
        auto size = rar5_number(head, at);
        auto type = rar5_number(head, at);
        auto flags = rar5_number(head, at);
        if (size && type && flags) {
            if (*type == 4) encrypted = true;
            if (*type == 1) {
                bool ok = true;
                if (*flags & 1) ok = ok && rar5_number(head, at).has_value();
                if (*flags & 2) ok = ok && rar5_number(head, at).has_value();
                auto archive_flags = ok ? rar5_number(head, at) : std::nullopt;
                volume = archive_flags && (*archive_flags & 1);
            }
        }
    }
    if (volume)
        return error(ErrorCode::multi_volume,
                     what + " is one volume of a multi-volume RAR archive: give the mod as one whole archive");
    if (encrypted)
        return error(ErrorCode::encrypted, what + " is encrypted (its names too): give the mod without a password");
    return {};
}

// The 7z signature header: 6 bytes of signature, 2 of version, the start header's CRC32, then the
// offset (after these 32 bytes) and size of the header at the end. A first volume (.7z.001) or a
// file cut short has that header beyond its end.
Status check_7z_head(const Bytes& head, std::uint64_t file_size, const std::string& path, const std::string& what) {
    if (head.size() < 32) return error(ErrorCode::damaged, what + " is cut short: it ends inside its first header");
    std::uint64_t offset = load_u32(&head[12]) | (std::uint64_t{load_u32(&head[16])} << 32);
    std::uint64_t size = load_u32(&head[20]) | (std::uint64_t{load_u32(&head[24])} << 32);
    if (offset > file_size || size > file_size || 32 + offset + size > file_size) {
        std::string name = file_name_of(path);
        bool numbered = name.size() > 4 && name[name.size() - 4] == '.' &&
                        std::all_of(name.end() - 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (numbered)
            return error(ErrorCode::multi_volume,
                         what + " is one volume of a multi-volume 7z archive: give the mod as one whole archive");
        return error(ErrorCode::damaged, what + " is cut short: its directory lies beyond the end of the file");
    }
    return {};
}

struct ZipDirectory {
    std::vector<std::string> local_names;  // raw names not flagged UTF-8, with a byte above 0x7F
    std::uint64_t entries = 0;
};

// The end of a zip: "PK\5\6", this disk, the directory's disk, entries here, entries in all,
// directory size, directory offset, comment length (22 bytes, the comment behind). Zip64 puts a
// locator ("PK\6\7", the disk of its record, the record's offset, the number of disks) just before
// it, and a record ("PK\6\6", its size, two versions, this disk, the directory's disk, entries here,
// entries in all, directory size, directory offset) before that. Directory entries: "PK\1\2", two
// versions, flags (bit 11: the name is UTF-8), ..., name length at 28, extra length at 30, comment
// length at 32, the name at 46. The directory is found as the bytes just before its end record,
// so a zip with something put in front (an offset that no longer fits) is read the same.
Result<ZipDirectory> read_zip_directory(File& file, std::uint64_t size, const std::string& what) {
    const std::uint64_t tail_size = std::min<std::uint64_t>(size, 22 + 65535);
    Bytes tail(static_cast<std::size_t>(tail_size));
    MV_TRY(file.read_exact(size - tail_size, tail.data(), tail.size(), what));
    std::optional<std::size_t> end;
    for (std::size_t i = tail.size() >= 22 ? tail.size() - 22 + 1 : 0; i-- > 0;) {
        if (tail[i] == 'P' && tail[i + 1] == 'K' && tail[i + 2] == 5 && tail[i + 3] == 6 &&
            i + 22 + load_u16(&tail[i + 20]) <= tail.size()) {
            end = i;
            break;
        }
    }
    if (!end)
        return error(ErrorCode::damaged, what + " has no zip directory at its end: it is cut short or damaged");
    const std::uint8_t* e = &tail[*end];
    const std::uint64_t end_at = size - tail_size + *end;
    if (load_u16(e + 4) != 0 || load_u16(e + 6) != 0)
        return error(ErrorCode::multi_volume,
                     what + " is the last volume of a multi-volume zip archive: give the mod as one whole archive");
    std::uint64_t entries = load_u16(e + 10);
    std::uint64_t dir_size = load_u32(e + 12);
    std::uint64_t dir_end = end_at;
    if (entries == 0xFFFF || dir_size == 0xFFFFFFFF || load_u32(e + 16) == 0xFFFFFFFF) {
        if (end_at < 20) return error(ErrorCode::damaged, what + ": its zip64 end record is missing");
        std::uint8_t loc[20];
        MV_TRY(file.read_exact(end_at - 20, loc, 20, what));
        if (load_u32(loc) != 0x07064B50) return error(ErrorCode::damaged, what + ": its zip64 end record is missing");
        if (load_u32(loc + 16) > 1)
            return error(ErrorCode::multi_volume,
                         what + " is the last volume of a multi-volume zip archive: give the mod as one whole archive");
        if (end_at - 20 < 56) return error(ErrorCode::damaged, what + ": its zip64 end record is missing");
        std::uint8_t rec[56];
        dir_end = end_at - 20 - 56;
        MV_TRY(file.read_exact(dir_end, rec, 56, what));
        if (load_u32(rec) != 0x06064B50) return error(ErrorCode::damaged, what + ": its zip64 end record is damaged");
        auto u64 = [](const std::uint8_t* p) { return load_u32(p) | (std::uint64_t{load_u32(p + 4)} << 32); };
        if (load_u32(rec + 16) != 0 || load_u32(rec + 20) != 0)
            return error(ErrorCode::multi_volume,
                         what + " is the last volume of a multi-volume zip archive: give the mod as one whole archive");
        entries = u64(rec + 32);
        dir_size = u64(rec + 40);
    }
    if (dir_size > dir_end) return error(ErrorCode::damaged, what + ": its zip directory is larger than the file before it");
    if (dir_size > kMaxZipDirectory) return error(ErrorCode::too_large, what + ": its zip directory is too large for a mod");
    Bytes dir(static_cast<std::size_t>(dir_size));
    if (!dir.empty()) MV_TRY(file.read_exact(dir_end - dir_size, dir.data(), dir.size(), what));

    ZipDirectory out;
    out.entries = entries;
    std::size_t at = 0;
    while (at + 46 <= dir.size() && load_u32(&dir[at]) == 0x02014B50) {
        const std::uint8_t* c = &dir[at];
        std::size_t name_len = load_u16(c + 28);
        std::size_t next = at + 46 + name_len + load_u16(c + 30) + load_u16(c + 32);
        if (next > dir.size()) return error(ErrorCode::damaged, what + ": its zip directory is damaged (an entry runs past it)");
        std::string name(reinterpret_cast<const char*>(c + 46), name_len);
        bool utf8_flag = load_u16(c + 8) & (1u << 11);
        if (!utf8_flag && std::any_of(name.begin(), name.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; }))
            out.local_names.push_back(std::move(name));
        at = next;
    }
    return out;
}

// The code page of a zip's names not flagged UTF-8, one for the whole archive, since one program
// on one system wrote them all: none needed when they are ASCII; UTF-8 when every one is valid
// UTF-8 (Linux and macOS tools write UTF-8 without the flag, and CP866 or Windows-1251 names are
// almost never valid UTF-8); else CP866, the DOS code page that Windows' own zip folders, 7-Zip and
// WinRAR write there on a Cyrillic system, unless Windows-1251 (written by some older tools) reads
// as more Russian letters: Russian names in the other code page fall on box-drawing signs and
// punctuation, so the count tells them apart even for a single short name.
std::optional<std::string> zip_name_code_page(const std::vector<std::string>& names) {
    if (names.empty()) return std::nullopt;
    if (std::all_of(names.begin(), names.end(), [](const std::string& n) { return valid_utf8(n); })) return "UTF-8";
    std::size_t dos = 0, ansi = 0;
    for (const auto& n : names) {
        dos += cyrillic_letters_cp866(n);
        ansi += cyrillic_letters_cp1251(n);
    }
    return ansi > dos ? "CP1251" : "CP866";
}

// ---- the archive file, fed to libarchive through the platform's File ----

struct Feed {
    File* file = nullptr;
    std::uint64_t size = 0;
    std::uint64_t position = 0;
    std::uint64_t delivered = 0;  // bytes given to libarchive in all
    Bytes block = Bytes(kReadBlock);
    std::optional<Error> failure;

    // Bytes of the file read so far, for the ratio: a reader that reads parts twice gets no credit.
    std::uint64_t read() const { return std::min(delivered, size); }
};

la_ssize_t feed_read(struct archive* a, void* data, const void** out) {
    auto* f = static_cast<Feed*>(data);
    auto got = f->file->read_at(f->position, f->block.data(), f->block.size());
    if (!got) {
        f->failure = got.error();
        archive_set_error(a, EIO, "%s", got.message().c_str());
        return -1;
    }
    f->position += *got;
    f->delivered += *got;
    *out = f->block.data();
    return static_cast<la_ssize_t>(*got);
}

la_int64_t feed_seek(struct archive*, void* data, la_int64_t offset, int whence) {
    auto* f = static_cast<Feed*>(data);
    std::int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<std::int64_t>(f->position)
                                                                    : static_cast<std::int64_t>(f->size);
    std::int64_t to = base + offset;
    if (to < 0 || static_cast<std::uint64_t>(to) > f->size) return ARCHIVE_FATAL;
    f->position = static_cast<std::uint64_t>(to);
    return to;
}

la_int64_t feed_skip(struct archive*, void* data, la_int64_t n) {
    auto* f = static_cast<Feed*>(data);
    if (n <= 0) return 0;
    std::uint64_t step = std::min<std::uint64_t>(static_cast<std::uint64_t>(n), f->size - f->position);
    f->position += step;
    return static_cast<la_int64_t>(step);
}

#ifndef _WIN32
// libarchive turns names into the thread's locale's encoding, and the process's locale is "C"
// (ASCII), where Cyrillic names would not convert at all: for as long as it reads, this thread's
// character type is C.UTF-8, so names come out as UTF-8.
class Utf8Locale {
public:
    Utf8Locale() {
        static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        if (utf8) previous_ = uselocale(utf8);
    }
    ~Utf8Locale() {
        if (previous_) uselocale(previous_);
    }
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;
    bool ok() const { return previous_ != static_cast<locale_t>(0); }

private:
    locale_t previous_ = static_cast<locale_t>(0);
};
#endif

// The member's name as UTF-8, or nothing when libarchive could not decode it. Windows' libarchive
// keeps names as UTF-16 (its "C" locale knows no Cyrillic), so they are taken in that form there.

std::optional<std::string> member_name(struct archive_entry* entry) {
#ifdef _WIN32
    const wchar_t* w = archive_entry_pathname_w(entry);
    if (!w) return std::nullopt;
    std::string out;
    for (; *w; ++w) {
        std::uint32_t c = static_cast<std::uint16_t>(*w);
        if (c >= 0xD800 && c <= 0xDBFF && w[1] >= 0xDC00 && w[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<std::uint16_t>(w[1]) - 0xDC00);
            ++w;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            return std::nullopt;
        }
        append_utf8(out, c);
    }
    return out;
#else
    const char* s = archive_entry_pathname_utf8(entry);
    if (!s || !valid_utf8(s)) return std::nullopt;
    return std::string(s);
#endif
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Everything a failed extraction made, removed again, newest first.
struct Made {
    FileSystem& fs;
    std::string work_folder;
    bool made_work_folder = false;
    std::vector<std::string> files;    // whole paths
    std::vector<std::string> folders;  // whole paths, parents first
    bool kept = false;

    ~Made() {
        if (kept) return;
        for (auto it = files.rbegin(); it != files.rend(); ++it) (void)fs.remove_file(*it);
        for (auto it = folders.rbegin(); it != folders.rend(); ++it) (void)fs.remove_folder(*it);
        if (made_work_folder) (void)fs.remove_folder(work_folder);
    }
};

using ArchivePtr = std::unique_ptr<struct archive, int (*)(struct archive*)>;

}  // namespace

Result<std::string> member_relative_path(const std::string& name, const ModArchiveLimits& limits,
                                         const std::string& what) {
    auto refuse = [&](const std::string& why) { return error(ErrorCode::bad_path, what + " " + quoted(name) + " " + why); };
    if (name.size() > limits.max_name_bytes) return refuse("has a name longer than " + std::to_string(limits.max_name_bytes) + " bytes");
    if (!name.empty() && (name[0] == '/' || name[0] == '\\'))
        return refuse("is absolute; it must be relative to the archive");
    // Empty pieces ("a//b", the "/" a folder ends with) and "." pieces name nothing of their own.
    std::string path;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        std::string piece = name.substr(start, end - start);
        if (!piece.empty() && piece != ".") path += (path.empty() ? "" : "\\") + piece;
        start = end + 1;
    }
    if (path.empty()) return refuse("names no file");
    Status checked = check_relative_path(path, what);
    if (!checked) return error(ErrorCode::bad_path, checked.message());
    start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        std::string piece = path.substr(start, end - start);
        if (!std::all_of(piece.begin(), piece.end(), file_name_character))
            return refuse("has a character that Windows does not take in a file name (<>:\"|?* or a control character)");
        if (piece.back() == '.' || piece.back() == ' ')
            return refuse("has a name that ends in a dot or a blank, which Windows drops");
        start = end + 1;
    }
    return path;
}

Result<ExtractedArchive> extract_mod_archive(FileSystem& fs, const std::string& archive_path,
                                             const std::string& work_folder, const ModArchiveLimits& limits) {
    const std::string what = file_name_of(archive_path);

    // ---- the work folder: fresh, so that nothing in it was there before ----
    Made made{fs, work_folder};
    if (fs.folder_exists(work_folder)) {
        auto listed = fs.list_folder(work_folder);
        if (!listed) return listed.error();
        if (!listed->empty())
            return make_error("the work folder " + quoted(work_folder) + " for " + what + " is not empty: give a new one");
    } else {
        MV_TRY(fs.create_folders(work_folder));
        made.made_work_folder = true;
    }

    // ---- what the file says of itself ----
    auto opened = fs.open(archive_path, OpenMode::read);
    if (!opened) return opened.error();
    File& file = **opened;
    auto size = file.size();
    if (!size) return size.error();
    Bytes head(static_cast<std::size_t>(std::min<std::uint64_t>(*size, 64)));
    if (!head.empty()) MV_TRY(file.read_exact(0, head.data(), head.size(), what));
    auto kind = kind_of(head);
    if (!kind) return error(ErrorCode::damaged, what + " is not a zip, 7z or rar archive (its first bytes are none of theirs)");
    std::optional<std::string> code_page;
    if (*kind == Kind::zip) {
        if (head.size() >= 4 && head[2] == 7)
            return error(ErrorCode::multi_volume,
                         what + " is the first volume of a multi-volume zip archive: give the mod as one whole archive");
        auto dir = read_zip_directory(file, *size, what);
        if (!dir) return dir.error();
        if (dir->entries > limits.max_members)
            return error(ErrorCode::too_large, what + " has " + std::to_string(dir->entries) + " members, more than the " +
                                                   std::to_string(limits.max_members) + " a mod may have");
        code_page = zip_name_code_page(dir->local_names);
    } else if (*kind == Kind::sevenzip) {
        MV_TRY(check_7z_head(head, *size, archive_path, what));
    } else {
        MV_TRY(check_rar_head(*kind, head, what));
        if (*kind == Kind::rar4) code_page = "CP866";
    }

#ifndef _WIN32
    Utf8Locale utf8;
    if (!utf8.ok()) return make_error("the C.UTF-8 locale is missing: the names in " + what + " cannot be read");
#endif
    ArchivePtr a(archive_read_new(), archive_read_free);
    if (!a) return make_error("out of memory reading " + what);
    switch (*kind) {
        case Kind::zip: archive_read_support_format_zip_seekable(a.get()); break;
        case Kind::sevenzip: archive_read_support_format_7zip(a.get()); break;
        case Kind::rar4: archive_read_support_format_rar(a.get()); break;
        case Kind::rar5: archive_read_support_format_rar5(a.get()); break;
    }
    const char* module = *kind == Kind::zip ? "zip" : "rar";
    // compat-2x turns off libarchive's own default for unflagged zip names (the system's OEM code
    // page on Windows, none on Linux): they are read by the code page chosen above, or are ASCII,
    // the same on every system.
    if (*kind == Kind::zip) archive_read_set_format_option(a.get(), "zip", "compat-2x", "1");
    if (code_page && archive_read_set_format_option(a.get(), module, "hdrcharset", code_page->c_str()) != ARCHIVE_OK)
        return make_error("the " + *code_page + " code page is not available to read the names in " + what);

    Feed feed;
    feed.file = &file;
    feed.size = *size;
    archive_read_set_read_callback(a.get(), feed_read);
    archive_read_set_seek_callback(a.get(), feed_seek);
    archive_read_set_skip_callback(a.get(), feed_skip);
    archive_read_set_callback_data(a.get(), &feed);
    auto decoder_said = [&](const std::string& where) {
        if (feed.failure) return *feed.failure;
        const char* said = archive_error_string(a.get());
        return error(ErrorCode::damaged, where + " cannot be read: " + (said ? said : "the archive is damaged"));
    };
    if (archive_read_open1(a.get()) != ARCHIVE_OK) return decoder_said(what);

    ExtractedArchive out;
    out.work_folder = work_folder;
    out.format = format_name(*kind);
    std::set<std::string> files_taken, folders_made;  // by file_key, relative
    std::uint64_t total = 0;
    std::uint32_t count = 0;
    Bytes buffer(kReadBlock);

    // Makes the folders on the way to `relative` (and it, for a folder member), recording each.
    auto make_folders = [&](const std::string& relative, bool including_last, const std::string& member) -> Status {
        std::size_t at = 0;
        while (true) {
            std::size_t end = relative.find('\\', at);
            if (end == std::string::npos && !including_last) return {};
            std::string folder = relative.substr(0, end);
            std::string key = file_key(folder);
            if (files_taken.count(key))
                return error(ErrorCode::bad_path, member + " lies inside " + quoted(folder) + ", which is a file of the archive");
            if (!folders_made.count(key)) {
                std::string whole = join_path(work_folder, folder);
                MV_TRY(fs.create_folders(whole));
                folders_made.insert(key);
                made.folders.push_back(whole);
                out.folders.push_back(folder);
            }
            if (end == std::string::npos) return {};
            at = end + 1;
        }
    };

    while (true) {
        struct archive_entry* entry = nullptr;
        int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        const std::string number = what + ": member " + std::to_string(count + 1);
        if (r < ARCHIVE_WARN) {
            if (entry && archive_entry_is_encrypted(entry))
                return error(ErrorCode::encrypted, number + " is encrypted: give the mod without a password");
            return decoder_said(number);
        }
        if (++count > limits.max_members)
            return error(ErrorCode::too_large, what + " has more than the " + std::to_string(limits.max_members) +
                                                   " members a mod may have");
        auto name = member_name(entry);
        if (!name) return error(ErrorCode::bad_path, number + ": its name cannot be read as text in any code page");
        const std::string member = what + ": member " + quoted(*name);
        if (archive_entry_is_encrypted(entry))
            return error(ErrorCode::encrypted, member + " is encrypted: give the mod without a password");
        if (archive_entry_hardlink(entry))
            return error(ErrorCode::link, member + " is a hard link; only files and folders are taken");
        const auto type = archive_entry_filetype(entry);
        if (type == AE_IFLNK || archive_entry_symlink(entry))
            return error(ErrorCode::link, member + " is a symbolic link; only files and folders are taken");
        if (type != AE_IFREG && type != AE_IFDIR)
            return error(ErrorCode::bad_path, member + " is a device, pipe or socket; only files and folders are taken");
        auto relative = member_relative_path(*name, limits, what + ": member");
        if (!relative) return relative.error();
        const std::string key = file_key(*relative);

        if (type == AE_IFDIR) {
            MV_TRY(make_folders(*relative, true, member));
            continue;
        }
        if (files_taken.count(key) || folders_made.count(key))
            return error(ErrorCode::bad_path, member + " is a second member named " + quoted(*relative) +
                                                  " (names that differ only in case are one file on Windows)");
        MV_TRY(make_folders(*relative, false, member));
        const std::string whole = join_path(work_folder, *relative);
        auto created = fs.open(whole, OpenMode::create_exclusive);
        if (!created) return created.error();
        files_taken.insert(key);
        made.files.push_back(whole);
        File& target = **created;
        std::uint64_t written = 0;
        while (true) {
            la_ssize_t n = archive_read_data(a.get(), buffer.data(), buffer.size());
            if (n == 0) break;
            if (n < 0) {
                if (archive_entry_is_encrypted(entry) || archive_read_has_encrypted_entries(a.get()) > 0)
                    return error(ErrorCode::encrypted, member + " is encrypted: give the mod without a password");
                return decoder_said(member);
            }
            const auto got = static_cast<std::uint64_t>(n);
            if (got > limits.max_total_bytes - total)
                return error(ErrorCode::too_large, member + " takes the archive past the " +
                                                       std::to_string(limits.max_total_bytes) + " bytes a mod may unpack to");
            total += got;
            if (total > limits.ratio_grace_bytes && total / std::max<std::uint64_t>(limits.max_ratio, 1) > feed.read())
                return error(ErrorCode::too_large, member + " unpacks to more than " + std::to_string(limits.max_ratio) +
                                                       " times the bytes read from the archive: an archive bomb");
            MV_TRY(target.write_at(written, buffer.data(), static_cast<std::size_t>(got)));
            written += got;
        }
        MV_TRY(target.close());
        out.members.push_back({*relative, *name, written});
    }
    if (archive_read_close(a.get()) != ARCHIVE_OK) return decoder_said(what);
    made.kept = true;
    return out;
}

}  // namespace mv
