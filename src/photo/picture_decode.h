#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <string>

namespace jwtalk {

// A picture as a loader hands it over: the decoded image, perhaps reduced, and the size the
// service delivered it at.
struct DecodedPicture {
  QImage image;
  QSize delivered;
};

// The most pixels a stored picture keeps; larger ones are halved until they fit.
inline constexpr int64_t kMaxStoredPixels = 25'000'000;
// A side longer than this is refused before anything is decoded.
inline constexpr int kMaxPictureSide = 32'768;
// What one decode may allocate, in MiB (the image readers' own limit, raised once for pictures).
inline constexpr int kDecodeLimitMiB = 256;

// Decodes `body` (any format the image readers know) on the calling thread, safely against
// crafted pictures: the size is read from the header first; a body over the downloader's limit
// or a side over kMaxPictureSide gives an empty picture, and a picture over kMaxStoredPixels
// is decoded straight at the halved size, with the header's size kept as delivered. Any thread.
[[nodiscard]] DecodedPicture DecodePicture(const std::string& body);

// Raises the image readers' allocation limit to kDecodeLimitMiB when it is lower. UI thread,
// before the first decode on a worker.
void RaiseDecodeLimit();

}  // namespace jwtalk
