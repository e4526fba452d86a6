// The public BMP suite: every file loads or is refused without harm, and the good ones,
// read through CDib and drawn, give the suite's reference pixels.

#include "ui/controls/CDIBStatic.h"

#include "support/Fixtures.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

namespace {

QStringList SuiteFiles(const char* folder)
{
    const QDir dir(QString::fromStdString(SharedFixture(std::string("bmpsuite/") + folder)));
    return dir.entryList({ QStringLiteral("*.bmp") }, QDir::Files, QDir::Name);
}

// Good files that show the picture of another file's reference image.
QString ReferenceName(const QString& base)
{
    static const std::map<QString, QString> shared = {
        { "pal1wb", "pal1" },
        { "pal4rle", "pal4" },
        { "pal8-0", "pal8" },
        { "pal8os2", "pal8" },
        { "pal8rle", "pal8" },
        { "pal8topdown", "pal8" },
        { "pal8v4", "pal8" },
        { "pal8v5", "pal8" },
        { "pal8nonsquare", "pal8nonsquare-e" },
        { "rgb16-565pal", "rgb16-565" },
        { "rgb16bfdef", "rgb16" },
        { "rgb24pal", "rgb24" },
        { "rgb32", "rgb24" },
        { "rgb32bf", "rgb24" },
        { "rgb32bfdef", "rgb24" },
    };
    const auto it = shared.find(base);
    return it == shared.end() ? base : it->second;
}

// The picture drawn at its own size, as the control draws it.
QImage DrawnPicture(const CDIBStatic& control)
{
    const CDib& dib = control.GetDib();
    const int width = dib.GetWidth();
    const int height = std::abs(dib.GetHeight());
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(Qt::magenta);
    QPainter painter(&canvas);
    control.Draw(painter, QRect(0, 0, width, height), QRect(0, 0, width, height));
    return canvas;
}

TEST(BmpSuiteTest, GoodFilesGiveTheReferencePixels)
{
    T7_REQUIRE_SHARED_FIXTURE("bmpsuite/g");
    const QString referenceDir = QString::fromStdString(SharedFixture("bmpsuite/reference"));
    const QStringList files = SuiteFiles("g");
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        CDIBStatic control;
        ASSERT_TRUE(control.LoadFile(SharedFixture("bmpsuite/g/" + name.toStdString())))
            << control.GetDib().GetLastError();
        ASSERT_FALSE(control.GetImage().isNull()) << "not decoded";
        const QImage drawn = DrawnPicture(control);
        const QString base = name.chopped(4);
        const QImage reference
            = QImage(referenceDir + "/" + ReferenceName(base) + ".png").convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(reference.isNull()) << "no reference for " << base.toStdString();
        ASSERT_EQ(drawn.size(), reference.size());
        int differing = 0;
        QPoint first;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (drawn.pixel(x, y) != reference.pixel(x, y)) {
                    if (differing++ == 0)
                        first = QPoint(x, y);
                }
            }
        }
        EXPECT_EQ(differing, 0) << "first at " << first.x() << "," << first.y() << ": drawn " << std::hex
                                << drawn.pixel(first) << " reference " << reference.pixel(first);
    }
}

// Questionable, bad and other files: read, decoded where possible, and painted into a
// control, with nothing read or written outside a buffer (run under the sanitizers).
// The reader refuses exactly the files whose structure it cannot trust; the rest are
// kept and left to the decoder, which may still show the grey area.
TEST(BmpSuiteTest, EveryOtherFileLoadsOrIsRefusedSafely)
{
    T7_REQUIRE_SHARED_FIXTURE("bmpsuite/b");
    const std::set<QString> refused = {
        "q/rgba64.bmp", // 64 bits per pixel
        "b/badbitcount.bmp", // depth 1 + 64
        "b/badpalettesize.bmp", // colour count beyond the information block
        "b/badwidth.bmp", // negative width
        "b/reallybig.bmp", // dimensions far beyond the pixel data
        "b/shortfile.bmp", // pixel data cut short
        "x/ba-bm.bmp", // an OS/2 bitmap array, not "BM"
    };
    int files = 0;
    for (const char* folder : { "q", "b", "x" }) {
        for (const QString& name : SuiteFiles(folder)) {
            const QString relative = QString::fromLatin1(folder) + "/" + name;
            SCOPED_TRACE(relative.toStdString());
            CDIBStatic control;
            control.resize(402, 58);
            const bool ok = control.LoadFile(SharedFixture("bmpsuite/" + relative.toStdString()));
            EXPECT_EQ(ok, !refused.count(relative)) << control.GetDib().GetLastError();
            const QImage shown = control.grab().toImage();
            EXPECT_EQ(shown.size(), QSize(402, 58));
            if (!ok) {
                EXPECT_TRUE(control.GetImage().isNull());
            }
            ++files;
        }
    }
    EXPECT_GT(files, 50);
}

} // namespace
