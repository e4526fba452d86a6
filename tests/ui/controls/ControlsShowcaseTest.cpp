// Renders the picture controls and the popup menu to PNG files in <build>/showcase, so
// that they can be looked at: the header logos of the demo installation in their dialog
// areas, and the installed-tree menu while an item is hot.

#include "ui/controls/CDIBStatic.h"
#include "ui/controls/CPopupMenu.h"
#include "ui/controls/CPopupMenuWindow.h"
#include "ui/res/DialogTemplate.h"

#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

QString ShowcaseDir()
{
    const QString dir = QStringLiteral(T7_BINARY_DIR "/showcase");
    QDir().mkpath(dir);
    return dir;
}

TEST(ControlsShowcaseTest, HeaderLogosAndDownloadPicture)
{
    const QString logos = QStringLiteral(T7_BINARY_DIR "/bin/DB/BMP");
    if (!QFile::exists(logos + "/MV.BMP") || !QFile::exists(logos + "/TRVTLOGO0.bmp"))
        GTEST_SKIP() << "the demo logos are not built";

    QWidget dialog;
    dialog.setFont(DialogFont());
    const DialogUnits units(dialog.font());
    dialog.resize(units.Size(550, 100));
    dialog.setAutoFillBackground(true);

    // As the main dialog places them: company left, product right, sunken frames.
    CDIBStatic company(&dialog);
    CDIBStatic product(&dialog);
    CDIBStatic picture(&dialog);
    company.setGeometry(units.Rect(7, 7, 242, 34));
    product.setGeometry(units.Rect(317, 7, 226, 34));
    // The download dialog's picture area, here with a picture that has to shrink.
    picture.setGeometry(units.Rect(7, 50, 114, 38));
    for (CDIBStatic* control : { &company, &product, &picture })
        control->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    EXPECT_TRUE(company.LoadFile((logos + "/MV.BMP").toStdString()));
    EXPECT_TRUE(product.LoadFile((logos + "/TRVTLOGO0.bmp").toStdString()));
    EXPECT_EQ(company.GetDib().GetBitCount(), 8);
    EXPECT_EQ(product.GetDib().GetBitCount(), 24);
    if (std::filesystem::exists(SharedFixture("bmpsuite/g/pal8.bmp")))
        picture.LoadFile(SharedFixture("bmpsuite/g/pal8.bmp"));

    const QImage shown = dialog.grab().toImage();
    const QString path = ShowcaseDir() + "/controls-logos.png";
    ASSERT_TRUE(shown.save(path));
    std::printf("showcase: %s\n", qPrintable(path));
    // The logos fill their areas' width (they are wider than the areas).
    const QRect inner = company.InnerArea().translated(company.pos());
    EXPECT_NE(shown.pixel(inner.center()), QColor(192, 192, 192).rgb());
}

TEST(ControlsShowcaseTest, InstalledTreeMenuWithAHotItem)
{
    QWidget owner;
    owner.setGeometry(40, 40, 360, 200);
    owner.show();

    CPopupMenu menu;
    menu.ApplyColorScheme();
    menu.Create(QStringLiteral(":"), 1003);
    menu.AppendItem(PMF_NOSELECT | PMF_BOLD, "Installed help files", 0, -1);
    menu.AppendSeparator();
    menu.AppendItem(0, "&Delete all installed help files", 100, -1);
    menu.AppendItem(0, "&Update the installed files from the source", 200, -1);
    menu.AppendSeparator();

    QString path;
    QTimer::singleShot(0, [&] {
        CPopupMenuWindow* window = CPopupMenu::OpenMenuWindow();
        ASSERT_NE(window, nullptr);
        const QPoint hot(40, menu.Model().Items()[3].m_nTop + 8);
        QTest::mouseMove(window->windowHandle(), hot);
        path = ShowcaseDir() + "/controls-popup-menu.png";
        EXPECT_TRUE(window->grab().toImage().save(path));
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, hot);
    });
    EXPECT_EQ(menu.Track(60, 60, &owner, true, false), 200u);
    std::printf("showcase: %s\n", qPrintable(path));
}

} // namespace
