// The colour key of the layered windows: every pixel of exactly RGB(128, 128, 128) is see-through.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mv::ui {

constexpr std::uint32_t kKeyRgb = 0x808080;
constexpr std::uint32_t kOffKeyRgb = 0x818181;

// A control has drawn over a row of 32-bit pixels (0x..RRGGBB). Anti-aliased text and photographs
// can hit the key colour by chance, which would punch holes into the window; such a pixel is moved
// one step off the key, unless it was see-through before the control drew.
inline void keep_off_key(const std::uint32_t* before, std::uint32_t* after, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if ((after[i] & 0xFFFFFF) == kKeyRgb && (before[i] & 0xFFFFFF) != kKeyRgb)
            after[i] = (after[i] & 0xFF000000) | kOffKeyRgb;
}

// An overlay (a shadow tile) only darkens what is shown beneath it: where the window was cut away
// before it drew, it stays cut away, so a shadow reaching the window's edge leaves no grey fringe.
inline void keep_cut(const std::uint32_t* before, std::uint32_t* after, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if ((before[i] & 0xFFFFFF) == kKeyRgb) after[i] = before[i];
}

}  // namespace mv::ui
