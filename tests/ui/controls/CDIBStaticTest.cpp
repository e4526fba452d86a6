/*
 * Checks how a picture control loads bitmaps and paints them: centred when smaller than the area,
 * shrunk when larger, grey where no picture can be shown. The rendering tests build a bitmap in
 * memory, load it from a temporary file or a stream, grab the control and compare pixels exactly.
 * Loading and decoding are separate results: a load can succeed while GetImage() stays null, and
 * the area is then grey. The expected positions rest on the frame and margin that SetUpArea gives,
 * so a change there shifts the numbers in the tests.
 */
#include "ui/controls/CDIBStatic.h"

#include "core/controls/BmpBuilder.h"
#include "support/TempDir.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <sstream>

namespace {

// QRgb is alpha, red, green, blue from the high byte down. Shown() converts to RGB32, whose pixels
// read back with alpha 0xFF, so the constants carry it as well.
constexpr QRgb kGrey = 0xFFC0C0C0;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kBlue = 0xFF0000FF;

// A 1-pixel sunken frame, as the dialogs give their picture areas: inner area (2, 2) to
// (201, 61), 200 x 60 pixels.
void SetUpArea(CDIBStatic& control, int innerWidth = 200, int innerHeight = 60)
{
    control.setFrameStyle(QFrame::Panel | QFrame::Sunken);
    control.setLineWidth(1);
    // Frame and margin take 2 pixels on each side, hence 4 more than the inner size both ways: 200
    // x 60 inside needs a control of 204 x 64.
    control.resize(innerWidth + 4, innerHeight + 4);
}

// Top row red, left column green, everything else blue: shows position and orientation.
std::string MarkedPicture(int width, int height)
{
    bmp::Shape shape;
    shape.width = width;
    shape.height = height;
    shape.bitCount = 24;
    // The row is tested first, so the corner (0, 0) is red and the green column begins at y = 1. A
    // flipped picture would put red at the bottom, a mirrored one green at the right.
    shape.pixel = [](int x, int y) -> std::uint32_t { return y == 0 ? 0xFF0000 : x == 0 ? 0x00FF00 : 0x0000FF; };
    return bmp::Make(shape);
}

QImage Shown(CDIBStatic& control)
{
    return control.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(CDIBStaticTest, SmallPictureIsCentredAtItsOwnSize)
{
    TempDir dir;
    CDIBStatic control;
    SetUpArea(control);
    // The pixel numbers below hold only for this inner area, so the test stops here if it differs.
    ASSERT_EQ(control.InnerArea(), QRect(2, 2, 200, 60));
    ASSERT_TRUE(control.LoadFile(dir.Write("logo.bmp", MarkedPicture(100, 40))));

    const QImage shown = Shown(control);
    // Picture at inner (50, 10), that is (52, 12), to (151, 51).
    EXPECT_EQ(shown.pixel(52, 12), kRed);
    EXPECT_EQ(shown.pixel(151, 12), kRed);
    EXPECT_EQ(shown.pixel(52, 13), kGreen);
    EXPECT_EQ(shown.pixel(53, 13), kBlue);
    EXPECT_EQ(shown.pixel(151, 51), kBlue);
    // Light grey all around it, inside the margin.
    for (const QPoint p :
        { QPoint(51, 12), QPoint(152, 12), QPoint(52, 11), QPoint(52, 52), QPoint(2, 2), QPoint(201, 61) })
        EXPECT_EQ(shown.pixel(p), kGrey) << p.x() << "," << p.y();
}

TEST(CDIBStaticTest, TopDownPictureShowsTheRightWayUp)
{
    TempDir dir;
    CDIBStatic control;
    SetUpArea(control);
    // A negative height marks a bitmap whose rows are stored from the top down. It still shows as
    // 100 x 40, at the same place as the bottom-up picture in the test above.
    ASSERT_TRUE(control.LoadFile(dir.Write("logo.bmp", MarkedPicture(100, -40))));
    const QImage shown = Shown(control);
    EXPECT_EQ(shown.pixel(52, 12), kRed);
    EXPECT_EQ(shown.pixel(52, 13), kGreen);
    EXPECT_EQ(shown.pixel(151, 51), kBlue);
}

TEST(CDIBStaticTest, LargePictureShrinksByDroppingPixelsNeverBlending)
{
    // 400 x 100 in 200 x 100: 200 x 50 at inner top 25. Alternate black and white
    // columns and rows: any blend would give grey.
    bmp::Shape shape;
    shape.width = 400;
    shape.height = 100;
    shape.bitCount = 8;
    shape.palette = { 0x000000, 0xFFFFFF };
    shape.colorsUsed = 2;
    // The value is a palette index: an even x + y gives entry 0, black, and an odd one gives entry
    // 1, white.
    shape.pixel = [](int x, int y) { return static_cast<std::uint32_t>((x + y) % 2); };
    TempDir dir;
    CDIBStatic control;
    SetUpArea(control, 200, 100);
    ASSERT_TRUE(control.LoadFile(dir.Write("wide.bmp", bmp::Make(shape))));

    const QImage shown = Shown(control);
    for (int y = 2; y < 102; ++y) {
        for (int x = 2; x < 202; ++x) {
            const QRgb p = shown.pixel(x, y);
            // The picture covers rows 27 to 76: 2 for the frame and margin, 25 grey rows, then 50
            // picture rows. It fills the full width, so there is no grey at the sides.
            if (y < 2 + 25 || y >= 2 + 75)
                ASSERT_EQ(p, kGrey) << x << "," << y;
            else
                ASSERT_TRUE(p == 0xFF000000 || p == 0xFFFFFFFF) << x << "," << y << std::hex << " " << p;
        }
    }
}

TEST(CDIBStaticTest, DrawRepeatsPixelsWhenEnlarging)
{
    bmp::Shape shape;
    shape.width = 2;
    shape.height = 2;
    shape.bitCount = 24;
    shape.pixel = [](int x, int y) -> std::uint32_t { return (x + y) % 2 ? 0xFFFFFF : 0x000000; };
    const std::string file = bmp::Make(shape);
    std::istringstream stream(file);
    CDIBStatic control;
    ASSERT_TRUE(control.Load(stream));

    QImage canvas(6, 6, QImage::Format_RGB32);
    // Neither picture colour is red, so a target pixel that Draw misses fails the comparison at
    // the end.
    canvas.fill(Qt::red);
    QPainter painter(&canvas);
    EXPECT_EQ(control.Draw(painter, QRect(0, 0, 6, 6), QRect(0, 0, 2, 2)), 6);
    // An empty target gives 0 and must leave the canvas as the first call painted it.
    EXPECT_EQ(control.Draw(painter, QRect(0, 0, 0, 0), QRect(0, 0, 2, 2)), 0);
    painter.end();
    // Each source pixel becomes a 3 x 3 block. Canvas pixel (4, 1) comes from source (4 / 3, 1 /
    // 3) = (1, 0), whose sum is odd, so it is white.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(canvas.pixel(x, y), ((x / 3 + y / 3) % 2) ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
}

TEST(CDIBStaticTest, PaletteImageShowsItsPaletteColours)
{
    bmp::Shape shape;
    shape.width = 3;
    shape.height = 1;
    shape.bitCount = 8;
    shape.palette = { 0x102030, 0xC08040, 0x00FF7F };
    shape.colorsUsed = 3;
    // Runs through the palette backwards, so column 0 shows entry 2. A picture painted with the
    // raw indices or with the entries in file order would not match.
    shape.pixel = [](int x, int) { return static_cast<std::uint32_t>(2 - x); };
    TempDir dir;
    CDIBStatic control;
    SetUpArea(control, 20, 20);
    ASSERT_TRUE(control.LoadFile(dir.Write("pal.bmp", bmp::Make(shape))));
    const QImage shown = Shown(control);
    // 3 x 1 centred in 20 x 20: inner (8, 9).
    EXPECT_EQ(shown.pixel(10, 11), 0xFF00FF7Fu);
    EXPECT_EQ(shown.pixel(11, 11), 0xFFC08040u);
    EXPECT_EQ(shown.pixel(12, 11), 0xFF102030u);
}

TEST(CDIBStaticTest, MissingFileKeepsThePictureAndNonBitmapClearsIt)
{
    TempDir dir;
    CDIBStatic control;
    SetUpArea(control);
    ASSERT_TRUE(control.LoadFile(dir.Write("logo.bmp", MarkedPicture(100, 40))));
    const QImage good = Shown(control);
    ASSERT_EQ(good.pixel(52, 12), kRed);

    // A path that cannot be read as a file, whether missing or a folder, fails without touching
    // the picture already shown.
    EXPECT_FALSE(control.LoadFile(dir.Path("missing.bmp")));
    EXPECT_EQ(Shown(control), good);
    EXPECT_FALSE(control.LoadFile(dir.MakeDir("folder.bmp")));
    EXPECT_EQ(Shown(control), good);

    // A file that opens but is no bitmap: the area turns grey.
    std::string notBm = MarkedPicture(100, 40);
    // Breaks the "BM" signature at the start and leaves all other bytes as they were, so the
    // signature alone decides.
    notBm[0] = 'X';
    EXPECT_FALSE(control.LoadFile(dir.Write("notbm.bmp", notBm)));
    EXPECT_FALSE(control.GetDib().IsLoaded());
    const QImage cleared = Shown(control);
    for (int y = 2; y < 62; ++y)
        for (int x = 2; x < 202; ++x)
            ASSERT_EQ(cleared.pixel(x, y), kGrey) << x << "," << y;

    // Puts a picture back first, so that the text file has something to clear. It also shows that
    // a failed load does not stop a later one.
    EXPECT_TRUE(control.LoadFile(dir.Path("logo.bmp")));
    EXPECT_FALSE(control.LoadFile(dir.Write("text.bmp", "just some text, not a picture")));
    EXPECT_EQ(Shown(control), cleared);
}

TEST(CDIBStaticTest, FileNamesMatchIgnoringCase)
{
    TempDir dir;
    dir.Write("BMP/TrvtLogo0.BMP", MarkedPicture(10, 10));
    CDIBStatic control;
    EXPECT_TRUE(control.LoadFile(dir.Path("BMP/TRVTLOGO0.bmp")));
    // Here the folder differs in case as well, so the match has to cover each part of the path
    // below the temporary folder, not just the file name.
    EXPECT_TRUE(control.LoadFile(dir.Path("bmp/trvtlogo0.bmp")));
}

TEST(CDIBStaticTest, PictureTheDecoderCannotReadShowsTheGreyArea)
{
    // Two bits per pixel: a valid file, but no decoder for it here.
    bmp::Shape shape;
    shape.width = 8;
    shape.height = 8;
    shape.bitCount = 2;
    shape.palette = { 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF };
    shape.colorsUsed = 4;
    shape.pixel = [](int x, int) { return static_cast<std::uint32_t>(x % 4); };
    TempDir dir;
    CDIBStatic control;
    SetUpArea(control, 20, 20);
    // Load reports that the reader accepted the file, not that it can be shown: the DIB is loaded
    // while the decoded image is null.
    EXPECT_TRUE(control.LoadFile(dir.Write("two.bmp", bmp::Make(shape))));
    EXPECT_TRUE(control.GetDib().IsLoaded());
    EXPECT_TRUE(control.GetImage().isNull());
    const QImage shown = Shown(control);
    for (int y = 2; y < 22; ++y)
        for (int x = 2; x < 22; ++x)
            ASSERT_EQ(shown.pixel(x, y), kGrey);
}

TEST(CDIBStaticTest, TinyFileDeclaringAHugePictureIsNotDecoded)
{
    // 60000 x 60000 run-length pixels in a few bytes: kept by the reader (the data cannot
    // be checked against the size), refused by the decoder's allocation limit.
    std::string file = bmp::RunLengthFile(1, 1);
    bmp::Put32(file, bmp::kWidth, 60000);
    bmp::Put32(file, bmp::kHeight, 60000);
    std::istringstream stream(file);
    CDIBStatic control;
    SetUpArea(control);
    EXPECT_TRUE(control.Load(stream));
    EXPECT_TRUE(control.GetImage().isNull());
    EXPECT_EQ(Shown(control).pixel(100, 30), kGrey);
}

// A kilobyte of run-length data that declares a picture far larger than a logo area
// shows is not decoded at all (it would cost hundreds of megabytes); a large picture
// within the bound still is.
TEST(CDIBStaticTest, PicturesFarLargerThanTheAreaAreRefusedBeforeDecoding)
{
    // Both accepted sizes have 4,194,304 pixels. The refused ones have 32,490,000 and 10,000,000,
    // the latter with a short side of only 100. The top-down case checks that a negative height
    // does not slip under the bound.
    const struct
    {
        std::int32_t width;
        std::int32_t height;
        bool decoded;
    } cases[] = {
        { 5700, 5700, false },
        { 100000, 100, false },
        { 5700, -5700, false },
        { 2048, 2048, true },
        { 4096, 1024, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::string file = bmp::RunLengthFile(1, 1);
        bmp::Put32(file, bmp::kWidth, static_cast<std::uint32_t>(c.width));
        // The cast keeps the bit pattern of a negative height: -5700 is stored as 0xFFFFE9BC,
        // which reads back as -5700 when taken as signed.
        bmp::Put32(file, bmp::kHeight, static_cast<std::uint32_t>(c.height));
        std::istringstream stream(file);
        CDIBStatic control;
        SetUpArea(control);
        EXPECT_TRUE(control.Load(stream));
        EXPECT_EQ(!control.GetImage().isNull(), c.decoded);
        if (!c.decoded) {
            EXPECT_EQ(Shown(control).pixel(100, 30), kGrey);
        }
    }
}

TEST(CDIBStaticTest, PaletteRealisationHasNothingToChangeOnTrueColour)
{
    CDIBStatic control;
    // Without a picture the answer is true. Once a bitmap with a palette is loaded it is false,
    // whichever argument is passed.
    EXPECT_TRUE(control.RealizeDibPalette(false));
    // The 0 is the header's count of colours used, which in an 8-bit bitmap stands for the full
    // 256 entries. The stream keeps its own copy of the temporary string.
    std::istringstream stream(bmp::Make(bmp::Shape { 4, 2, 8, bmp::GreyPalette(256), 0, [](int, int) { return 1u; } }));
    ASSERT_TRUE(control.Load(stream));
    ASSERT_NE(control.GetDib().GetPalette(), nullptr);
    EXPECT_FALSE(control.RealizeDibPalette(false));
    EXPECT_FALSE(control.RealizeDibPalette(true));
}

TEST(CDIBStaticTest, LeftPressNotifiesAClick)
{
    CDIBStatic control;
    SetUpArea(control);
    QSignalSpy clicked(&control, &CDIBStatic::clicked);
    // The right button goes first, so a signal given for the wrong button shows up as a count of 1
    // before the left click is made.
    QTest::mouseClick(&control, Qt::RightButton);
    EXPECT_EQ(clicked.count(), 0);
    QTest::mouseClick(&control, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

} // namespace
