// The package appended to the installer executable, and the uninstaller package this program
// writes in the same layout. There is no magic number, length or checksum: every count and length
// is therefore checked against what is left of the file before it is used.
//
// Header (L = description length, offsets from the package start):
//   0     char[255] mod name          281+L char[100] author        936+L i8  install_mode
//   255   u16       L (<= 256)        381+L char[100] e-mail        937+L u16 thumbnail count
//   257   L bytes   description       481+L char[255] site          939+L u16 x 6 section counts
//   257+L char[24]  model name        736+L char[100] converter     951+L thumbnails, sections 1-6,
//                                     836+L char[100] uploader            toolbar programs A and B
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "games/data_files.h"
#include "platform/byte_source.h"
#include "platform/files.h"

namespace mv {

// Limits of the format. The reader refuses a package beyond them, and the writer refuses to write
// one, so that whatever this program writes, it reads back.
constexpr std::size_t kMaxDescriptionLength = 256;
constexpr std::size_t kMaxRuleTextLength = 1000;
constexpr std::size_t kMaxLength16 = 0xFFFF;      // every u16 length and count
constexpr std::uint64_t kMaxDataSize = 0xFFFFFFFF;  // every u32 data block size
constexpr std::size_t kEntryNameFieldSize = 24;
constexpr std::int8_t kInstallerMode = 1;
constexpr std::int8_t kUninstallerMode = 2;

// A char[N] field kept byte for byte; text() is what lies before the first zero byte, still in the
// code page of the system that made the package (PackageHeader::decoded gives it in UTF-8).
template <std::size_t N>
struct FixedText {
    std::array<std::uint8_t, N> raw{};

    std::string text() const { return until_nul(raw.data(), N); }
    // Stores at most N - 1 bytes so that the terminator stays inside the field.
    void set(std::string_view s) {
        raw.fill(0);
        for (std::size_t i = 0; i < s.size() && i + 1 < N; ++i) raw[i] = static_cast<std::uint8_t>(s[i]);
    }
    bool operator==(const FixedText&) const = default;
};

// A u16-length-prefixed text, kept with its stored length and bytes.
struct LengthText {
    std::string raw;

    std::string text() const { return until_nul(raw); }
    // Composes a text the way this program writes its own: the terminator counted and written.
    static LengthText composed(std::string_view s) { return {std::string(s) + '\0'}; }
    bool operator==(const LengthText&) const = default;
};

// Where a data block lies in the package file; its bytes are copied from there in chunks.
struct DataRef {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    bool operator==(const DataRef&) const = default;
};

enum class CountField { img_import = 0, img_remove, file_copy, file_delete, text_edit, settings_line };
constexpr int kCountFields = 6;

// The header's texts in UTF-8, decoded from Windows-1251, the code page packages are made in: what
// the program shows, compares with its own texts and puts into paths and the system's lists. The
// header's fields stay raw bytes for what is written back byte for byte (an uninstaller's header,
// the manual installation's ReadMe, entry names).
struct HeaderTexts {
    std::string mod_name;
    std::string description;
    std::string model_name;
    std::string author;
    std::string email;
    std::string site;
    std::string converter;
    std::string uploader;
};

struct PackageHeader {
    FixedText<255> mod_name;
    std::string description;  // exactly L bytes as stored
    FixedText<24> model_name;
    FixedText<100> author;
    FixedText<100> email;
    FixedText<255> site;
    FixedText<100> converter;
    FixedText<100> uploader;
    std::int8_t install_mode = kInstallerMode;
    std::uint16_t thumbnail_count = 0;
    std::array<std::uint16_t, kCountFields> counts{};

