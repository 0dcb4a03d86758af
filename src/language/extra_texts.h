// Texts the program needs beyond the language table: what the player is told about interrupted,
// refused and undone runs, about administrators, about Mod Loader, about model files the game
// cannot load and about removals among other installations. Kept apart so the table itself stays
// exactly as it is, in the same four languages and order.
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
    // A settings line Mod Loader would not read as the mod means it; %s: the value and its file.
    mod_loader_line_value,
    // %s: the data file whose line cannot be laid out the way Mod Loader reads it.
    mod_loader_line_layout,
    // Files another Mod Loader plugin would take than the one that loads models; %s: the file.
    mod_loader_fx_file,
    mod_loader_sprite_file,
    // %s: the file whose path in the mod's folder is longer than Mod Loader handles.
    mod_loader_path_too_long,
    // %s: the name two files of the mod folder would share (Mod Loader keeps one of them).
    mod_loader_same_name,
    // A plugin this way needs is switched off; %s: the setting.
    mod_loader_plugin_off,
    // Another installation or removal holds the game folder.
    folder_busy,
    // A file the run must change is held by another program; %s: the system's words, naming it.
    file_in_use,
    // A link or junction inside the game folder; %s: where it is.
    link_in_game_folder,
    // The run is complete but its undo journal stays, marked finished; %s: where it is.
    journal_left_finished,
    // The headlines of an installation or removal that failed; the technical reason follows them.
    // Refused before anything was changed:
    engine_refused,
    // Stopped half-way, and every change was undone:
    engine_failed_undone,
    // Stopped half-way, and not every change could be undone:
    engine_failed_not_undone,
    // The manual installation could not be done; the reason follows.
    manual_refused,
    // It made only part of its files; the list of those it could not make follows.
    manual_incomplete,
    // It is done; %s: the folder its files and instructions went into.
    manual_done,
    // The game folder given does not exist at all; %s: the folder.
    folder_missing,
    // The start-up's refusals, in the stored language where one is stored (src/ui/messages.h).
    cannot_read_self,
    no_package,
    damaged_package,
    bad_command_line,
    // A window lacks a control of its designed layout: the program itself was built wrongly. The
    // window and the control follow.
    broken_window,
    // A model file of the package the game could not load; %s: the file's name, quoted.
    model_cut_short,
    model_damaged,
    model_unreadable,
    model_console_textures,
    // Its geometry is laid out for another library version than its stamp names (stamped anew
    // without being converted); %s as above.
    model_wrong_version,
    // Other Mod Loader mods hold files the game takes in place of what this installation writes;
    // %s: one line per file ("<mod>\\<file>: <what it hides>"). Asked with Continue and Cancel.
    mod_loader_hides,
    // The same for the log of an unattended run and the tool's warning.
    mod_loader_hides_note,
    // An uninstaller removes its mod from its own game only; %s: that game's folder.
    uninstaller_other_game,
    // This uninstaller's mod was removed already (the uninstaller, or a copy of it, is used up).
    uninstaller_used,
    // A removal left pieces something else had changed since; %s: one line per piece, then where
    // their originals are kept.
    removal_left_changed,
    // The game reads the user's VirtualStore copies of files the run would change; %s: the copies,
    // each after a line break. The reason of a refusal.
    virtual_store_copies,
    // The same as the window's question: OK changes the copies, Cancel nothing.
    virtual_store_ask,
    // /UNINSTALLER= names a file that is not this uninstaller's own in its game; %s: the file.
    uninstaller_home_refused,
    // The ledger of installations was damaged or missing and was mended; %s: what and how.
    ledger_mended,
    // A start put back an interrupted run but for files another program changed since, left as
    // that program left them; %s: the files, one a line.
    interrupted_left_changed,
    // The run is complete, but its undo journal could not be tidied away (a cut not made, the
    // journal neither deleted nor marked finished); the next start finishes it. %s: the journal,
    // then the system's words.
    journal_left_final,
    // A text data file a text edit needs cannot be opened; %s: its full path. The Russian row is
    // the installer's message as it has always read.
    text_file_no_access,
    // Before the run, what the game holds of the model it replaces. The same mod installed on it
    // before, which the run takes out first:
    notice_reinstall,
    // Other mods installed on that model, which an installation goes on top of; %s: their names.
    notice_stacks_on_one,
    notice_stacks_on_many,
    // Other mods on that model that a removal leaves installed; %s: their names.
    notice_others_stay_one,
    notice_others_stay_many,
    // A mod's name in such a list; %s: the name.
    quoted_mod_name,
    // The end of a list that names only the first few; %s: how many more there are.
    more_mods,
};

// The text in the current language (UTF-8), with every "%s" replaced by `detail`.
std::string extra_text(ExtraText which, const std::string& detail = {});
// The same in `language` (0 to 3; another value reads as Russian).
std::string extra_text(int language, ExtraText which, const std::string& detail = {});

}  // namespace mv
