#include "archive/img.h"

#include <algorithm>
#include <cstring>

#include "base/codepage.h"

namespace mv {
namespace {

// Entry data is moved through a buffer of this size, so that a block of any size costs little memory.
constexpr std::size_t kChunk = std::size_t{1} << 20;
constexpr std::size_t kEntriesPerRead = kChunk / kImgEntrySize;

std::uint64_t sectors_for(std::uint64_t bytes) { return (bytes + kImgSectorSize - 1) / kImgSectorSize; }

std::uint64_t entry_position(std::size_t i) { return kImgDirectoryStart + kImgEntrySize * std::uint64_t{i}; }

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// The stored name as the player's text: names are single-byte text of the game's code page.
std::string shown_name(std::string_view name) {
    return quoted(cp1251_to_utf8(until_nul(name.substr(0, std::min(name.size(), kImgNameSize)))));
}

}  // namespace

std::string ImgDirectoryEntry::name_text() const { return until_nul(name.data(), name.size()); }

ImgDirectoryEntry ImgDirectoryEntry::decode(const std::uint8_t* p) {
    ImgDirectoryEntry e;
    e.offset = load_u32(p);
    e.size = load_u32(p + 4);
    std::memcpy(e.name.data(), p + 8, kImgNameSize);
    return e;
}

void ImgDirectoryEntry::encode(std::uint8_t* p) const {
    store_u32(p, offset);
    store_u32(p + 4, size);
    std::memcpy(p + 8, name.data(), kImgNameSize);
}

std::string img_name_key(std::string_view name) {
    std::string key = until_nul(name.data(), std::min(name.size(), kImgNameSize));
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

ImgSink img_sink_to_file(File& out, std::uint64_t position) {
    return [&out, position](const std::uint8_t* data, std::size_t n) mutable -> Status {
        MV_TRY(out.write_at(position, data, n));
        position += n;
        return {};
    };
}

// ---- session ----

ImgSession::ImgSession(std::string path, Access access, const ImgOptions& options)
    : path_(std::move(path)), access_(access), options_(options) {}

ImgSession::~ImgSession() = default;

Result<std::unique_ptr<ImgSession>> ImgSession::open(FileSystem& fs, const std::string& path, Access access,
                                                     const ImgOptions& options) {
    std::unique_ptr<ImgSession> s(new ImgSession(path, access, options));
    if (access == Access::write && fs.file_exists(path)) {
        // A failure here shows up below, when the archive does not open for writing.
        (void)fs.set_normal_attributes(path);
    }
    auto file = fs.open(path, access == Access::write ? OpenMode::read_write : OpenMode::read);
    if (!file) return file.error();
    s->file_ = std::move(*file);
    MV_TRY(s->load());
    return s;
}

std::string ImgSession::describe(std::size_t i) const {
    return "entry " + std::to_string(i) + " (" +
           shown_name(std::string_view(entries_[i].name.data(), kImgNameSize)) + ")";
}

Status ImgSession::load() {
    entries_.clear();
    index_.clear();
    auto size = file_->size();
    if (!size) return size.error();
    file_size_ = *size;
    const std::string archive = "the archive " + quoted(path_);
    if (file_size_ < kImgDirectoryStart)
        return make_error(archive + " is " + std::to_string(file_size_) +
                          " bytes long, too short to hold an archive directory");
    std::uint8_t header[kImgDirectoryStart];
    MV_TRY(file_->read_exact(0, header, sizeof header, archive));
    stats_.directory_bytes_read += sizeof header;
    if (options_.game_index == 2 && std::memcmp(header, "VER2", 4) != 0)
        return make_error(archive + " is not an archive of this game: it does not begin with \"VER2\"");

    const std::uint64_t count = load_u32(header + 4);
    const std::uint64_t directory_end = entry_position(count);
    if (directory_end > file_size_)
        return make_error(archive + " is damaged: its directory of " + std::to_string(count) +
                          " entries needs " + std::to_string(directory_end) +
                          " bytes, but the file holds only " + std::to_string(file_size_));
    const std::uint64_t end = end_sector();

    // The directory is read in pieces: its size comes from the file and is only as good as the file.
    Bytes chunk;
    for (std::uint64_t first = 0; first < count; first += kEntriesPerRead) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kEntriesPerRead, count - first));
        chunk.resize(n * kImgEntrySize);
        MV_TRY(file_->read_exact(entry_position(first), chunk.data(), chunk.size(), archive + ", directory"));
        stats_.directory_bytes_read += chunk.size();
        for (std::size_t k = 0; k < n; ++k) {
            entries_.push_back(ImgDirectoryEntry::decode(chunk.data() + k * kImgEntrySize));
            const ImgDirectoryEntry& e = entries_.back();
            if (e.size == 0) continue;  // no data: its offset points at nothing
            if (std::uint64_t{e.offset} * kImgSectorSize < directory_end)
                return make_error(archive + " is damaged: the data of " + describe(entries_.size() - 1) +
                                  " at sector " + std::to_string(e.offset) + " overlaps the directory");
            if (std::uint64_t{e.offset} + e.size > end)
                return make_error(archive + " is damaged: " + describe(entries_.size() - 1) +
                                  " takes sectors " + std::to_string(e.offset) + " to " +
                                  std::to_string(std::uint64_t{e.offset} + e.size) +
                                  ", but the file ends at sector " + std::to_string(end));
        }
    }
    index_all();
    stale_ = false;
    return {};
}

