// The game's IMG archive of models and textures, edited in place.
//
// Layout (integers u32 little-endian):
//   0    4        signature: "VER2" in San Andreas archives (checked only for that game row)
//   4    4        entry count N
//   8    32 x N   directory: N ImgDirectoryEntry records in file order
//   ...           data blocks, each starting on a 2048-byte sector boundary
//
// An archive is taken only when its directory lies inside the file and every entry that holds data
// lies after the directory and inside the file; anything else is refused before a byte is written.
//
// Every change is ordered so that the archive is consistent whenever it stops, even half way: data
// goes into space no entry refers to and is pushed to the disk before the directory points at it,
// a new entry's slot is written before the count that takes it in, and a replaced entry switches to
// its new block with one write of its offset and size.
//
// New data goes into a gap inside the archive when one is large enough (the smallest that holds
// it), else at the end, so that install and uninstall cycles do not make the archive grow: an
// entry put back returns to the gap it left. A block an operation gives up is not reused by the
// same session, whose later writes could otherwise reach the disk before the directory change
// that freed it; and an installation's session leaving its own gaps alone is what lets its
// uninstaller put every saved entry back where it was. Free space at the end is cut off when a
// session that changed the archive closes. San Andreas reads an archive with 32-bit byte offsets,
// so for that game row nothing is placed beyond 4 GiB.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "games/games.h"
#include "platform/byte_source.h"
#include "platform/files.h"

namespace mv {

inline constexpr std::uint64_t kImgSectorSize = 2048;
inline constexpr std::size_t kImgNameSize = 24;
inline constexpr std::size_t kImgEntrySize = 32;
inline constexpr std::uint64_t kImgDirectoryStart = 8;
// Sector numbers are u32, so no block can start or end beyond this sector.
inline constexpr std::uint64_t kImgMaxSector = 0xFFFFFFFFu;
// San Andreas computes a block's byte offset in 32 bits: for that game row no block ends beyond 4 GiB.
inline constexpr std::uint64_t kImgReadableSectors = (std::uint64_t{1} << 32) / kImgSectorSize;

// One directory record:
//   0   4    offset: first sector of the entry's data, counted from the start of the file
//   4   4    size: length of the data in whole sectors (the exact byte length is not kept)
//   8   24   name with extension, NUL-padded; a 24-character name fills the field without a NUL
struct ImgDirectoryEntry {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    std::array<char, kImgNameSize> name{};

    // The name up to its first NUL.
    std::string name_text() const;
    static ImgDirectoryEntry decode(const std::uint8_t* p);
    void encode(std::uint8_t* p) const;
};
static_assert(sizeof(ImgDirectoryEntry) == kImgEntrySize, "a directory record is 32 bytes");

// How an entry that already exists gets its new data.
enum class ImgReplace {
    // Into free space (a gap that holds it, else the end), then the entry is switched over in one
    // write: an interruption leaves the old or the new entry. The old block becomes free space for
    // later sessions.
    relocate,
    // Over the old block when the new data needs no more sectors than it has: the archive does not
    // grow, but an interruption while the data is written leaves the entry half old, half new.
    in_place,
};

struct ImgOptions {
    // Row of the game table whose archive this is. Its traits say whether the archive carries
    // "VER2" (San Andreas's) and whether blocks must end within 4 GiB; the other rows are read
    // with the same layout and only the structural checks.
    int game_index = kSanAndreas;
    ImgReplace replace = ImgReplace::relocate;
    // Puts are held back and carried out together, as one put_all, when the session closes or an
    // operation needs them done (a removal; a look-up, read or copy of a name that is held): a
    // series of puts then waits for the disk as often as one put, whatever its length. The data
    // of a held put must stay readable until then, and a put that finds no room fails there, with
    // the whole series (each entry stays as it was) and every later operation of the session.
    // entries() and check_room() see the directory without the held puts.
    bool hold_puts = false;
};

// One entry of a batch put.
struct ImgPut {
    std::string name;
    ByteSource data;
};

// A put that is only planned: the entry's name and the length of its data in bytes.
struct ImgPlannedPut {
    std::string name;
    std::uint64_t size = 0;
};

class ImgFreeSpace;
class ImgNameIndex;
struct ImgPlacement;

// Receives an entry's data chunk by chunk, in order.
using ImgSink = std::function<Status(const std::uint8_t* data, std::size_t n)>;
// A sink that writes into `out`, the first chunk at `position` and each next one behind it.
ImgSink img_sink_to_file(File& out, std::uint64_t position);

// What a session did to the file, for measurements.
struct ImgStats {
    std::uint64_t bytes_written = 0;
    std::uint64_t directory_bytes_read = 0;
    std::uint64_t data_bytes_read = 0;
    std::uint64_t syncs = 0;
};

// How many times this process has read an archive's directory whole (a session's first look, and
// a reload after another program changed the file), for measurements: a run should read each
// archive's once.
std::uint64_t img_directories_read();

// The text by which entries are matched: the first 24 bytes up to a NUL, ASCII letters in lower
// case (the game compares names without regard to case).
std::string img_name_key(std::string_view name);

// An archive held open for a series of operations. It reads the directory once and keeps it in
// memory, with the free space. Its operations leave the bytes the one-shot operations below would,
// but for where data goes: the one-shot operations are a session each, so each may take space the
// one before it gave up, which a session keeps until it closes. The archive must not be changed by
// anything else while it is open.
class ImgSession {
public:
    enum class Access { read, write };