    std::uint16_t description_length() const { return static_cast<std::uint16_t>(description.size()); }
    std::string description_text() const { return until_nul(description); }
    HeaderTexts decoded() const;
    // The same, each text decoded by `decode` (the installer's window shows them in the system's
    // own code page).
    HeaderTexts decoded_with(const std::function<std::string(const std::string&)>& decode) const;
    void set_description(std::string_view s) { description = std::string(s) + '\0'; }
    std::uint16_t& count(CountField f) { return counts[static_cast<int>(f)]; }
    std::uint16_t count(CountField f) const { return counts[static_cast<int>(f)]; }
    std::uint64_t byte_size() const { return 951 + description.size(); }
    bool operator==(const PackageHeader&) const = default;
};

// Offset of a count field from the package start.
inline std::uint64_t count_field_offset(std::uint16_t description_length, CountField f) {
    return 939 + description_length + 2 * static_cast<std::uint64_t>(f);
}

struct ThumbnailRecord {
    FixedText<4> extension;
    DataRef data;
};

// The entry name is the 24-byte field of the IMG directory, or for game row 3 a u16-prefixed text.
struct ImgImportRecord {
    LengthText archive_path;
    std::string entry_name;  // raw bytes: 24 for game rows 1 and 2
    DataRef data;
};

struct ImgRemoveRecord {
    LengthText archive_path;
    std::string entry_name;
};

struct FileCopyRecord {
    LengthText path;
    DataRef data;
    std::uint8_t delete_on_uninstall = 0;
};

struct FileDeleteRecord {
    LengthText path;
};

// A text edit rule's match and action (datafiles/text_edit.h says what each does), stored as u16
// codes. A code without a name is kept as it was read and written back the same; such a match
// finds no line and such an action changes nothing.
enum class MatchCode : std::uint16_t { begins = 0, equals = 1, contains = 2 };
enum class ActionCode : std::uint16_t { replace = 0, remove = 1, insert_before = 2, insert_after = 3 };

// The codes' words, as a manifest names them, in the order of their numbers.
inline constexpr std::array<std::string_view, 3> kMatchNames = {"begins", "equals", "contains"};
inline constexpr std::array<std::string_view, 4> kActionNames = {"replace", "delete", "insert_before", "insert_after"};
static_assert(static_cast<std::size_t>(MatchCode::contains) + 1 == kMatchNames.size());
static_assert(static_cast<std::size_t>(ActionCode::insert_after) + 1 == kActionNames.size());

// A code's word; empty for a code without a name.
constexpr std::string_view code_name(MatchCode code) {
    const auto i = static_cast<std::size_t>(code);
    return i < kMatchNames.size() ? kMatchNames[i] : std::string_view();
}
constexpr std::string_view code_name(ActionCode code) {
    const auto i = static_cast<std::size_t>(code);
    return i < kActionNames.size() ? kActionNames[i] : std::string_view();
}

// The number a package stores for a code.
constexpr std::uint16_t code_number(MatchCode code) { return static_cast<std::uint16_t>(code); }
constexpr std::uint16_t code_number(ActionCode code) { return static_cast<std::uint16_t>(code); }

struct TextEditRule {
    MatchCode match = MatchCode::begins;
    ActionCode action = ActionCode::replace;
    std::string pattern;   // raw, terminator included when present; empty = length 0
    std::string new_text;  // raw, as pattern
    bool operator==(const TextEditRule&) const = default;
};

struct TextEditRecord {
    LengthText path;
    std::vector<TextEditRule> rules;
};

struct SettingsLineRecord {
    std::uint8_t file_type = 0;  // the data file's number (games/data_files.h: data_file_kind)
    std::string text;  // raw, terminator included
};

struct ToolbarProgram {
    DataRef data;
};

// Texts in an entry name field: the name before its terminator.
inline std::string entry_name_text(const std::string& raw) { return until_nul(raw); }
// A 24-byte name field for a name (truncated to 24 bytes, zero-filled).
std::string fixed_entry_name(std::string_view name);

// Reads a package strictly in file order, record by record, from a file with 64-bit positions.
// Data blocks are not loaded: their position is returned, and nothing past the file's end is
// ever read or allocated. Errors name the field and the offset at which it lies.
class PackageReader {
public:
    PackageReader(File& file, std::uint64_t package_offset, int game_index);

    // Fails when the package does not begin inside the file.
    Status open();

    Result<PackageHeader> read_header();
    Result<ThumbnailRecord> read_thumbnail(unsigned index);
    Result<ImgImportRecord> read_img_import(unsigned index);
    Result<ImgRemoveRecord> read_img_remove(unsigned index);
    Result<FileCopyRecord> read_file_copy(unsigned index);
    Result<FileDeleteRecord> read_file_delete(unsigned index);
    Result<TextEditRecord> read_text_edit(unsigned index);
    Result<SettingsLineRecord> read_settings_line(unsigned index);
    // which: 'A' or 'B'.
    Result<ToolbarProgram> read_toolbar(char which);

    std::uint64_t position() const { return pos_; }
    void seek(std::uint64_t pos) { pos_ = pos; }
    std::uint64_t file_size() const { return size_; }

private:
    Status take(void* out, std::size_t n, const std::string& field);
    Result<std::uint16_t> u16(const std::string& field);
    Result<std::uint32_t> u32(const std::string& field);
    Result<std::string> bytes(std::size_t n, const std::string& field);
    Result<DataRef> data(std::uint32_t size, const std::string& field);
    Result<LengthText> length_text(const std::string& field);
    Result<std::string> entry_name(const std::string& field);

