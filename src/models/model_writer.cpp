#include "models/model_writer.h"

#include <algorithm>
#include <cstring>

namespace mv::models {
namespace {

// A plugin id of no plugin: the game's plugin list passes over chunks it has no reader for.
constexpr std::uint32_t kFillerPlugin = 0x0253F2FF;

Bytes u32s(std::initializer_list<std::uint32_t> values) {
    Bytes b(4 * values.size(), 0);
    std::size_t at = 0;
    for (std::uint32_t v : values) store_u32(b.data() + (at++) * 4, v);
    return b;
}

// The label, then bytes that follow from it, `n` in all.
Bytes filler(std::string_view label, std::size_t n) {
    Bytes b(n, 0);
    std::uint32_t x = 2166136261u;
    for (char c : label) x = (x ^ static_cast<std::uint8_t>(c)) * 16777619u;
    for (std::size_t i = 0; i < n; ++i) {
        if (i < label.size()) {
            b[i] = static_cast<std::uint8_t>(label[i]);
        } else {
            x = x * 1103515245u + 12345u;
            b[i] = static_cast<std::uint8_t>(x >> 16);
        }
    }
    return b;
}

// The filler chunk that brings `without` bytes up to `size` (at least the label).
Bytes filler_chunk(std::string_view label, std::size_t without, std::size_t size) {
    std::size_t n = label.size();
    if (size > without + 12 + n) n = size - without - 12;
    return chunk(kFillerPlugin, filler(label, n));
}

Bytes clump(std::string_view name, std::string_view label, std::size_t size) {
    // One frame: an identity rotation, the origin, no parent.
    Bytes frame(4 + 56, 0);
    store_u32(frame.data(), 1);
    const float m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    std::memcpy(frame.data() + 4, m, sizeof m);
    store_u32(frame.data() + 52, 0xFFFFFFFFu);
    Bytes frames = chunk(kFrameList, joined({chunk(kStruct, frame),
                                             chunk(kExtension, chunk(kFrameNamePlugin, std::string(name)))}));
    Bytes geometries = chunk(kGeometryList, chunk(kStruct, u32s({0})));
    Bytes head = joined({chunk(kStruct, u32s({0, 0, 0})), frames, geometries});
    // Clump header, extension header: 24 bytes besides the parts.
    Bytes tail = chunk(kExtension, filler_chunk(label, head.size() + 24, size));
    return chunk(kClump, joined({head, tail}));
}

// Fields are stored into buffers of their final size: GCC 12 misreads a vector grown field by field
// here and reports overflows that cannot happen.
void put_text(Bytes& b, std::size_t at, std::string_view s, std::size_t field) {
    std::copy_n(s.begin(), std::min(s.size(), field - 1), b.begin() + static_cast<std::ptrdiff_t>(at));
}

Bytes dictionary(std::string_view name, std::string_view label, std::size_t size) {
    // One 4x4 DXT1 texture: the struct's 88-byte head, then its one level's size and 8 bytes.
    Bytes raster(88 + 4 + 8, 0);
    store_u32(raster.data(), kPlatformD3D9);
    store_u32(raster.data() + 4, 0x1102);  // linear filtering, wrapped
    put_text(raster, 8, name, 32);
    store_u32(raster.data() + 72, 0x200);       // 565
    store_u32(raster.data() + 76, 0x31545844);  // "DXT1"
    store_u16(raster.data() + 80, 4);
    store_u16(raster.data() + 82, 4);
    raster[84] = 16;  // depth
    raster[85] = 1;   // one level
    raster[86] = 4;   // a texture
    raster[87] = 8;   // compressed
    store_u32(raster.data() + 88, 8);
    Bytes native = chunk(kTextureNative, joined({chunk(kStruct, raster), chunk(kExtension, Bytes{})}));
    Bytes head(4, 0);
    store_u16(head.data(), 1);
    store_u16(head.data() + 2, 2);  // Direct3D 9
    Bytes parts = joined({chunk(kStruct, head), native});
    Bytes tail = chunk(kExtension, filler_chunk(label, parts.size() + 24, size));
    return chunk(kTextureDictionary, joined({parts, tail}));
}

Bytes collision(std::string_view name, std::string_view label, std::size_t size) {
    // Bounds, counts, flags and offsets of an empty model, then the label in bytes no offset
    // points at.
    std::size_t extra = label.size();
    if (size > 8 + 112 + extra) extra = size - 8 - 112;
    Bytes out(8 + 112, 0);
    std::copy_n("COL3", 4, out.begin());
    store_u32(out.data() + 4, static_cast<std::uint32_t>(112 + extra));
    put_text(out, 8, name, 22);
    const Bytes tail = filler(label, extra);
    return joined({out, tail});
}

}  // namespace

Bytes make_geometry_model(std::uint32_t stamp, bool lighting) {
    constexpr std::uint32_t kVertices = 4, kTriangles = 2;
    Bytes s(16 + (lighting ? 12 : 0) + 4 * kVertices + 8 * kVertices + 8 * kTriangles + 24 + 2 * 12 * kVertices, 0);
    store_u32(s.data(), 0x0001001E);  // positions, one set of texture coordinates, prelit, normals
    store_u32(s.data() + 4, kTriangles);
    store_u32(s.data() + 8, kVertices);
    store_u32(s.data() + 12, 1);  // one morph target
    std::size_t at = 16;
    if (lighting)
        for (; at < 28; at += 4) store_u32(s.data() + at, 0x3F800000);  // 1.0f each
    for (std::uint32_t v = 0; v < kVertices; ++v, at += 4) store_u32(s.data() + at, 0xFFFFFFFFu);  // white
    at += 8 * kVertices;                                                                            // coordinates 0
    for (std::uint32_t t = 0; t < kTriangles; ++t, at += 8) {
        store_u16(s.data() + at, static_cast<std::uint16_t>(t + 1));
        store_u16(s.data() + at + 2, static_cast<std::uint16_t>(t));
        store_u16(s.data() + at + 6, static_cast<std::uint16_t>(t + 2));
    }
    at += 16;                         // the bounding sphere
    store_u32(s.data() + at, 1);      // positions
    store_u32(s.data() + at + 4, 1);  // normals
    Bytes list(4, 0);
    store_u32(list.data(), 1);
    const Bytes geometry =
        chunk(kGeometry, joined({chunk(kStruct, s, stamp), chunk(kMaterialList, chunk(kStruct, Bytes(4, 0), stamp), stamp),
                                 chunk(kExtension, Bytes{}, stamp)}),
              stamp);
    return chunk(kClump,
                 joined({chunk(kStruct, Bytes(12, 0), stamp), chunk(kGeometryList, joined({chunk(kStruct, list, stamp), geometry}), stamp),
                         chunk(kExtension, Bytes{}, stamp)}),
                 stamp);
}

Bytes chunk(std::uint32_t type, const Bytes& body, std::uint32_t stamp) {
    Bytes b(12 + body.size(), 0);
    store_u32(b.data(), type);
    store_u32(b.data() + 4, static_cast<std::uint32_t>(body.size()));
    store_u32(b.data() + 8, stamp);
    std::copy(body.begin(), body.end(), b.begin() + 12);
    return b;
}

Bytes chunk(std::uint32_t type, std::string_view body, std::uint32_t stamp) {
    return chunk(type, Bytes(body.begin(), body.end()), stamp);
}

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes make_model_file(FileKind kind, std::string_view name, std::string_view label, std::size_t size) {
    switch (kind) {
        case FileKind::model: return clump(name, label, size);
        case FileKind::texture_dictionary: return dictionary(name, label, size);
        case FileKind::collision: return collision(name, label, size);
        default: {
            Bytes b = filler(label, std::max(size, label.size()));
            return b;
        }
    }
}

Bytes make_model_file(std::string_view file_name, std::string_view label, std::size_t size) {
    const std::string n(file_name);
    const std::size_t slash = n.find_last_of("\\/");
    std::string base = slash == std::string::npos ? n : n.substr(slash + 1);
    const std::size_t dot = base.find_last_of('.');
    return make_model_file(kind_of_name(base), dot == std::string::npos ? base : base.substr(0, dot), label, size);
}

}  // namespace mv::models
