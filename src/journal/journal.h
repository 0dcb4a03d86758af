// The undo journal: the layer every change of a game folder goes through, below the engines.
//
// WHAT IT PROMISES. A run (one installation or removal, with everything it writes: archives,
// loose files, data files, the ledger, the uninstaller, the Start-menu link) is whole or nothing.
// Whatever stops it (an error, a killed process, a power cut at any write), the folder can be put
// back as it was when the run began: by roll_back() in the same process, by
// recover_game_folder() in any later one. Once commit() has returned success the run stands, and
// no later start undoes it.
//
// WRITE-AHEAD. Before a change the journal appends a record of what undoes it: the old bytes of a
// range about to be overwritten (each byte of a file saved once per run), the old length of a file
// about to be cut or grown, the whole old file before it is truncated, replaced or deleted, every
// file and folder about to be made. No change of a file begins before every record of that file
// is on the disk. A record cut short by a power cut ends the journal; its change never began.
//
// GROUP COMMIT. Waiting for the disk is what a run costs on a player's machine, so records are
// appended as they come and the journal is synced once, just before the next change of a file
// whose records are not on the disk yet (the first time together with its header and its name in
// the Marvenko folder). A writer that knows a batch says so first, File::will_write for every range
// of it and FileSystem::will_replace for a file about to be replaced through a scratch file: the
// batch then costs one wait, however many entries it holds. A changed file's own sync() waits for
// the commit, which syncs every changed file once; whatever order their writes reached the disk
// in, the journal puts them back. So a run costs the same few flushes whatever its size.
//
// CUTS AT COMMIT. The dead end of a file (an archive's bytes no entry points at any more, after a
// removal: File::cut_when_final) is not saved. Until the commit the file reads as cut; the commit
// writes the cuts as records of their own (the file, the length to cut it to, the length it has,
// how many such records the commit wrote), syncs them, and only then cuts. With all of them on the
// disk the run is final: a later start that finds them all finishes the cuts instead of undoing
// the run, one that finds fewer undoes it. From that point a failure (the cut, removing or marking
// the journal) is not reported as one, since a roll-back could not give back an end never saved:
// the commit succeeds and leaves the journal for the next start (left_behind(), untidied()).
//
// WHAT A REPLAY TRUSTS. A journal lies in a folder others can write, so it is read back as
// outside input (journal/read_back.h), and one record that fails the checks leaves the whole
// journal unreplayed, kept and reported. Trusted: a whole record (its length and CRC-32 right)
// that names a relative path inside the game folder (no drive, colon, "..", device name, nor a
// link on its way), or one of the two outside places a run changes, each computed by the program
// itself: the Start-menu link in its own folder, and a file of the user's VirtualStore copy of the
// game folder, never a folder there; positions and lengths within what
// the file had. Refused: anything else, and a cut record that is not what a run of this program
// writes: the cut of an IMG archive the same run otherwise changed, to a shorter length that keeps
// the archive's directory and every entry's data. Set aside, not refused: a file that another
// program shortened since the run stopped (the journal would lengthen it with bytes it does not
// hold), or an archive it wrote into below a recorded cut; that file stays as the other program
// left it, the rest is replayed, and the recovery names it (Recovery::left_changed). A journal
// marked finished ("MVDONE1\0", left by a run that could not remove it) undoes nothing. Every replay
// step sets a state rather than reverting a difference, so a replay that is itself interrupted is
// simply run again.
//
// WHAT A CALLER MUST DO.
//   1. Hold the folder's lock (lock_game_folder) from its first look into the folder to its last
//      change, recovery included; make one JournalFileSystem at a time for it.
//   2. Recover first: recover_game_folder(), newest run first, before anything else of the folder
//      is read or changed; a journal kept (not replayed in full) stops the run.
//   3. begin() before the first change (it makes the journal, and fails with the system's reason
//      when this user may not write the folder), then make every change through this object and
//      none beside it: a change made below it has no undo.
//   4. Announce batches (will_write, will_replace, will_create_folders, will_change_outside) so
//      that they cost one flush. A sync asked of a
//      changed file waits for the commit, which makes every change durable; read a file whose cut
//      waits through this object (it reads as cut).
//   5. Close every file it changed before roll_back() (Windows lets no one write a file another
//      handle holds open for writing).
//   6. End with commit(), or, when anything failed (the commit included), roll_back(); tell the
//      player what left_behind() and untidied() name. An object dropped without either leaves its
//      journal on the disk, for the next start to replay.
//
// The journal file (all integers little-endian):
//   header   0  8  "MVUNDO1\0"
//            8  8  when the run began (milliseconds since 1970), to replay several newest first
//            16 4  length G of the game folder, then G bytes: the folder as the run was given it
//            ..  4  CRC-32 of the header bytes before it
//   records, one behind the other, each:
//            0  4  length of the record from its kind to its data, inclusive
//            4  1  kind (Kind below)
//            5  1  1 when the path is relative to the game folder, 0 when it is whole
//            6  2  length P of the path
//            8  8  a position in the file, or its old length
//            16 8  length D of the saved bytes
//            24 P  the path (UTF-8, as the run wrote it)
//            ..  D  the saved bytes
//            ..  4  CRC-32 of everything from the length field to the end of the data
// The lengths chain the records into an index that a later process walks; a record cut short or
// with a wrong checksum ends the walk (a power cut while it was written: its change never began).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"

