#pragma once

// Where a picture goes inside a picture area: at its own size and centred when it is
// smaller than the area in both directions, else shrunk or grown to the area's width or
// height with its proportions kept. Pure arithmetic, so the rule is tested without a window.

#include <cstdint>

// Left, top, right, bottom in pixels; right and bottom are one past the last pixel.
struct DibRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const DibRect&) const = default;
};

// The destination of an image of imageWidth x imageHeight pixels inside the inner area.
// An empty image or area gives an empty rectangle at the area's top-left corner.
DibRect FitDibToArea(std::uint32_t imageWidth, std::uint32_t imageHeight, const DibRect& inner);

// The picture areas are logos of 200 x 40 dialog units, some 300 x 65 pixels. A picture
// with far more pixels than that only shrinks, yet its decoding costs memory for every
// pixel: a run-length file of a kilobyte may declare hundreds of megabytes. Such pictures
// are refused before decoding (2048 x 2048 still passes).
inline constexpr std::uint64_t kMaxPicturePixels = std::uint64_t { 2048 } * 2048;

// True when a picture of width x height pixels is too large to be decoded for a picture area.
bool IsPictureTooLarge(std::uint32_t width, std::uint32_t height);