    // Opens and checks the archive. For writing, a read-only flag is cleared first.
    static Result<std::unique_ptr<ImgSession>> open(FileSystem& fs, const std::string& path, Access access,
                                                    const ImgOptions& options = {});
    // A session opened for reading goes on for writing: the read-only flag is cleared and the file
    // opened again for writing. The directory read before stands, unless the file's length or its
    // first eight bytes (the signature and the count) are no longer what they were: then it is
    // read again.
    Status reopen_for_writing(FileSystem& fs);
    ~ImgSession();
    ImgSession(const ImgSession&) = delete;
    ImgSession& operator=(const ImgSession&) = delete;

    // The directory as it is in the file (names exactly as stored).
    const std::vector<ImgDirectoryEntry>& entries() const { return entries_; }
    // Index of the entry an operation on `name` acts on: the first one bearing that name in directory
    // order, the one the game reads (it keeps the first entry of each name and skips the rest). A
    // held put of the name is carried out first; nothing when that fails.
    std::optional<std::size_t> find(std::string_view name);

    // Adds the entry, or replaces the data of the entry of that name. The name's first 24 bytes
    // are stored as given (the caller may pass a NUL-padded field). A put that finds no room (no
    // name, or no place for the data below the limit of the game row) is refused before a byte is
    // written.
    Status put(std::string_view name, const ByteSource& data);
    // The same puts one after another in this session, with the file ending up byte for byte as
    // they would leave it, but waiting for the disk three times in all instead of once or more per
    // entry (four when it is the session's first write into space the file already held): the data
    // of every entry first, then the directory. The whole batch is checked for room before a byte
    // is written. An interruption, or a failure, leaves each entry as it was or as it was to become.
    Status put_all(const std::vector<ImgPut>& items);
    // Whether these puts, one after another, would find room, without changing anything: the
    // message put() or put_all() would give for the first that would not. Space a planned put
    // frees is not counted on for a later one.
    Status check_room(const std::vector<ImgPlannedPut>& puts) const;
    // The entry's whole sectors in a zero-filled buffer, or nothing when no entry has that name.
    Result<std::optional<Bytes>> get(std::string_view name);
    // Streams the entry's whole sectors into `sink`; false when no entry has that name.
    Result<bool> copy(std::string_view name, const ImgSink& sink);
    // Part of the entry's whole sectors, for a reader that takes them a piece at a time: up to `n`
    // bytes from `offset` bytes into them, fewer only at their end. Read as by copy(); an entry
    // that is not there is an error here.
    Result<std::size_t> read(std::string_view name, std::uint64_t offset, std::uint8_t* out, std::size_t n);
    // Drops the entry from the directory and zeros the slot the directory no longer reaches; its
    // data stays where it was, as free space. No such entry: no change.
    Status remove(std::string_view name);

    // Cuts off the free space at the end when the session changed the archive (and no operation
    // failed half way), then closes the file, reporting a write that failed late. Operations after
    // it fail. Dropping a session closes the file without the cut.
    Status close();
    // Ends one part of a longer run as close() does (held puts carried out, the free end cut when
    // the session changed the archive) but keeps the file open: the session goes on as one opened
    // now would, from the directory it holds, which is the file's, without reading it again. The
    // space given up so far is free again, as it would be to that new session.
    Status renew();

