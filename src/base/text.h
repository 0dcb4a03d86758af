// Small helpers for the text the program reads from data files, manifests and settings: the blanks
// it trims are spaces, tabs and line ends.
#pragma once

#include <string>
#include <string_view>

namespace mv {

constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text without blanks at either end.
inline std::string trim(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && is_blank(s[a])) ++a;
    while (b > a && is_blank(s[b - 1])) --b;
    return std::string(s.substr(a, b - a));
}

}  // namespace mv
