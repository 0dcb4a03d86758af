// The few messages the windows show before a language is applied. Each is said in the stored
// language where the player has chosen one (startup_message), and otherwise in the program's two
// main languages, since no choice has been made yet.
#pragma once

#include <optional>
#include <string>

#include "language/extra_texts.h"
#include "language/language.h"

namespace mv::ui {

inline constexpr const char* kMessageCaption = "Marvenko";

// A start-up message in both main languages: the Russian line, then the English one.
inline std::string in_both_languages(ExtraText which) {
    return extra_text(kRussian, which) + "\n" + extra_text(kEnglish, which);
}

// The message in the stored language when there is one, else in both.
inline std::string startup_message(ExtraText which, std::optional<unsigned> stored) {
    if (!stored || *stored > 3) return in_both_languages(which);
    return extra_text(static_cast<int>(*stored), which);
}

}  // namespace mv::ui
