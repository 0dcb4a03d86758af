// Small model files the game reads, made from nothing: for the tool's stand-in game and hostile
// installers, the sample mod, the tests and the fuzzer's seeds. Each is a well-formed chunk tree
// (or collision file) with San Andreas' stamp, so the installer's check lets it in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "models/model_file.h"

namespace mv::models {

// One chunk: its header and the body.
Bytes chunk(std::uint32_t type, const Bytes& body, std::uint32_t stamp = kSanAndreasStamp);
Bytes chunk(std::uint32_t type, std::string_view body, std::uint32_t stamp = kSanAndreasStamp);
// The bodies one after another.
Bytes joined(std::initializer_list<Bytes> parts);

// A model (one frame named `name`, no geometry), a texture dictionary (one 4x4 Direct3D 9 texture
// named `name`) or a collision file (one COL3 model named `name`). `label` goes into a block the
// game passes over (a plugin chunk nobody reads; zeros after a collision model), filled up to
// `size` bytes where that is larger, so that files of different labels differ in their bytes.
Bytes make_model_file(FileKind kind, std::string_view name, std::string_view label, std::size_t size = 0);

// A model of one geometry (two triangles on four vertices, prelit, textured, with normals), every
// chunk stamped `stamp`, the geometry's struct laid out with the three lighting floats the library
// wrote before version 3.4, or without them as later versions do. Laid out against its stamp, it
// stands for a file stamped anew without being converted, which the game misreads.
Bytes make_geometry_model(std::uint32_t stamp, bool lighting);

// The same, the kind taken from a file name's extension (.dff, .txd, .col), the name from the
// rest of it; a name of no model kind gives the label itself.
Bytes make_model_file(std::string_view file_name, std::string_view label, std::size_t size = 0);

}  // namespace mv::models