namespace mv {

// The game folder's own folder, where uninstallers and journals live.
std::string marvenko_folder(const std::string& game_folder);
// Whether a file name in that folder is a journal ("undo-" ... ".journal").
bool is_journal_name(const std::string& name);

// The lock a run holds on its game folder from its first look at the folder to its last change,
// recovery included: one run at a time per folder, whichever program or copy starts it.
// How long a run waits for another one on the same folder before it gives up.
constexpr int kLockWaitMs = 5000;
// Takes the lock, trying again for up to `wait_ms`; fails with `ErrorCode::busy` when another run keeps it.
Result<std::unique_ptr<FileLock>> lock_game_folder(FileSystem& fs, const std::string& game_folder,
                                                   int wait_ms = kLockWaitMs);

class JournalFileSystem final : public FileSystem {
public:
    // Keeps the journal in memory: only this process can roll back.
    explicit JournalFileSystem(FileSystem& inner);
    // Writes the journal ahead of every change into a new file in the Marvenko folder of
    // `game_folder` (made at the first change). Paths below the game folder are recorded relative
    // to it, so the folder can be put back however a later run names it.
    JournalFileSystem(FileSystem& inner, const std::string& game_folder);
    ~JournalFileSystem() override;

    Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode) override;
    bool file_exists(const std::string& path) override { return inner_.file_exists(path); }
    bool folder_exists(const std::string& path) override { return inner_.folder_exists(path); }
    Result<std::uint64_t> size_of(const std::string& path) override;
    Status create_folders(const std::string& path) override;
    Status remove_file(const std::string& path) override;
    Status replace_file(const std::string& from, const std::string& to) override;
    Status will_replace(const std::string& path) override;
    Status set_normal_attributes(const std::string& path) override { return inner_.set_normal_attributes(path); }
    Status remove_folder(const std::string& path) override;
    Result<std::vector<std::string>> list_folder(const std::string& path) override {
        return inner_.list_folder(path);
    }
    Status sync_folder(const std::string& path) override { return inner_.sync_folder(path); }
    Result<std::unique_ptr<FileLock>> try_lock(const std::string& path) override { return inner_.try_lock(path); }
    Result<std::string> link_below(const std::string& root, const std::string& path) override {
        return inner_.link_below(root, path);
    }
    bool regular_file(const std::string& path) override { return inner_.regular_file(path); }

    // Makes the journal now rather than at the first change: fails, with the system's reason, when
    // this user may not write the game folder. Nothing else changes.
    Status begin() { return ensure_journal(); }