    File& file_;
    std::uint64_t start_;
    std::uint64_t pos_;
    std::uint64_t size_ = 0;
    int game_index_;
};

// Everything of a package but the data blocks, read in one pass.
struct PackageContents {
    PackageHeader header;
    std::vector<ThumbnailRecord> thumbnails;
    std::vector<ImgImportRecord> img_imports;
    std::vector<ImgRemoveRecord> img_removes;
    std::vector<FileCopyRecord> file_copies;
    std::vector<FileDeleteRecord> file_deletes;
    std::vector<TextEditRecord> text_edits;
    std::vector<SettingsLineRecord> settings_lines;
    ToolbarProgram toolbar_a;
    ToolbarProgram toolbar_b;
    std::uint64_t end_offset = 0;  // file position just after toolbar program B
};

Result<PackageContents> read_package(File& file, std::uint64_t package_offset, int game_index);

// Reads the thumbnails and the six sections that follow the header into `c`, whose header the
// reader has just read; the reader is left before toolbar program A.
Status read_sections(PackageReader& r, PackageContents& c);

// A data block of a package file, as bytes to copy.
inline ByteSource data_in(File& file, DataRef r) { return ByteSource::of(file, r.offset, r.size); }

// Writes package records one after another into a file, from a given position on.
class PackageWriter {
public:
    PackageWriter(File& out, std::uint64_t position, int game_index)
        : out_(out), pos_(position), game_index_(game_index) {}

    // Each refuses, before it writes a byte, a record the reader would refuse or read otherwise:
    // a length, count or size beyond the format's limits, an entry name field that is not 24 bytes
    // (game rows 1 and 2). A data block is copied a chunk at a time; one that cannot be read
    // whole fails the write, its length being already in the record before it.
    Status header(const PackageHeader& h);
    // A header whose thumbnail count and six counts are those of the records that follow it: its
    // room is kept now, the records are written after it, and finish_header writes it, once.
    Status header_for_records(const PackageHeader& h);
    Status finish_header();
    Status thumbnail(const FixedText<4>& extension, const ByteSource& data);
    // `what` names the data in a message about it; by default the entry or the file.
    Status img_import(const LengthText& archive_path, const std::string& entry_name, const ByteSource& data,
                      const std::string& what = {});
    Status img_remove(const LengthText& archive_path, const std::string& entry_name);
    Status file_copy(const LengthText& path, const ByteSource& data, std::uint8_t delete_on_uninstall,
                     const std::string& what = {});
    Status file_delete(const LengthText& path);
    Status text_edit(const TextEditRecord& record);
    Status settings_line(const SettingsLineRecord& record);
    Status toolbar(const ByteSource& data);

    std::uint64_t position() const { return pos_; }
    // How many records of a section were written so far: the index of its next one.
    std::uint16_t written(CountField section) const { return counts_[static_cast<std::size_t>(section)]; }

private:
    Status put(const ByteWriter& w);
    Status block(const ByteSource& data, const std::string& what);
    // One more record of `section` (-1: a thumbnail): refused beyond what a count holds, or after
    // a record of a later section.
    Status count(int section);

    File& out_;
    std::uint64_t pos_;
    int game_index_;
    std::uint16_t thumbnails_ = 0;
    std::array<std::uint16_t, 6> counts_{};
    int last_section_ = -1;
    // The header finish_header writes, and where.
    std::optional<PackageHeader> pending_header_;
    std::uint64_t header_at_ = 0;
};

// Writes a whole package at `position` of `out`: the header (whose counts must match the lists),
// every section in order, and both toolbar programs. Data blocks are copied from `blocks`, the file
// the records' DataRefs point into. Refuses what the reader would refuse, as PackageWriter does.
Status write_package(File& out, std::uint64_t position, int game_index, const PackageContents& p, File& blocks);

// The sections in file order, for code that walks a package section by section: the name its
// records go by in messages ("IMG import record 2"), the header count that gives their number
// (none for the thumbnails, which have a count of their own), and the word the ledger of
// installations names an uninstaller's section by ("img_import").
struct SectionInfo {
    const char* name;
    int count_field;  // index into PackageHeader::counts; -1: the thumbnail count
    const char* key;
};
inline constexpr std::array<SectionInfo, 7> kSections = {{{"thumbnail", -1, "thumbnail"},
                                                          {"IMG import", 0, "img_import"},
                                                          {"IMG remove", 1, "img_remove"},
                                                          {"file copy", 2, "file_copy"},
                                                          {"file delete", 3, "file_delete"},
                                                          {"text edit", 4, "text_edit"},
                                                          {"settings line", 5, "settings_line"}}};
inline const SectionInfo& section_info(CountField section) {
    return kSections[static_cast<std::size_t>(section) + 1];
}
// The section a key names; none for a word that is no section's.
std::optional<CountField> section_keyed(std::string_view key);

// How messages name a record: "IMG import record 3" for index 2.
std::string record_name(const char* section, std::size_t index);
inline std::string record_name(CountField section, std::size_t index) {
    return record_name(section_info(section).name, index);
}

// The data file settings line `index` names; fails, naming the record, for a number that names none.
Result<DataFileKind> settings_line_kind(const SettingsLineRecord& record, std::size_t index);

// Whether a package read whole can be applied: every path a record carries stays inside the game
// folder, every IMG import names an entry that fits a directory field, and every settings line
// names a known data file. The first problem comes back, naming its record.
Status validate_package(const PackageContents& p);

}  // namespace mv