    const std::string& path() const { return path_; }
    const ImgStats& stats() const { return stats_; }

private:
    ImgSession(std::string path, Access access, const ImgOptions& options);

    Status load();
    // What a session works out from its directory once it holds it: the index, the free space.
    void take_stock();
    std::optional<std::size_t> index_of(std::string_view name) const;
    // Carries out the held puts; with `name`, only when one of them is for that name.
    Status put_held(std::string_view name = {});
    Status try_all(const std::vector<ImgPlannedPut>& puts,
                   std::vector<std::pair<std::uint64_t, std::uint64_t>>* ranges) const;
    Status put_batch(const std::vector<ImgPut>& items);
    Status ready(bool for_write);
    std::uint64_t end_sector() const;
    Status carry_out(const ImgPlacement& plan, std::string_view name, const ByteSource& data);
    Status make_room(std::uint64_t sector);
    Status trim();
    // The held puts made and the free end cut: what closing and renewing share.
    Status finish_part();
    Status drop(std::size_t m);
    Status write(std::uint64_t pos, const void* p, std::size_t n);
    // A write into the header or the directory: held back while a batch is being put.
    Status write_directory(std::uint64_t pos, const void* p, std::size_t n);
    Status flush_staged();
    Status sync();
    Status write_data(std::uint64_t sector, const ByteSource& data, bool pad);
    void grow_buffer(std::size_t n);
    Result<std::size_t> read_sectors(std::size_t m, std::string_view name, std::uint64_t offset,
                                     std::uint8_t* out, std::size_t n);
    Status move_block(std::size_t i, std::uint64_t to_sector);
    Status fail(const std::string& what, const Status& why);
    void index_all();
    std::string describe(std::size_t i) const;
    std::string put_failure(std::string_view name) const;

    std::string path_;
    Access access_;
    ImgOptions options_;
    std::unique_ptr<File> file_;
    std::uint64_t file_size_ = 0;
    std::vector<ImgDirectoryEntry> entries_;
    // The entry each name's operations act on (its first in directory order).
    std::unique_ptr<ImgNameIndex> index_;
    // Where new data may go; never given back what this session frees.
    std::unique_ptr<ImgFreeSpace> space_;
    // No entry's data starts below this sector (a bound: it may be lower than the lowest block).
    std::uint64_t lowest_ = 0;
    // Below this byte, as the file was when its directory was read, the disk may still hold an
    // older directory (an earlier run's last change not yet pushed to it) that refers to what is
    // free now: the session waits for the disk once before it writes there.
    std::uint64_t loaded_size_ = 0;
    bool synced_ = false;
    // Whether this session has written anything: only then is the end cut when it closes.
    bool changed_ = false;
    // Set when an operation stopped half way: the directory is read again before the next one.
    bool stale_ = false;
    // While a batch is put: directory writes held back, those into the directory as it was before
    // the batch apart from those beyond it (new slots), and the last write of the count.
    struct DirectoryWrite {
        std::uint64_t position;
        Bytes bytes;
    };
    bool staging_ = false;
    std::size_t staged_count_ = 0;
    std::vector<DirectoryWrite> staged_old_, staged_new_;
    std::optional<DirectoryWrite> staged_header_;
    std::vector<ImgPut> held_;
    std::unordered_map<std::string, std::size_t> held_names_;
    Status held_failure_;
    Bytes buffer_;
    ImgStats stats_;
};

// The one-shot operations: each opens the archive, reads its directory, makes one change and
// closes it again. Errors (a missing or damaged archive, a failed read or write) come back with a
// message; an entry that is not there is not an error.
Status img_put_file(FileSystem& fs, const std::string& archive, std::string_view name, const ByteSource& data,
                    const ImgOptions& options = {});
Result<std::optional<Bytes>> img_get_file(FileSystem& fs, const std::string& archive, std::string_view name,
                                          const ImgOptions& options = {});
Result<bool> img_copy_file(FileSystem& fs, const std::string& archive, std::string_view name,
                           const ImgSink& sink, const ImgOptions& options = {});
Result<std::optional<ImgDirectoryEntry>> img_find_file(FileSystem& fs, const std::string& archive,
                                                       std::string_view name, const ImgOptions& options = {});
Status img_delete_file(FileSystem& fs, const std::string& archive, std::string_view name,
                       const ImgOptions& options = {});
Result<std::vector<ImgDirectoryEntry>> img_list(FileSystem& fs, const std::string& archive,
                                                const ImgOptions& options = {});

}  // namespace mv