    // The program's own Start-menu folder, the one place outside the game folder whose changes
    // (the shell writing a shortcut) the journal records and a replay may undo.
    void set_links_folder(const std::string& folder) { links_folder_ = folder; }
    // The user's VirtualStore copy of the game folder, whose files the run changes in place of
    // those the game reads from there: a change there is checked for links below it.
    void set_shadow_folder(const std::string& folder) { shadow_folder_ = folder; }
    // Records that something outside this object (the shell writing a shortcut) is about to write
    // `path`: its old bytes when it exists, otherwise that it is new.
    Status before_outside_change(const std::string& path);
    // Say ahead what a coming step will change, so that its records go to the disk with the next
    // wait instead of one each: the folders create_folders(path) will make, and a file outside the
    // game folder that before_outside_change(path) will then find recorded. Nothing changes yet.
    Status will_create_folders(const std::string& path);
    Status will_change_outside(const std::string& path) { return save_for_replacement(path); }

    // Undoes every change made through this object, newest first, going on past failures so that
    // as much as possible is restored; returns the first failure. When everything was put back the
    // journal is removed; otherwise it stays where journal_path() says, for a later recovery.
    Status roll_back();
    // The run is complete: every changed file is pushed to the disk, then the journal is removed.
    // A journal that cannot be removed is marked finished instead (left_behind() names it); only
    // when that fails too does the commit fail, and the run is then still whole to roll back. A run
    // with waiting cuts is final once their records are on the disk: whatever fails after that,
    // the commit succeeds, the journal stays for the next start to finish (left_behind() and
    // untidied()), and a roll_back() afterwards undoes nothing.
    Status commit();
    // The journal a commit that stood left on the disk (marked finished, or a final run's that the
    // next start finishes); empty when there is none.
    const std::string& left_behind() const { return left_behind_; }
    // What a final commit could not tidy, in the system's words (a cut not made, the journal
    // neither removed nor marked finished): left_behind() is then a final run's journal, which the
    // next start finishes and removes. Empty otherwise.
    const std::string& untidied() const { return untidied_; }
    // Number of changes recorded (for tests and reports).
    std::size_t size() const { return records_; }
    // The journal file; empty while in memory or before the first change.
    const std::string& journal_path() const { return journal_path_; }

    // Called by the journaled files: records the undo of a write (appended, not yet waited for),
    // then, just before the change itself, waits until every record is on the disk; and notes a
    // sync, after which the file's changes need no further one at the commit.
    Status before_write(const std::string& path, File& file, std::uint64_t pos, std::uint64_t n);
    Status before_change(const std::string& path);
    void synced(const std::string& path);
    // Whether the files' own syncs wait for the commit (a journal on the disk).
    bool syncs_at_commit() const { return on_disk_; }
    // The dead end of a file from `size` on is cut at the commit (false: in memory, cut it now).
    Result<bool> cut_at_commit(const std::string& path, File& file, std::uint64_t size);
    // The length a file is cut to at the commit, when a cut waits.
    std::optional<std::uint64_t> cut_pending(const std::string& path) const;
    // A length of the file as read from the disk, as the file reads while its cut waits.
    Result<std::uint64_t> as_cut(const std::string& path, Result<std::uint64_t> size) const;
    // A file whose cut waits is about to change: it is cut now, its end saved as any change.
    Status cut_now(const std::string& path, File& file);

    enum class Kind : std::uint8_t {
        old_range = 1,       // write the saved bytes back at the position
        old_length = 2,      // cut or extend the file to the length
        old_file = 3,        // the whole file as saved
        created_file = 4,    // delete the file
        created_folder = 5,  // remove the folder, once everything else is back
        removed_folder = 6,  // make the folder again
        final_cut = 7,       // the run is final: cut the file to the position (see above)
    };

private:
    struct Tracked {
        std::uint64_t original_size = 0;
        bool existed = false;
        bool dirty = false;  // changed since its last sync through this object
        // Byte ranges [start, end) of the original contents already saved.
        std::map<std::uint64_t, std::uint64_t> saved;
    };

