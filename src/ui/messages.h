// The few messages the windows show before a language is applied. Each is said in the stored
// language where the player has chosen one (startup_message), and otherwise in the program's two
// main languages, since no choice has been made yet.
#pragma once

#include <optional>
#include <string>

#include "language/extra_texts.h"

namespace mv::ui {

inline constexpr const char* kMessageCaption = "Marvenko";

inline constexpr const char* kCannotReadSelf =
    "Установщик не может прочитать собственный файл.\n"
    "The installer cannot read its own file.";

inline constexpr const char* kNoPackage =
    "В этом установщике нет мода: файл неполный или собран неправильно.\n"
    "This installer carries no mod: the file is incomplete or was built wrongly.";

inline constexpr const char* kBadCommandLine =
    "Установщик не понял свою командную строку.\n"
    "The installer did not understand its command line.";

inline constexpr const char* kDamagedPackage =
    "Установщик повреждён (возможно, файл скачан не полностью). Скачайте его заново.\n"
    "The installer is damaged (perhaps it was not downloaded completely). Please download it again.";

// A window lacks a control of its designed layout: the program itself was built wrongly. The
// window and the control follow.
inline constexpr const char* kBrokenWindow =
    "Установщик собран с ошибкой: в окне нет нужного элемента.\n"
    "The installer was built wrongly: a window lacks one of its controls.";

// `both` (one of the texts above) in the stored language when there is one.
inline std::string startup_message(const char* both, ExtraText which, std::optional<unsigned> stored) {
    if (!stored || *stored > 3) return both;
    return extra_text(static_cast<int>(*stored), which);
}

}  // namespace mv::ui
