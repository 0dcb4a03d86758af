/*
 * Turns the raw bytes of a downloaded picture into a JPEG no larger than a given area, with stb
 * doing the decoding, resizing and encoding. shrink_to_jpeg drives the rest: picture_info vets the
 * signature and header, the pixels are decoded, fitted_size picks the target size, and append_to
 * collects the encoder's output. Nothing is kept between calls, and a failed step ends the run
 * with an error that names it.
 */
#include "authoring/pictures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

// Debian's stb headers carry their implementations; this file compiles the ones the importer uses,
// limited to the kinds of picture the installer's gallery shows and with no file access of their
// own (the bytes come through the platform's file system).
#define STBI_NO_STDIO
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
// Has to stand before the include: stb_image.h falls back to its own, far larger limit when this
// is not defined.
#define STBI_MAX_DIMENSIONS 16384
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STBIR_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace mv::authoring {
namespace {

static_assert(kMaxPictureSide == STBI_MAX_DIMENSIONS, "the decoder refuses what the header check would let through");

// stb's write callback, called many times with a piece of the file each time. The context is the
// Bytes being filled, and each piece is copied because stb reuses its buffer.
void append_to(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    const auto* p = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

}  // namespace

std::string picture_kind(const Bytes& b) {
    // The length is compared first, so a file shorter than the signature, even an empty one, is no
    // match and is not read past its end.
    auto starts = [&](std::initializer_list<std::uint8_t> magic) {
        return b.size() >= magic.size() && std::equal(magic.begin(), magic.end(), b.begin());
    };
    if (starts({0xFF, 0xD8, 0xFF})) return "jpg";
    if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return "png";
    if (starts({'G', 'I', 'F', '8', '7', 'a'}) || starts({'G', 'I', 'F', '8', '9', 'a'})) return "gif";
    if (starts({'B', 'M'})) return "bmp";
    return {};
}

Result<PictureInfo> picture_info(const Bytes& bytes) {
    PictureInfo info;
    info.kind = picture_kind(bytes);
    if (info.kind.empty()) return make_error("not a JPEG, PNG, BMP or GIF picture");
    // stb takes lengths as int; this check also covers the same cast in shrink_to_jpeg.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return make_error("the file is too large for a picture");
    int channels = 0;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &info.width, &info.height, &channels))
        return make_error("its header cannot be read (" + std::string(stbi_failure_reason()) + ")");
    // Both limits count: 8000x5000 is exactly 40,000,000 pixels and passes, while 16384x16384
    // passes on its sides but fails on its area.
    if (info.width <= 0 || info.height <= 0 || info.width > kMaxPictureSide || info.height > kMaxPictureSide ||
        static_cast<long long>(info.width) * info.height > kMaxPicturePixels)
        return make_error("it claims " + std::to_string(info.width) + "x" + std::to_string(info.height) +
                          " pixels, more than a picture for the gallery can sensibly have");
    return info;
}

// Both maxima must be at least 1, or the clamp below gets a lower bound above its upper one.
std::pair<int, int> fitted_size(int width, int height, int max_width, int max_height) {
    if (width <= max_width && height <= max_height) return {width, height};
    // The tighter side sets the scale for both: 4000x3000 into 800x800 gives min(0.2, 0.267) =
    // 0.2, so 800x600.
    const double scale = std::min(static_cast<double>(max_width) / width, static_cast<double>(max_height) / height);
    // Rounding can reach 0 on a very thin picture: 10000x4 into 800x600 scales 4 to 0.32, which
    // the clamp lifts to 1.
    auto side = [&](int v, int most) { return std::clamp(static_cast<int>(std::lround(v * scale)), 1, most); };
    return {side(width, max_width), side(height, max_height)};
}

Result<Bytes> shrink_to_jpeg(const Bytes& bytes, int max_width, int max_height) {
    auto info = picture_info(bytes);
    if (!info) return info.error();
    int w = 0, h = 0, channels = 0;
    // The final 3 makes stb deliver RGB whatever the file holds, which the buffer size and the
    // calls below count on; channels only receives the file's own number. The deleter frees the
    // pixels on every return.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 3), stbi_image_free);
    if (!pixels) return make_error("its pixels cannot be decoded (" + std::string(stbi_failure_reason()) + ")");
    const auto [tw, th] = fitted_size(w, h, max_width, max_height);
    std::vector<stbi_uc> small(static_cast<std::size_t>(tw) * static_cast<std::size_t>(th) * 3);
    // A stride of 0 tells stb the rows are packed without padding, as both buffers are.
    if (!stbir_resize_uint8(pixels.get(), w, h, 0, small.data(), tw, th, 0, 3))
        return make_error("it cannot be shrunk");
    Bytes out;
    if (!stbi_write_jpg_to_func(append_to, &out, tw, th, 3, small.data(), 90) || out.empty())
        return make_error("it cannot be written as JPEG");
    return out;
}

}  // namespace mv::authoring
