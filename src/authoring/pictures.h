// Pictures from a mod's download, made ready for the installer's gallery: their kind and size read
// from the header alone, and a picture larger than the preview area shrunk to fit it (its aspect
// kept) and written as JPEG.
//
// A picture is input from a stranger: before a pixel is decoded, a header that claims more than
// kMaxPictureSide on a side or kMaxPicturePixels in all is refused, so no allocation follows a
// size the file names; only the four kinds the installer shows are decoded.
#pragma once

#include <string>

#include "base/bytes.h"
#include "base/result.h"

namespace mv::authoring {

inline constexpr int kMaxPictureSide = 16384;
inline constexpr long long kMaxPicturePixels = 40'000'000;

struct PictureInfo {
    std::string kind;  // by the first bytes: "jpg", "png", "bmp" or "gif"
    int width = 0;
    int height = 0;
};

// The kind of a picture by its first bytes: "jpg", "png", "gif" or "bmp"; empty for another file.
std::string picture_kind(const Bytes& bytes);

// The kind and size of a picture; fails for a file of another kind, a header that cannot be read,
// and sizes beyond the limits above.
Result<PictureInfo> picture_info(const Bytes& bytes);

// The size a picture of width x height takes to fit max_width x max_height with its aspect kept:
// the same when it fits already, never less than one pixel a side.
std::pair<int, int> fitted_size(int width, int height, int max_width, int max_height);

// The picture decoded, shrunk to fitted_size and encoded as JPEG (quality 90; transparency is
// dropped). Fails as picture_info does, and for pixel data that cannot be decoded.
Result<Bytes> shrink_to_jpeg(const Bytes& bytes, int max_width, int max_height);

}  // namespace mv::authoring
