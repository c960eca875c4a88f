#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <functional>
#include <vector>

class QPainter;

namespace jwbase {

// Picture routines over premultiplied ARGB images (QImage::Format_ARGB32_Premultiplied).
// UI thread.

// 1, 2, 3, ... for window and skin-item identifiers; not guarded for threads.
[[nodiscard]] int NextSequenceNumber();

// Fast approximation of 1 / sqrt(x): one Newton step from the bit-level first guess.
[[nodiscard]] float InvSqrt(float x);

// A size x size thumbnail: square pictures are scaled; a wide one larger than the thumbnail
// keeps its middle square; others are centred on white bands (tall ones lose top and bottom).
// Thumbnails of 70 pixels or less are sharpened.
[[nodiscard]] QImage MakeSquareImage(const QImage& image, int size);

// A head picture: the image's centred square scaled to side x side; sides of 70 pixels or less
// are sharpened (more below 26).
[[nodiscard]] QImage MakeSquareAvatar(const QImage& image, int side);

// Fades the four corners to transparent along the rounded outline of a corner mask ("r30" for
// pictures of 30 pixels or less in either direction, else "r50").
[[nodiscard]] QImage RoundCorners(const QImage& image);

// The two compiled-in corner masks: opaque grey images, white but near the corners.
[[nodiscard]] const QImage& CornerMask(int size);  // 30 or 50

// Every pixel becomes opaque grey of the source's alpha.
[[nodiscard]] QImage AlphaToGrayImage(const QImage& image);

// The image cut to the mask's size, with each alpha byte taken from the mask (colour bytes are
// kept as they are). Returned unchanged when it is smaller than the mask.
[[nodiscard]] QImage ApplyAlphaMask(const QImage& image, const QImage& mask);

// The picture framework's neighbour filter: a positive `amount` sharpens (100 = one Laplacian),
// a negative one softens (-100 = the plain neighbour average). Each channel, clamped.
[[nodiscard]] QImage SharpenImage(const QImage& image, int amount);

// Window-region rectangles covering the pixels whose alpha lies within lo..hi: runs of each
// row, merged downwards while a run of the next row has the same ends.
[[nodiscard]] std::vector<QRect> ImageAlphaRects(const QImage& image, int lo, int hi);

// A w x h picture of colour `color` whose alpha is the drawing's coverage softened `passes`
// times: the glow behind texts and frames.
[[nodiscard]] QImage MakeGlowImage(const std::function<void(QPainter&)>& drawing, int width,
                                   int height, const QColor& color, int passes);

}  // namespace jwbase