void ImgSession::index_all() {
    index_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i)
        index_[img_name_key(std::string_view(entries_[i].name.data(), kImgNameSize))] = i;
}

std::optional<std::size_t> ImgSession::find(std::string_view name) const {
    auto it = index_.find(img_name_key(name));
    if (it == index_.end()) return std::nullopt;
    return it->second;
}

std::uint64_t ImgSession::end_sector() const { return sectors_for(file_size_); }

// The first sector new data may take: past the file and past the directory as large as `count`
// entries make it. In a batch the new slots are written last, so the file does not yet reach over
// them, but data put where they will go would be overwritten when they are.
std::uint64_t ImgSession::free_sector(std::size_t count) const {
    return std::max(end_sector(), sectors_for(entry_position(count)));
}

Status ImgSession::ready(bool for_write) {
    if (!file_) return make_error("the archive " + quoted(path_) + " is already closed");
    if (for_write && access_ != Access::write)
        return make_error("the archive " + quoted(path_) + " is open for reading only");
    if (stale_) MV_TRY(load());
    return {};
}

Status ImgSession::fail(const std::string& what, const Status& why) {
    // Whatever the file now holds is consistent, but not necessarily what the memory says.
    stale_ = true;
    return make_error(what + ": " + why.message());
}

Status ImgSession::write(std::uint64_t pos, const void* p, std::size_t n) {
    if (n == 0) return {};
    MV_TRY(file_->write_at(pos, p, n));
    stats_.bytes_written += n;
    file_size_ = std::max(file_size_, pos + n);
    return {};
}

Status ImgSession::sync() {
    if (staging_) return {};  // the batch syncs once per phase instead
    ++stats_.syncs;
    return file_->sync();
}

Status ImgSession::write_directory(std::uint64_t pos, const void* p, std::size_t n) {
    if (!staging_) return write(pos, p, n);
    auto b = static_cast<const std::uint8_t*>(p);
    if (pos < kImgDirectoryStart)
        staged_header_ = DirectoryWrite{pos, Bytes(b, b + n)};
    else
        (pos < entry_position(staged_count_) ? staged_old_ : staged_new_).push_back({pos, Bytes(b, b + n)});
    return {};
}

Status ImgSession::put_all(const std::vector<ImgPut>& items) {
    MV_TRY(ready(true));
    staging_ = true;
    staged_count_ = entries_.size();
    staged_old_.clear();
    staged_new_.clear();
    staged_header_.reset();
    Status s;
    for (const auto& item : items) {
        s = put(item.name, item.data);
        if (!s) break;
    }
    staging_ = false;
    if (s) s = flush_staged();
    staged_old_.clear();
    staged_new_.clear();
    if (!s) {
        stale_ = true;
        return s;
    }
    return {};
}

// The batch's data is all in space no entry refers to. Once it is on the disk, the entries that
// were already there switch to their new blocks; once that is on the disk, the new slots (beyond
// the count, over blocks that have moved away) are written; the count that takes them in comes last.
Status ImgSession::flush_staged() {
    const std::string what = "cannot finish putting entries into " + quoted(path_);
    Status s = sync();
    for (const auto& w : staged_old_)
        if (s) s = write(w.position, w.bytes.data(), w.bytes.size());
    if (s && !staged_new_.empty()) s = sync();
    for (const auto& w : staged_new_)
        if (s) s = write(w.position, w.bytes.data(), w.bytes.size());
    if (s && staged_header_) {
        s = sync();
        if (s)
            s = write(staged_header_->position, staged_header_->bytes.data(), staged_header_->bytes.size());
    }
    if (!s) return make_error(what + ": " + s.message());
    return {};
}

