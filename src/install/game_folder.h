// The game folder an installation runs in, as the player gave it (with or without a trailing
// backslash), and the rules that turn it into the paths a run touches: the archives, loose files,
// data and text files, the program's own Marvenko folder with its uninstallers, and the lock one
// run at a time holds. It is made once, where the folder is decided (install/installation.h), and
// every path of the folder is asked of it; nothing below joins a folder and a path by hand.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "games/data_files.h"
#include "games/games.h"
#include "language/language.h"
#include "package/package.h"
#include "platform/files.h"

namespace mv {

class ChosenModel;

class GameFolder {
public:
    GameFolder() = default;
    // `path` in UTF-8, exactly as given; `game_index` the game row it holds.
    GameFolder(std::string path, int game_index) : path_(std::move(path)), game_index_(game_index) {}

    const std::string& path() const { return path_; }
    int game_index() const { return game_index_; }
    bool empty() const { return path_.empty(); }

    // An archive relative to the folder: no second backslash after "C:\" (the folder-join rule of
    // platform/files.h, game_path).
    std::string archive(const std::string& relative) const { return game_path(path_, relative); }
    // The game row's first archive (models\gta3.img for San Andreas), whose presence says the
    // folder holds the game; empty for an unknown row.
    std::string game_archive() const;
    // Loose files always get a backslash after the folder, as typed.
    std::string loose(const std::string& relative) const { return path_ + "\\" + relative; }
    // A vehicle data file and a text-edit record's file.
    std::string data_file(DataFileKind kind) const;
    std::string text_file(const TextEditRecord& record) const;
    // The program's own folder, where uninstallers, journals and the ledger live.
    std::string marvenko() const;
    // The uninstaller an installation of `executable` for `model` writes there.
    std::string uninstaller(const std::string& executable, const ChosenModel& model) const;
    // One run at a time: the folder's lock, waited for up to `wait_ms`.
    Result<std::unique_ptr<FileLock>> lock(FileSystem& fs, int wait_ms) const;
    // Nothing when the folder holds the game's archive; otherwise the language table's text to
    // show (no folder given, or no game there).
    std::optional<Text> check(FileSystem& fs) const;

private:
    std::string path_;
    int game_index_ = kSanAndreas;
};

}  // namespace mv
