/*
 * Weights each colour's linearised channels into one luminance and divides the lighter by the
 * darker, which decides whether a preferred text colour is kept.
 */
#include "core/controls/ColorContrast.h"

#include <algorithm>
#include <cmath>

namespace {

double Linear(unsigned channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

double RelativeLuminance(COLORREF color)
{
    return 0.2126 * Linear(RedOf(color)) + 0.7152 * Linear(GreenOf(color)) + 0.0722 * Linear(BlueOf(color));
}

double ContrastRatio(COLORREF a, COLORREF b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    // Taking max and min makes the argument order irrelevant.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

COLORREF ReadableTextOn(COLORREF back, COLORREF preferred)
{
    // Yellow on white gives about 1.07, below 4.5, so black at 21 is chosen.
    if (ContrastRatio(back, preferred) >= kReadableContrast)
        return preferred;
    return ContrastRatio(back, kColorBlack) >= ContrastRatio(back, kColorWhite) ? kColorBlack : kColorWhite;
}