// Small operations keep a small buffer; none needs more than a chunk and a sector of padding.
void ImgSession::grow_buffer(std::size_t n) {
    if (buffer_.size() < n)
        buffer_.resize(std::min<std::size_t>(kChunk + kImgSectorSize, std::max(n, buffer_.size() * 2)));
}

// Writes the data at the sector and, when `pad` is set, zeros up to the next sector boundary.
Status ImgSession::write_data(std::uint64_t sector, const ImgData& data, bool pad) {
    const std::uint64_t start = sector * kImgSectorSize;
    const std::size_t padding =
        pad ? static_cast<std::size_t>((kImgSectorSize - data.size % kImgSectorSize) % kImgSectorSize) : 0;
    for (std::uint64_t done = 0; done < data.size;) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, data.size - done));
        bool last = done + n == data.size;
        std::size_t total = n + (last ? padding : 0);
        grow_buffer(total);
        if (data.file) {
            MV_TRY(data.file->read_exact(data.offset + done, buffer_.data(), n, "the data to put"));
        } else {
            std::memcpy(buffer_.data(), data.bytes + done, n);
        }
        std::memset(buffer_.data() + n, 0, total - n);
        MV_TRY(write(start + done, buffer_.data(), total));
        done += n;
    }
    return {};
}

// Copies entry i's block to the sector; the directory is not touched.
Status ImgSession::move_block(std::size_t i, std::uint64_t to_sector) {
    const std::uint64_t from = std::uint64_t{entries_[i].offset} * kImgSectorSize;
    const std::uint64_t to = to_sector * kImgSectorSize;
    const std::uint64_t total = std::uint64_t{entries_[i].size} * kImgSectorSize;
    for (std::uint64_t done = 0; done < total;) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, total - done));
        grow_buffer(n);
        auto got = file_->read_at(from + done, buffer_.data(), n);
        if (!got) return got.error();
        stats_.data_bytes_read += *got;
        // Only the last sector of a file that is not whole sectors long reads short.
        std::memset(buffer_.data() + *got, 0, n - *got);
        MV_TRY(write(to + done, buffer_.data(), n));
        done += n;
    }
    return {};
}

Status ImgSession::put(std::string_view name, const ImgData& data) {
    MV_TRY(ready(true));
    const std::string what = "cannot put " + shown_name(name) + " into " + quoted(path_);
    if (img_name_key(name).empty()) return make_error(what + ": the entry has no name");
    const std::uint64_t sectors = sectors_for(data.size);
    if (sectors > kImgMaxSector) return make_error(what + ": the data is larger than an archive can hold");
    auto m = find(name);
    Status s = m ? replace(*m, data, sectors) : add(name, data, sectors);
    if (!s) return fail(what, s);
    return {};
}

Status ImgSession::add(std::string_view name, const ImgData& data, std::uint64_t sectors) {
    const std::size_t n = entries_.size();
    const std::uint64_t grown_end = entry_position(n + 1);
    // New data never goes where the grown directory will be, even in an archive that is all directory.
    std::uint64_t e = free_sector(n + 1);

    // Blocks the grown directory would reach into move to the end, lowest first (the first entry of
    // equal offsets first). In an archive kept by these rules that is one block at most; several
    // only when entries share the lowest sector.
    std::vector<std::size_t> moves;
    for (std::size_t i = 0; i < n; ++i)
        if (std::uint64_t{entries_[i].offset} * kImgSectorSize < grown_end) moves.push_back(i);
    std::stable_sort(moves.begin(), moves.end(),
                     [&](std::size_t a, std::size_t b) { return entries_[a].offset < entries_[b].offset; });
    std::uint64_t needed = e + sectors;
    for (std::size_t i : moves) needed += entries_[i].size;
    if (needed > kImgMaxSector)
        return make_error("the archive would grow beyond the largest size its format can address");

    for (std::size_t i : moves) {
        // The copy must be on the disk before the entry points at it, and the entry must point at it
        // before the directory grows over the old block.
        MV_TRY(move_block(i, e));
        MV_TRY(sync());
        std::uint8_t field[4];
        store_u32(field, static_cast<std::uint32_t>(e));
        MV_TRY(write_directory(entry_position(i), field, sizeof field));
        MV_TRY(sync());
        entries_[i].offset = static_cast<std::uint32_t>(e);
        e += entries_[i].size;
    }

    ImgDirectoryEntry entry;
    entry.offset = static_cast<std::uint32_t>(e);
    entry.size = static_cast<std::uint32_t>(sectors);
    std::memcpy(entry.name.data(), name.data(), std::min(name.size(), kImgNameSize));
    MV_TRY(write_data(e, data, true));
    // The slot lies beyond the count until the count is raised, so it may go with the data.
    std::uint8_t slot[kImgEntrySize];
    entry.encode(slot);
    MV_TRY(write_directory(entry_position(n), slot, sizeof slot));
    MV_TRY(sync());
    std::uint8_t count[4];
    store_u32(count, static_cast<std::uint32_t>(n + 1));
    MV_TRY(write_directory(4, count, sizeof count));

    entries_.push_back(entry);
    index_[img_name_key(name)] = n;
    return {};
}

