// The texts of the window program for mod authors, in the installer's four languages and order.
// Kept apart from the installer's tables: the installer never shows them. A button's or a page's
// caption marks its accelerator (Alt and that letter) with "&".
#pragma once

#include <string>

namespace mv {

enum class StudioText {
    // The window's title (the manifest open follows it).
    title,
    // The buttons along the top.
    new_mod,
    open_mod,
    import_mod,
    save,
    build,
    try_it,
    preview,
    language,
    // The pages.
    page_mod,
    page_models,
    page_files,
    page_settings,
    page_edits,
    page_pictures,
    // The mod's texts.
    mod_name,
    description,
    replaces,
    choose_model,
    no_model,
    author,
    email,
    site,
    converter,
    uploader,
    // A text's length against its limit; %s: "used / limit".
    bytes_of,
    // The text holds a character the installer's code page has no place for.
    not_encodable,
    // Lists: add, remove.
    add,
    remove,
    // Model files.
    entry_name,
    archive,
    // Loose files.
    loose_files,
    target_path,
    delete_on_removal,
    file_deletes,
    img_removes,
    toolbar_a,
    toolbar_b,
    browse,
    // Settings lines.
    data_file,
    line_text,
    game_folder,
    take_stock_lines,
    // Text edits.
    text_file,
    match,
    action,
    pattern,
    new_text,
    match_begins,
    match_equals,
    match_contains,
    action_replace,
    action_delete,
    action_insert_before,
    action_insert_after,
    // Pictures.
    pictures_note,
    // Findings.
    findings,
    no_findings,
    error,
    warning,
    note,           // what an import decided, with the place it came from
    // What happened last, in the status line.
    saved,          // %s: the manifest
    built,          // %s: the installer and its size
    not_built,      // the mod has errors
    build_failed,   // %s: why
    try_back,       // the copy is back as it was
    try_not_back,   // %s: what differs
    try_failed,     // %s: why
    try_cancel,     // the Try button's caption while a try runs
    try_no_game,    // %s: the folder
    try_copying,    // %s: how far, "42%"
    try_installing,
    try_removing,
    try_comparing,  // %s: how far
    try_cancelling,
    try_cancelled,
    try_changed,    // %s: a file of the game folder
    try_missing,    // %s: a file of the game folder
    try_added,      // %s: a file of the game folder
    entry_shortened,  // %s: the file and the entry name it goes in as
    // Dialogs and questions.
    ask_save,       // %s: the manifest
    dont_save,      // its second answer
    new_folder_title,
    open_title,
    import_which,   // the question before an import: an archive or a folder
    import_archive, // its first answer
    import_folder,  // its second answer
    import_title,
    import_folder_title,
    models_title,
    files_title,
    pictures_title,
    game_title,
    try_title,
    manifest_filter,
    model_filter,
    picture_filter,
    any_filter,
    archive_filter,
    no_stub,        // %s: where it was looked for
    cannot_open,    // %s: why
    cannot_add,     // %s: why
    cannot_import,  // %s: why
    cannot_save,    // %s: why
    folder_not_empty,  // %s: the folder
    imported,       // %s: the download's name, in the title of a mod imported and not saved
    // The preview window's title.
    preview_title,
    // The status line of a window with no mod open: where to start.
    start_hint,
    // The mod changed after its installer was built; %s: the installer.
    installer_out_of_date,
    // A build refused for errors while an older installer lies beside the manifest; %s: it.
    not_built_older,
    // The model box's captions over its two groups.
    model_vehicles,
    model_weapons,
    // The Open dialogs of the files the mod deletes and of the archive entries it removes.
    deletes_title,
    removes_title,
    // %s: a file chosen to be deleted that lies in no game folder.
    not_in_game_folder,
};

// The text in `language` (0 Russian, 1 English, 2 French, 3 German; another value reads as
// English), with every "%s" replaced by `detail`.
std::string studio_text(int language, StudioText which, const std::string& detail = {});

}  // namespace mv
