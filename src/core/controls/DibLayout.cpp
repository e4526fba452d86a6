/*
 * Works out where a picture lands in an area, and separately whether it has too many pixels to
 * decode. Nothing is kept between calls.
 */
#include "core/controls/DibLayout.h"

DibRect FitDibToArea(std::uint32_t imageWidth, std::uint32_t imageHeight, const DibRect& inner)
{
    const DibRect empty { inner.left, inner.top, inner.left, inner.top };
    if (inner.Width() <= 0 || inner.Height() <= 0 || imageWidth == 0 || imageHeight == 0)
        return empty;
    const std::uint32_t areaWidth = static_cast<std::uint32_t>(inner.Width());
    const std::uint32_t areaHeight = static_cast<std::uint32_t>(inner.Height());

    // Both sides must be strictly smaller: a picture as wide as the area goes on to the scaling
    // below. A 100 x 20 picture in a 300 x 65 area at 0, 0 gets left 100 and top 22.
    if (imageWidth < areaWidth && imageHeight < areaHeight) {
        const int left = inner.left + static_cast<int>((areaWidth - imageWidth) / 2);
        const int top = inner.top + static_cast<int>((areaHeight - imageHeight) / 2);
        return { left, top, left + static_cast<int>(imageWidth), top + static_cast<int>(imageHeight) };
    }

    // Single precision, so that an exact tie goes to the width branch. The products are
    // taken in 64 bits: a large picture would wrap 32 of them.
    const float rx = static_cast<float>(areaWidth) / static_cast<float>(imageWidth);
    const float ry = static_cast<float>(areaHeight) / static_cast<float>(imageHeight);
    // The smaller ratio limits the size. For 600 x 100 in 300 x 65, rx is 0.5 and ry 0.65, so the
    // height becomes 100 * 300 / 600 = 50 and the top 7.
    if (ry >= rx) {
        const std::int64_t height = static_cast<std::int64_t>(std::uint64_t { imageHeight } * areaWidth / imageWidth);
        const int top = inner.top + static_cast<int>((std::int64_t { areaHeight } - height) / 2);
        return { inner.left, top, inner.left + static_cast<int>(areaWidth), top + static_cast<int>(height) };
    }
    const std::int64_t width = static_cast<std::int64_t>(std::uint64_t { imageWidth } * areaHeight / imageHeight);
    const int left = inner.left + static_cast<int>((std::int64_t { areaWidth } - width) / 2);
    return { left, inner.top, left + static_cast<int>(width), inner.top + static_cast<int>(areaHeight) };
}

bool IsPictureTooLarge(std::uint32_t width, std::uint32_t height)
{
    // Widened before multiplying, because 65536 x 65536 would wrap to 0 in 32 bits and pass.
    return std::uint64_t { width } * height > kMaxPicturePixels;
}
