// The interface texts in the program's four languages, and the language currently in use.
//
// Texts are served in UTF-8, like every text inside the program. The files that take them as
// Windows-1251 bytes (the manual installation's ReadMe) encode them where they are written; every
// text has a Windows-1251 form of at most 299 bytes.
#pragma once

namespace mv {

// Language numbers, the order of the table and of the stored language setting.
enum LanguageId : int { kRussian = 0, kEnglish = 1, kFrench = 2, kGerman = 3 };

inline constexpr int kLanguageCount = 4;
inline constexpr int kLanguageTextCount = 71;

// The texts of the table by name; each value is the text's number, its row in language.cpp.
enum class Text : int {
    replaces = 0,               // "Replaces:"
    select_game_folder = 1,     // the folder browser's title, Label1 for the automatic type
    author = 2,                 // "Author:"
    uploader = 3,               // "Uploader:"
    converter = 4,              // "Converter:"
    site = 5,                   // "Site:"
    installed = 6,              // "Installation successfully completed! ..."
    toolbar = 7,                // "Install our toolbar"
    favorites = 8,              // "Add Marvenko to Favorites"
    desktop = 9,                // "Place a Marvenko shortcut on the desktop"
    no_folder = 10,             // "Enter the path to the installed game!"
    no_game = 11,               // "The selected folder does not contain ... game!"
    shortcut_name = 12,         // the site shortcut's file name
    removed = 13,               // "Removal successfully completed! ..."
    more_info = 14,             // "(more info)"
    change_language = 15,       // the flags' hint
    toolbar_page = 16,          // the toolbar's page on the site
    change = 17,                // the replaced-model button
    all = 18,                   // the car picker's tabs, 18 to 22
    passenger_cars = 19,
    trucks_and_minivans = 20,
    jeeps = 21,
    other = 22,
    exit = 23,                  // the buttons
    browse = 24,
    install = 25,
    remove = 26,
    finish = 27,
    select_model = 28,          // the pickers' caption
    automatic = 29,             // the installation types
    manual = 30,
    install_type = 31,          // "Type of installation"
    remember = 32,              // "remember?"
    select_manual_folder = 33,  // the folder browser's title, Label1 for the manual type
    readme_instructions = 34,   // the manual installation's ReadMe
    readme_import = 35,
    readme_files = 36,
    readme_into_archive = 37,
    readme_tool_pages = 38,
    readme_copy = 39,
    readme_replace_settings = 40,
    readme_change_text_files = 41,
    readme_in_file = 42,
    readme_find_line = 43,
    readme_begins_with = 44,
    readme_equals = 45,
    readme_contains = 46,
    readme_and = 47,
    readme_replace_with = 48,
    readme_remove_it = 49,
    readme_insert_before = 50,
    readme_insert_after = 51,
    readme_author_email = 52,
    readme_author_site = 53,
    readme_converter = 54,
    readme_uploader = 55,
    readme_downloaded_from = 56,
    readme_author = 57,
    import_into_img = 58,       // the ReadMe's folder names
    copy_into_folder = 59,
    close = 60,                 // the previews' button
    readme_files_line = 61,
    readme_are_in_folder = 62,
    installing = 63,            // the progress window, 63 to 70
    importing = 64,
    copying = 65,
    changing_text_files = 66,
    replacing_settings = 67,
    making_uninstaller = 68,
    removing_from_archive = 69,
    removing_files = 70,
};

// The texts' slots in the program's old table held a text in Windows-1251 and its NUL: no text's
// Windows-1251 form is longer than 299 bytes.
inline constexpr int kLanguageSlotSize = 300;

bool is_valid_language(int language);

// The current interface language, Russian until a language is applied. One process-wide value,
// read and changed only on the user-interface thread.
int language_index();
// Makes `language` current. A value outside 0 to 3 is refused (returns false) and the current
// language stays, so the index can never point outside the table.
bool set_language_index(int language);

// Text `n` of the current language.
const char* lang_text(int n);
inline const char* lang_text(Text t) { return lang_text(static_cast<int>(t)); }
// Text `n` of `language`. A language outside 0 to 3 reads as Russian, the program's default; a
// text number outside 0 to 70 gives the empty string.
const char* lang_text(int language, int n);
inline const char* lang_text(int language, Text t) { return lang_text(language, static_cast<int>(t)); }

}  // namespace mv