    Status ensure_journal();
    // Waits until every record appended so far is on the disk (the first time, the journal's name
    // in its folder as well).
    Status settle();
    void drop_journal_folder();
    // Refuses a change to a path below the game folder that a link leads through.
    Status check_no_link(const std::string& path);
    // Overwrites the journal's magic so that it undoes nothing.
    Status mark_finished();
    // Replays this run's own journal: one read back from the disk is checked as any other.
    Status replay_own();
    // Appends a record whose data is `n` bytes of `from` at `pos` (none when `from` is null); the
    // change it covers waits for it in settle().
    Status record(Kind kind, const std::string& path, std::uint64_t pos, File* from, std::uint64_t from_pos,
                  std::uint64_t n);
    Status save_file(const std::string& path);
    // The file's record; on its first change through this object, whether it existed and its
    // length then (first tells which).
    Result<Tracked*> track(const std::string& path, bool& first);
    // Saves the whole original file, unless it is saved already, before it is truncated,
    // removed or replaced.
    Status save_whole(const std::string& path, Tracked& t);
    // What a file about to be replaced whole needs: that it is new, or its whole original.
    Status save_for_replacement(const std::string& path);
    void forget();
    Status cut_now(const std::string& path);
    // Writes the waiting cuts into the journal and then carries them out; see commit().
    Status make_cuts(bool& final);
    // The rest of a commit once the run is final (`cut`: whether the cuts were made).
    Status stand(const Status& cut);

    struct Cut {
        std::string path;
        std::uint64_t to = 0;    // the length it is cut to
        std::uint64_t from = 0;  // the length it has
    };
    std::map<std::string, Cut> cuts_;
    std::uint64_t cut_records_at_ = 0;  // where cut records begin that may be on the disk; 0: none

    FileSystem& inner_;
    std::string game_folder_;
    bool on_disk_ = false;
    std::string journal_path_;
    std::string left_behind_;
    std::string untidied_;
    std::string links_folder_;
    std::string shadow_folder_;
    bool made_journal_folder_ = false;
    bool unsynced_ = false;       // records appended since the journal was last synced
    std::uint64_t synced_size_ = 0;  // the journal's length at its last sync
    // Where each file's last record ends: a change of the file waits only for the records up to
    // there, not for those another file's coming change appended after them.
    std::map<std::string, std::uint64_t> record_end_;
    bool folder_synced_ = false;  // the journal's name is on the disk
    std::unique_ptr<File> journal_;
    std::uint64_t journal_size_ = 0;
    std::size_t records_ = 0;
    std::map<std::string, Tracked> tracked_;
    std::map<std::string, std::string> spelling_;  // key -> path as first given
    std::set<std::string> announced_folders_;      // keys of folders recorded as made before they are
};

// Puts the folder back from one journal; `game_folder` is joined to the relative paths,
// `links_folder` is the program's own Start-menu folder and `shadow_folder` the VirtualStore copy of
// the game folder (empty: none), the places outside the game folder a record may name. Checks every
// record first and changes nothing when one fails; otherwise goes on past failures and returns the
// first. The journal itself is left alone.
Status replay_journal(FileSystem& fs, File& journal, const std::string& game_folder,
                      const std::string& links_folder = {}, const std::string& shadow_folder = {});

struct Recovery {
    int undone = 0;             // interrupted runs put back
    int finished = 0;           // runs stopped after their commit point, whose last cuts were made
    std::vector<std::string> kept;  // journals that could not be replayed in full, still on disk
    std::string problem;        // the first failure, when there is one
    // Files another program changed since the interruption (shorter than the journal could make
    // them again): left as that program left them, the rest of their runs replayed.
    std::vector<std::string> left_changed;
};

// Finds every unfinished run's journal in the game folder's Marvenko folder and puts the folder
// back, newest run first. A journal replayed in full is removed, a file set aside as changed by
// another program (see above) counting as replayed; an empty Marvenko folder left behind goes
// too. Nothing there: nothing happens. The caller holds the folder's lock.
Recovery recover_game_folder(FileSystem& fs, const std::string& game_folder, const std::string& links_folder = {},
                             const std::string& shadow_folder = {});

// Whether the Marvenko folder holds anything a recovery would look at (a journal's name).
bool has_journals(FileSystem& fs, const std::string& game_folder);

}  // namespace mv
