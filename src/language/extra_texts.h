// Texts the program needs beyond the language table: what the player is told about interrupted
// and undone runs, about administrators, about Mod Loader and about model files the game cannot load. Kept apart so the table itself stays exactly as it is, in the same four
// languages and order.
#pragma once

#include <string>

namespace mv {

enum class ExtraText {
    // A start found an installation or removal that had been interrupted and put the game back.
    interrupted_undone,
    // It could not put everything back; %s: where the saved originals are kept.
    interrupted_undo_failed,
    // This run failed and could not put everything back; %s: where the saved originals are kept.
    undo_kept,
    // This user may not change the game folder; %s: what Windows refused. A Yes/No question.
    ask_administrator,
    // The program did not start as administrator (No, or the permission was refused).
    not_elevated,
    // The game folder runs Mod Loader: install the mod as one of its mods, or into the game's files?
    ask_mod_loader,
    // The question's two answers and its tick box.
    mod_loader_answer,
    game_files_answer,
    remember_answer,
    // The game runs Mod Loader but the mod goes into the game's files; %s: why (one of the next).
    mod_loader_not_used,
    // modloader.ini would not load a new mod folder; %s: the setting.
    mod_loader_ini_ignores,
    mod_loader_removes_entries,
    mod_loader_deletes_files,
    mod_loader_edits_text,
    // %s: the archive.
    mod_loader_other_archive,
    // %s: the file.
    mod_loader_loose_file,
    mod_loader_other_game,
    // A model file of the package the game could not load; %s: the file's name, quoted.
    model_cut_short,
    model_damaged,
    model_unreadable,
    model_console_textures,
};

// The text in the current language (UTF-8), with every "%s" replaced by `detail`.
std::string extra_text(ExtraText which, const std::string& detail = {});
// The same in `language` (0 to 3; another value reads as Russian).
std::string extra_text(int language, ExtraText which, const std::string& detail = {});

}  // namespace mv
