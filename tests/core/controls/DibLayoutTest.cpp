#include "core/controls/DibLayout.h"

#include <gtest/gtest.h>

#include <ostream>

// Found by the test framework next to DibRect, for readable failures.
static void PrintTo(const DibRect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

struct FitCase
{
    const char* name;
    std::uint32_t imageWidth;
    std::uint32_t imageHeight;
    DibRect inner;
    DibRect expected;
};

void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << c.name;
}

class DibLayoutTest : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(DibLayoutTest, PlacesThePicture)
{
    const FitCase& c = GetParam();
    const DibRect placed = FitDibToArea(c.imageWidth, c.imageHeight, c.inner);
    EXPECT_EQ(placed, c.expected) << "got " << ::testing::PrintToString(placed);
}

// Inner areas start at (1, 1): the client area less its 1-pixel margin.
INSTANTIATE_TEST_SUITE_P(Cases, DibLayoutTest,
    ::testing::Values(
        // Smaller in both directions: natural size, centred.
        FitCase { "SmallCentred", 100, 40, { 1, 1, 201, 61 }, { 51, 11, 151, 51 } },
        FitCase { "OddMarginsRoundDown", 99, 39, { 1, 1, 201, 61 }, { 51, 11, 150, 50 } },
        // Same size: not strictly smaller, so scaled, to the same rectangle.
        FitCase { "SameSize", 200, 60, { 1, 1, 201, 61 }, { 1, 1, 201, 61 } },
        // Wide: full width, centred vertically.
        FitCase { "WideShrinks", 400, 100, { 1, 1, 201, 101 }, { 1, 26, 201, 76 } },
        // Tall: full height, centred horizontally (87 = (200 - 25) / 2 rounded down).
        FitCase { "TallShrinks", 100, 400, { 1, 1, 201, 101 }, { 88, 1, 113, 101 } },
        // Equal ratios tie to the width branch.
        FitCase { "TieGoesToWidth", 400, 120, { 1, 1, 201, 61 }, { 1, 1, 201, 61 } },
        // As wide as the area but lower: the scaling branch at scale 1.
        FitCase { "FullWidthLower", 200, 30, { 1, 1, 201, 61 }, { 1, 16, 201, 46 } },
        // Narrower but as high: height branch at scale 1.
        FitCase { "FullHeightNarrower", 50, 60, { 1, 1, 201, 61 }, { 76, 1, 126, 61 } },
        // Products beyond 32 bits must not wrap: 3e6 x 2000 in a 2000 x 2000 area.
        FitCase { "NoOverflow", 3000000, 3000000, { 0, 0, 2000, 2000 }, { 0, 0, 2000, 2000 } },
        FitCase { "VeryWide", 4000000000u, 1, { 0, 0, 200, 100 }, { 0, 50, 200, 50 } },
        FitCase { "EmptyImage", 0, 10, { 1, 1, 201, 61 }, { 1, 1, 1, 1 } },
        FitCase { "EmptyArea", 10, 10, { 5, 5, 5, 9 }, { 5, 5, 5, 5 } }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

TEST(DibLayout, PicturesFarBeyondALogoAreaAreTooLargeToDecode)
{
    EXPECT_FALSE(IsPictureTooLarge(300, 65));
    EXPECT_FALSE(IsPictureTooLarge(2048, 2048));
    EXPECT_FALSE(IsPictureTooLarge(4 * 1024 * 1024, 1));
    EXPECT_TRUE(IsPictureTooLarge(2049, 2048));
    EXPECT_TRUE(IsPictureTooLarge(5700, 5700));
    // The product of the largest sizes does not wrap around.
    EXPECT_TRUE(IsPictureTooLarge(0xFFFFFFFFu, 0xFFFFFFFFu));
}
