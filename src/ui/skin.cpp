#include "ui/skin.h"

#include <cassert>

#include "catalogue/vehicles.h"

namespace mv::ui {

const SkinPicture* find_skin_picture(std::string_view name) {
    for (const auto& p : kSkinPictures)
        if (p.name == name) return &p;
    return nullptr;
}

std::string model_picture_name(int catalogue_index) { return "model_" + std::to_string(catalogue_index); }

int model_picture_index(std::string_view name) {
    constexpr std::string_view prefix = "model_";
    if (name.substr(0, prefix.size()) != prefix || name.size() == prefix.size() || name.size() > prefix.size() + 3)
        return -1;
    int index = 0;
    for (char c : name.substr(prefix.size())) {
        if (c < '0' || c > '9') return -1;
        index = index * 10 + (c - '0');
    }
    return index < kVehicleCount ? index : -1;
}

// The soft frame is darkest towards the bottom right, as if lit from the top left.
static const ShadowTile kTiles[16] = {
    {4, 4, {1, 2, 4, 7, 2, 5, 8, 15, 4, 8, 17, 30, 7, 15, 30, 53}},
    {6, 4, {10, 14, 18, 22, 25, 27, 23, 33, 41, 49, 55, 59, 46, 62, 75, 85, 93, 98, 76, 94, 109, 118, 125, 129}},
    {1, 4, {29, 61, 100, 131}},
    {4, 4, {26, 23, 20, 16, 56, 51, 44, 35, 95, 89, 79, 66, 126, 121, 113, 100}},
    {6, 4, {12, 8, 5, 3, 1, 1, 26, 18, 10, 5, 3, 1, 52, 36, 21, 10, 5, 3, 83, 61, 38, 19, 8, 4}},
    {4, 6, {10, 23, 46, 76, 14, 33, 62, 94, 18, 41, 75, 109, 22, 49, 85, 118, 25, 55, 93, 125, 27, 59, 98, 129}},
    {6, 6, {108, 85, 57, 30, 14, 6,  125, 104, 74, 41, 19, 8,  136, 117, 88, 52, 25, 10,
            143, 126, 98, 61, 29, 12, 148, 132, 105, 67, 34, 14, 150, 136, 110, 72, 36, 15}},
    {4, 1, {28, 60, 99, 130}},
    {6, 1, {151, 137, 113, 74, 38, 16}},
    {4, 4, {26, 56, 95, 126, 23, 51, 89, 121, 20, 44, 79, 113, 16, 35, 66, 100}},
    {6, 5, {150, 137, 111, 73, 37, 15, 148, 134, 107, 69, 35, 14, 145, 129, 101, 63, 31, 12,
            139, 121, 92, 55, 26, 10, 130, 109, 79, 45, 21, 8}},
    {4, 6, {12, 26, 52, 83, 8, 18, 36, 61, 5, 10, 21, 38, 3, 5, 10, 19, 1, 3, 5, 8, 1, 1, 3, 4}},
    {6, 6, {108, 125, 136, 143, 148, 150, 85, 104, 117, 126, 132, 136, 57, 74, 88, 98, 105, 110,
            30, 41, 52, 61, 67, 72, 14, 19, 25, 29, 34, 36, 6, 8, 10, 12, 14, 15}},
    {1, 6, {150, 137, 111, 73, 37, 15}},
    {4, 6, {148, 145, 139, 130, 134, 129, 121, 109, 107, 101, 92, 79, 69, 63, 55, 45, 35, 31, 26, 21,
            14, 12, 10, 8}},
    {6, 6, {115, 92, 62, 34, 16, 7, 92, 70, 44, 22, 10, 5, 62, 44, 26, 13, 6, 3,
            34, 22, 13, 7, 3, 2, 16, 10, 6, 3, 2, 1, 7, 5, 3, 2, 1, 1}},
};

const ShadowTile& shadow_tile(int n) {
    assert(n >= 1 && n <= 16);
    return kTiles[n - 1];
}

std::vector<std::uint32_t> shadow_tile_pixels(int n) {
    const ShadowTile& t = shadow_tile(n);
    std::vector<std::uint32_t> px;
    px.reserve(t.opacity.size());
    for (std::uint8_t a : t.opacity) px.push_back(static_cast<std::uint32_t>(a) << 24);
    return px;
}

}  // namespace mv::ui
