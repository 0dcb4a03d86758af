// The skin's pictures, which the program carries as resources, and the sixteen shadow tiles,
// which it builds from the table below. The sizes are the pictures' own; the resources are made
// by art/make-skin.sh and must keep them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/model.h"

namespace mv::ui {

struct SkinPicture {
    std::string_view name;
    int width, height;
};

inline constexpr SkinPicture kSkinPictures[] = {
    {"background", 800, 600},        // Image1: the whole window, cut out by the key colour
    {"gallery", 172, 600},           // Image9: the strip behind the thumbnails
    {"name_model_panel", 345, 145},  // Image_zm_podlogka
    {"name_panel", 337, 41},         // Image_nazv_podlogka
    {"credits_panel", 188, 101},     // ImagePodlogka
    {"path_frame", 297, 33},         // Image2: frame of the path box
    {"button_small", 57, 25},        // exit, browse, close
    {"button_small_hot", 57, 25},
    {"button_wide", 97, 25},  // main button, change
    {"button_wide_hot", 97, 25},
    {"button_type", 121, 26},  // installation type
    {"button_type_hot", 121, 26},
    {"arrow_up", 35, 33},
    {"arrow_up_hot", 35, 33},
    {"arrow_down", 35, 33},
    {"arrow_down_hot", 35, 33},
    {"flag_ru", 25, 17},
    {"flag_en", 25, 17},
    {"flag_fr", 25, 17},
    {"flag_de", 25, 17},
    {"preview_border", 800, 600},      // preview windows: Image1
    {"preview_background", 794, 592},  // Image_fon
    {"preview_edge", 8, 600},          // Image_ugolki
};

const SkinPicture* find_skin_picture(std::string_view name);

// The picture of a catalogue row (what the pickers show and the main window shows for the replaced
// model): "model_<row>", drawn by art/make-models.sh, each of this size.
inline constexpr Size kModelPictureSize{204, 125};
std::string model_picture_name(int catalogue_index);
// The row a model picture's name stands for, or -1.
int model_picture_index(std::string_view name);

// A shadow tile: every pixel black with its own opacity, rows from the top.
struct ShadowTile {
    int width, height;
    std::vector<std::uint8_t> opacity;
};

// Tile n (1 to 16) of the shadow frame.
const ShadowTile& shadow_tile(int n);
// Its pixels as 0xAARRGGBB.
std::vector<std::uint32_t> shadow_tile_pixels(int n);

}  // namespace mv::ui
