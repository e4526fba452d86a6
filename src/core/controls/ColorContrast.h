#pragma once

// How well one colour reads on another, as the contrast ratio of their relative
// luminances (1 : 1 for equal colours up to 21 : 1 for black on white). Labels that
// pick their own background use it to pick a text colour that stays legible whatever
// the desktop's colours are.

#include "core/controls/ColorRef.h"

// 4.5 : 1, the ratio ordinary-sized text needs to be read comfortably.
inline constexpr double kReadableContrast = 4.5;

// The colour's relative luminance, 0 (black) to 1 (white), on the sRGB curve.
double RelativeLuminance(COLORREF color);

// The ratio of the lighter colour's luminance to the darker's, each plus 0.05.
double ContrastRatio(COLORREF a, COLORREF b);

// preferred when it reads on back, else black or white, whichever reads better.
COLORREF ReadableTextOn(COLORREF back, COLORREF preferred);
