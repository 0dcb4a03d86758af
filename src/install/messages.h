// What the player is told when an installation or removal cannot be done: a headline in the
// current language (the window's, the one /S or the tool was given) and the technical reason (a
// path and what went wrong with it).
#pragma once

#include <string>

#include "language/extra_texts.h"

namespace mv {

// Refused before anything was changed.
inline std::string engine_message_refused(const std::string& detail) {
    return extra_text(ExtraText::engine_refused) + "\n\n" + detail;
}

// Stopped half-way; `restored` says whether everything was put back.
inline std::string engine_message_failed(const std::string& detail, bool restored) {
    return extra_text(restored ? ExtraText::engine_failed_undone : ExtraText::engine_failed_not_undone) + "\n\n" +
           detail;
}

}  // namespace mv
