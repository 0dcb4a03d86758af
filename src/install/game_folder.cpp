/*
 * Builds every path from the folder as given plus a record or name, and check tells whether the
 * game is there.
 */
#include "install/game_folder.h"

#include "datafiles/text_edit.h"
#include "datafiles/vehicle_lines.h"
#include "install/chosen_model.h"
#include "install/engine.h"
#include "journal/journal.h"

namespace mv {

std::string GameFolder::game_archive() const {
    const GameRecord* game = game_record(game_index_);
    return game ? archive(game->img_archive) : std::string();
}

std::string GameFolder::data_file(DataFileKind kind) const { return join_path(path_, data_file_path(kind)); }

std::string GameFolder::text_file(const TextEditRecord& record) const { return text_edit_path(path_, record); }

std::string GameFolder::marvenko() const { return marvenko_folder(path_); }

std::string GameFolder::uninstaller(const std::string& executable, const ChosenModel& model) const {
    // Installation.cpp finds an installation by the " <model>.exe" ending and strips the
    // "Uninstall " head, so this form cannot change here alone.
    return marvenko() + "\\Uninstall " + executable_stem(executable) + " " + model.name() + ".exe";
}

Result<std::unique_ptr<FileLock>> GameFolder::lock(FileSystem& fs, int wait_ms) const {
    return lock_game_folder(fs, path_, wait_ms);
}

std::optional<Text> GameFolder::check(FileSystem& fs) const {
    if (path_.empty()) return Text::no_folder;
    const std::string archive = game_archive();
    // An unknown game row gives an empty path, which counts as no game without asking the file
    // system.
    if (archive.empty() || !fs.file_exists(archive)) return Text::no_game;
    return std::nullopt;
}

}  // namespace mv
