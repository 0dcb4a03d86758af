// The interface texts in the program's four languages, and the language currently in use.
//
// Texts are served as Windows-1251 bytes: files (the ReadMe, shortcut names) receive them as they
// are, and the window layer converts them from Windows-1251 when it puts them on screen.
#pragma once

namespace mv {

// Language numbers, the order of the table and of the stored language setting.
enum LanguageId : int { kRussian = 0, kEnglish = 1, kFrench = 2, kGerman = 3 };

inline constexpr int kLanguageCount = 4;
inline constexpr int kLanguageTextCount = 71;
// A slot holds a text and its terminating NUL, so no text is longer than 299 bytes.
inline constexpr int kLanguageSlotSize = 300;

bool is_valid_language(int language);

// Every text of every language, converted once to Windows-1251 on first use.
class LanguageTable {
public:
    static const LanguageTable& get();

    // Text `n` of `language`, NUL-terminated. A language outside 0 to 3 reads as Russian, the
    // program's default; a text number outside 0 to 70 gives the empty string.
    const char* text(int language, int n) const;

private:
    LanguageTable();
    char slots_[kLanguageCount][kLanguageTextCount][kLanguageSlotSize];
};

// The current interface language, Russian until a language is applied. One process-wide value,
// read and changed only on the user-interface thread.
int language_index();
// Makes `language` current. A value outside 0 to 3 is refused (returns false) and the current
// language stays, so the index can never point outside the table.
bool set_language_index(int language);

// Text `n` of the current language.
const char* lang_text(int n);
// Text `n` of `language`, with the fall-backs of LanguageTable::text.
const char* lang_text(int language, int n);

}  // namespace mv