Status ImgSession::replace(std::size_t m, const ImgData& data, std::uint64_t sectors) {
    ImgDirectoryEntry& entry = entries_[m];
    if (options_.replace == ImgReplace::in_place && sectors <= entry.size) {
        if (sectors == entry.size) {
            // Same span: the tail of the last sector keeps its old bytes, the directory stays.
            return write_data(entry.offset, data, false);
        }
        MV_TRY(write_data(entry.offset, data, true));
        MV_TRY(sync());
        std::uint8_t field[4];
        store_u32(field, static_cast<std::uint32_t>(sectors));
        MV_TRY(write_directory(entry_position(m) + 4, field, sizeof field));
        entry.size = static_cast<std::uint32_t>(sectors);
        return {};
    }

    const std::uint64_t e = free_sector(entries_.size());
    if (e + sectors > kImgMaxSector)
        return make_error("the archive would grow beyond the largest size its format can address");
    MV_TRY(write_data(e, data, true));
    MV_TRY(sync());
    // Offset and size in one write, so the entry never pairs the new offset with the old size.
    std::uint8_t fields[8];
    store_u32(fields, static_cast<std::uint32_t>(e));
    store_u32(fields + 4, static_cast<std::uint32_t>(sectors));
    MV_TRY(write_directory(entry_position(m), fields, sizeof fields));
    entry.offset = static_cast<std::uint32_t>(e);
    entry.size = static_cast<std::uint32_t>(sectors);
    return {};
}

Status ImgSession::remove(std::string_view name) {
    MV_TRY(ready(true));
    auto m = find(name);
    if (!m) return {};
    Status s = drop(*m);
    if (!s) return fail("cannot delete " + shown_name(name) + " from " + quoted(path_), s);
    return {};
}

Status ImgSession::drop(std::size_t m) {
    const std::size_t n = entries_.size();
    // The remaining entries are written from the first slot on with their names cut at the first
    // NUL; the shrunken count goes last, so until then the directory holds every remaining entry
    // (one of them twice, which is harmless: the same data under the same name). The old last slot
    // keeps its bytes beyond the new count.
    std::vector<ImgDirectoryEntry> kept;
    kept.reserve(n - 1);
    for (std::size_t i = 0; i < n; ++i) {
        if (i == m) continue;
        ImgDirectoryEntry e = entries_[i];
        std::size_t len = e.name_text().size();
        std::fill(e.name.begin() + static_cast<std::ptrdiff_t>(len), e.name.end(), 0);
        kept.push_back(e);
    }
    Bytes chunk;
    for (std::size_t first = 0; first < kept.size(); first += kEntriesPerRead) {
        std::size_t count = std::min(kEntriesPerRead, kept.size() - first);
        chunk.assign(count * kImgEntrySize, 0);
        for (std::size_t k = 0; k < count; ++k) kept[first + k].encode(chunk.data() + k * kImgEntrySize);
        MV_TRY(write(entry_position(first), chunk.data(), chunk.size()));
    }
    MV_TRY(sync());
    std::uint8_t field[4];
    store_u32(field, static_cast<std::uint32_t>(n - 1));
    MV_TRY(write(4, field, sizeof field));
    entries_ = std::move(kept);
    index_all();
    return {};
}

Result<std::size_t> ImgSession::read_sectors(std::size_t m, std::string_view name, std::uint64_t offset,
                                             std::uint8_t* out, std::size_t n) {
    const std::uint64_t total = std::uint64_t{entries_[m].size} * kImgSectorSize;
    if (offset >= total) return std::size_t{0};
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, total - offset));
    auto got = file_->read_at(std::uint64_t{entries_[m].offset} * kImgSectorSize + offset, out, n);
    if (!got)
        return make_error("cannot read " + shown_name(name) + " from " + quoted(path_) + ": " +
                          got.message());
    stats_.data_bytes_read += *got;
    // The last sector of a file that is not whole sectors long reads short: its tail is zeros.
    std::memset(out + *got, 0, n - *got);
    return n;
}

