// What the player is told when an installation or removal cannot be done. The language table has
// no texts for these cases, so, like the start-up messages, each says it in Russian and English.
// The detail is the technical reason (a path and what went wrong with it).
#pragma once

#include <string>

namespace mv {

// Refused before anything was changed.
inline std::string engine_message_refused(const std::string& detail) {
    return "Установка невозможна, в папке игры ничего не изменено.\n"
           "The installation cannot be done; nothing in the game folder was changed.\n\n" +
           detail;
}

// Stopped half-way; `restored` says whether everything was put back.
inline std::string engine_message_failed(const std::string& detail, bool restored) {
    if (restored)
        return "Установка прервана из-за ошибки. Все изменения в папке игры отменены.\n"
               "The installation stopped because of an error. Every change to the game folder was undone.\n\n" +
               detail;
    return "Установка прервана из-за ошибки, и не все изменения удалось отменить.\n"
           "The installation stopped because of an error, and not every change could be undone.\n\n" +
           detail;
}

}  // namespace mv
