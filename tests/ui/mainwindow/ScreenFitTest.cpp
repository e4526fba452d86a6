// The window on the desktop: the window manager's close and minimise buttons, a window
// that shrinks to the screen's free area when its layout is larger, and a long source
// path that keeps the source label on one line.

#include "support/MainWindowDriver.h"
#include "support/ModalAnswerer.h"
#include "support/SuiteInstallation.h"
#include "ui/res/DialogTemplate.h"

#include <QFontMetrics>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {

const std::vector<CatalogueEntry> kEntries = { { 5, "Five", "b5" } };

const int kControls[]
    = { IDCANCEL, IDC_TREE_SOURCE, IDC_LABEL_SOURCE, IDC_TREE_INSTALLED, IDC_LABEL_INSTALLED, IDC_COPY, IDC_OPEN_SOURCE,
          IDC_OPEN_INSTALLED, IDC_DELETE, IDC_STATUS, IDC_COPY_ALL, IDC_LOGO_PRODUCT, IDC_LOGO_COMPANY, IDC_BROWSE };

QSize NaturalSize()
{
    return DialogUnits(DialogFont()).Size(550, 358);
}

// The window's layout: every control inside it, none overlapping another, the trees side
// by side and the Cancel button across the bottom.
void ExpectTemplateLayout(CT7HelperDlg& dlg, const std::string& what)
{
    const QRect window = dlg.rect();
    for (const int id : kControls) {
        const QRect r = dlg.GetDlgItem(id)->geometry();
        EXPECT_TRUE(window.contains(r)) << what << ": control " << id;
        EXPECT_FALSE(r.isEmpty()) << what << ": control " << id;
        for (const int other : kControls) {
            if (other != id) {
                EXPECT_FALSE(r.intersects(dlg.GetDlgItem(other)->geometry())) << what << ": " << id << " and " << other;
            }
        }
    }
    const QRect source = dlg.GetDlgItem(IDC_TREE_SOURCE)->geometry();
    const QRect installed = dlg.GetDlgItem(IDC_TREE_INSTALLED)->geometry();
    const QRect cancel = dlg.GetDlgItem(IDCANCEL)->geometry();
    EXPECT_EQ(source.top(), installed.top()) << what;
    EXPECT_LT(source.right(), installed.left()) << what;
    EXPECT_EQ(cancel.left(), source.left()) << what;
    EXPECT_EQ(cancel.right(), installed.right()) << what;
    EXPECT_EQ(dlg.size(), DialogUnits(dlg.font()).Size(550, 358)) << what;
}

} // namespace

// The close box and the minimise button are there; a maximise button is not, as the
// layout has one size.
TEST(ScreenFit, WindowHasCloseAndMinimiseButtons)
{
    SuiteInstallation suite(5, 5, kEntries);
    MainWindowDriver window;
    const Qt::WindowFlags flags = window.Dlg().windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));

    window.Start();
    window.Dlg().showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.Dlg().isMinimized(); }, 2000));
    window.Dlg().showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.Dlg().isMinimized(); }, 2000));
    EXPECT_TRUE(window.Dlg().isVisible());
}

// The close box asks the window to close as the window manager does: refused while the
// window is busy, as Escape is, and the database stays open; granted once it is idle.
TEST(ScreenFit, CloseBoxFollowsTheBusyRules)
{
    SuiteInstallation suite(5, 5, kEntries);
    suite.Remember(suite.MakeSource("src", { "b5.chm" }));
    MainWindowDriver window;
    CT7HelperDlg& dlg = window.Dlg();
    dlg.show();
    ASSERT_TRUE(dlg.IsBusy());
    ASSERT_NE(dlg.windowHandle(), nullptr);
    dlg.windowHandle()->close();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.Database().IsOpen());

    window.WaitIdle();
    EXPECT_EQ(window.Label(IDC_LABEL_SOURCE).GetText().rfind("C19002: ", 0), 0u); // texts still come
    dlg.windowHandle()->close();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), IDCANCEL);
}