Result<bool> ImgSession::copy(std::string_view name, const ImgSink& sink) {
    MV_TRY(ready(false));
    auto m = find(name);
    if (!m) return false;
    const std::uint64_t total = std::uint64_t{entries_[*m].size} * kImgSectorSize;
    for (std::uint64_t done = 0; done < total;) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, total - done));
        grow_buffer(n);
        auto got = read_sectors(*m, name, done, buffer_.data(), n);
        if (!got) return got.error();
        MV_TRY(sink(buffer_.data(), *got));
        done += *got;
    }
    return true;
}

Result<std::size_t> ImgSession::read(std::string_view name, std::uint64_t offset, std::uint8_t* out,
                                     std::size_t n) {
    MV_TRY(ready(false));
    auto m = find(name);
    if (!m)
        return make_error("cannot read " + shown_name(name) + " from " + quoted(path_) + ": no such entry");
    return read_sectors(*m, name, offset, out, n);
}

Result<std::optional<Bytes>> ImgSession::get(std::string_view name) {
    Bytes out;
    auto m = file_ ? find(name) : std::nullopt;
    if (m) out.reserve(static_cast<std::size_t>(std::uint64_t{entries_[*m].size} * kImgSectorSize));
    auto found = copy(name, [&](const std::uint8_t* p, std::size_t n) -> Status {
        out.insert(out.end(), p, p + n);
        return {};
    });
    if (!found) return found.error();
    if (!*found) return std::optional<Bytes>();
    return std::optional<Bytes>(std::move(out));
}

Status ImgSession::close() {
    if (!file_) return {};
    Status s = file_->close();
    file_.reset();
    if (!s) return make_error("cannot close the archive " + quoted(path_) + ": " + s.message());
    return {};
}

// ---- one-shot operations ----

namespace {

template <class T, class Op>
Result<T> with_session(FileSystem& fs, const std::string& archive, ImgSession::Access access,
                       const ImgOptions& options, Op op) {
    auto session = ImgSession::open(fs, archive, access, options);
    if (!session) return session.error();
    Result<T> r = op(**session);
    Status closed = (*session)->close();
    if (!r) return r;
    if (!closed) return closed.error();
    return r;
}

}  // namespace

Status img_put_file(FileSystem& fs, const std::string& archive, std::string_view name, const ImgData& data,
                    const ImgOptions& options) {
    return with_session<bool>(fs, archive, ImgSession::Access::write, options,
                              [&](ImgSession& s) -> Result<bool> {
                                  MV_TRY(s.put(name, data));
                                  return true;
                              })
        .status();
}

Result<std::optional<Bytes>> img_get_file(FileSystem& fs, const std::string& archive, std::string_view name,
                                          const ImgOptions& options) {
    return with_session<std::optional<Bytes>>(fs, archive, ImgSession::Access::read, options,
                                              [&](ImgSession& s) { return s.get(name); });
}

Result<bool> img_copy_file(FileSystem& fs, const std::string& archive, std::string_view name,
                           const ImgSink& sink, const ImgOptions& options) {
    return with_session<bool>(fs, archive, ImgSession::Access::read, options,
                              [&](ImgSession& s) { return s.copy(name, sink); });
}

Result<std::optional<ImgDirectoryEntry>> img_find_file(FileSystem& fs, const std::string& archive,
                                                       std::string_view name, const ImgOptions& options) {
    return with_session<std::optional<ImgDirectoryEntry>>(
        fs, archive, ImgSession::Access::read, options,
        [&](ImgSession& s) -> Result<std::optional<ImgDirectoryEntry>> {
            auto m = s.find(name);
            if (!m) return std::optional<ImgDirectoryEntry>();
            return std::optional<ImgDirectoryEntry>(s.entries()[*m]);
        });
}

Status img_delete_file(FileSystem& fs, const std::string& archive, std::string_view name,
                       const ImgOptions& options) {
    return with_session<bool>(fs, archive, ImgSession::Access::write, options,
                              [&](ImgSession& s) -> Result<bool> {
                                  MV_TRY(s.remove(name));
                                  return true;
                              })
        .status();
}

Result<std::vector<ImgDirectoryEntry>> img_list(FileSystem& fs, const std::string& archive,
                                                const ImgOptions& options) {
    return with_session<std::vector<ImgDirectoryEntry>>(
        fs, archive, ImgSession::Access::read, options,
        [&](ImgSession& s) -> Result<std::vector<ImgDirectoryEntry>> { return s.entries(); });
}

}  // namespace mv