// A free area smaller than the layout shrinks the window to fit it, the dialog-unit layout
// scaled down as a whole; a free area large enough gives the layout back its own size.
TEST(ScreenFit, WindowShrinksToTheFreeArea)
{
    SuiteInstallation suite(5, 5, kEntries);
    MainWindowDriver window;
    CT7HelperDlg& dlg = window.Dlg();
    const QSize natural = NaturalSize();
    const QFont naturalFont = DialogFont();

    const struct
    {
        const char* name;
        QSize area;
    } cases[] = {
        { "twice the layout", natural * 2 },
        { "1280 x 1024 at scale 2, less a panel", QSize(640, 512 - 24) },
        { "800 x 600", QSize(800, 600) },
        { "a third of the layout", natural / 3 },
        { "the layout again", natural + QSize(100, 100) },
    };
    for (const auto& c : cases) {
        const QRect area(QPoint(0, 24), c.area);
        dlg.FitToScreenArea(area);
        ExpectTemplateLayout(dlg, c.name);
        const QSize frame = dlg.frameGeometry().size() - dlg.geometry().size();
        if (natural.width() + 60 <= area.width() && natural.height() + 100 <= area.height()) {
            EXPECT_EQ(dlg.size(), natural) << c.name;
            EXPECT_EQ(dlg.font().pointSizeF(), naturalFont.pointSizeF()) << c.name;
        } else {
            EXPECT_LE(dlg.width() + frame.width(), area.width()) << c.name;
            EXPECT_LE(dlg.height() + frame.height(), area.height()) << c.name;
            EXPECT_LT(dlg.font().pointSizeF(), naturalFont.pointSizeF()) << c.name;
            // Not smaller than it has to be.
            EXPECT_GT(dlg.width(), area.width() * 3 / 4) << c.name;
        }
    }
}

// Shown on the screen the tests run on, the whole window lies inside its free area.
TEST(ScreenFit, ShownWindowLiesInsideTheScreen)
{
    SuiteInstallation suite(5, 5, kEntries);
    MainWindowDriver window;
    window.Start();
    const QScreen* screen = window.Dlg().screen();
    ASSERT_NE(screen, nullptr);
    const QRect free = screen->availableGeometry();
    EXPECT_TRUE(free.contains(window.Dlg().frameGeometry()))
        << "frame " << window.Dlg().frameGeometry().width() << " x " << window.Dlg().frameGeometry().height() << " on "
        << free.width() << " x " << free.height();
    ExpectTemplateLayout(window.Dlg(), "shown");
}

// The program runs the window modally, which creates it before showing it: it is fitted
// and placed all the same.
TEST(ScreenFit, ModalWindowLiesInsideTheScreen)
{
    SuiteInstallation suite(5, 5, kEntries);
    suite.Remember(suite.MakeSource("src", { "b5.chm" }));
    CT7HelperDlg dlg;
    QRect frame;
    QRect free;
    const ModalAnswerer answer([&](QDialog& shown) {
        if (&shown != &dlg) {
            ADD_FAILURE() << "unexpected window " << shown.metaObject()->className();
            shown.reject();
            return;
        }
        free = dlg.screen()->availableGeometry();
        frame = dlg.frameGeometry();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.IsBusy(); }, 10000));
        dlg.OnCancel();
    });
    EXPECT_EQ(dlg.exec(), IDCANCEL);
    EXPECT_TRUE(free.contains(frame)) << "frame " << frame.width() << " x " << frame.height() << " at " << frame.x()
                                      << ", " << frame.y() << " on " << free.width() << " x " << free.height();
}

// A source path longer than the label is shortened in its middle on one line, so both
// its start and its last folder show; the whole text is the label's tooltip.
TEST(ScreenFit, LongSourcePathIsShortenedInTheMiddle)
{
    SuiteInstallation suite(5, 5, kEntries);
    std::string relative = "src";
    for (int i = 0; i < 5; ++i)
        relative += "/a-rather-long-folder-name-" + std::to_string(i);
    relative += "/Documentation-last";
    const std::string source = suite.MakeSource(relative, { "b5.chm" });
    suite.Remember(source);
    MainWindowDriver window;
    window.Start();

    CColorStaticST& label = window.Label(IDC_LABEL_SOURCE);
    const std::string full = "C19002: " + source;
    EXPECT_EQ(label.GetText(), full);
    EXPECT_EQ(label.toolTip().toStdString(), full);
    const QString shown = QString::fromStdString(label.GetShownText());
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("C19002: ")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("Documentation-last")) << shown.toStdString();
    EXPECT_FALSE(shown.contains('\n'));
    EXPECT_LE(QFontMetrics(label.font()).horizontalAdvance(shown), label.contentsRect().width());

    // A short one is shown whole, without a tooltip.
    const std::string shortSource = suite.MakeSource("s", { "b5.chm" });
    window.SetNextFolder(shortSource);
    window.Button(IDC_BROWSE).click();
    EXPECT_EQ(label.GetShownText(), "C19002: " + shortSource);
    EXPECT_TRUE(label.toolTip().isEmpty());
}
