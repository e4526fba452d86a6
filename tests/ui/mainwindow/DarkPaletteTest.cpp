// Every control that paints its own background reads on a light and on a dark desktop:
// the window is rendered under each palette and the text of each coloured control is
// measured against its background.

#include "core/controls/ColorContrast.h"
#include "support/MainWindowDriver.h"
#include "support/ModalAnswerer.h"
#include "support/SuiteInstallation.h"
#include "ui/controls/QtColor.h"
#include "ui/mainwindow/CDlgInfo.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <QTest>

#include <map>
#include <sstream>

namespace {

const std::vector<CatalogueEntry> kEntries = { { 5, "Five", "b5" }, { 6, "Six", "b6" }, { 7, "Seven", "b7" } };

// Colours of a dark desktop theme: light text on dark grey, blue selection.
QPalette DarkPalette()
{
    QPalette pal;
    const QColor window(53, 53, 53);
    const QColor base(45, 45, 45);
    const QColor text(238, 238, 236);
    // Active and Inactive get the same colours, so what is measured does not depend on the palette
    // group of the window.
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        pal.setColor(group, QPalette::Window, window);
        pal.setColor(group, QPalette::WindowText, text);
        pal.setColor(group, QPalette::Base, base);
        pal.setColor(group, QPalette::AlternateBase, window);
        pal.setColor(group, QPalette::Text, text);
        pal.setColor(group, QPalette::Button, window);
        pal.setColor(group, QPalette::ButtonText, text);
        pal.setColor(group, QPalette::Light, QColor(80, 80, 80));
        pal.setColor(group, QPalette::Midlight, QColor(66, 66, 66));
        pal.setColor(group, QPalette::Mid, QColor(40, 40, 40));
        pal.setColor(group, QPalette::Dark, QColor(30, 30, 30));
        pal.setColor(group, QPalette::Shadow, QColor(10, 10, 10));
        pal.setColor(group, QPalette::ToolTipBase, base);
        pal.setColor(group, QPalette::ToolTipText, text);
        pal.setColor(group, QPalette::PlaceholderText, QColor(146, 149, 149));
        pal.setColor(group, QPalette::BrightText, Qt::white);
    }
    pal.setColor(QPalette::Active, QPalette::Highlight, QColor(21, 83, 158));
    pal.setColor(QPalette::Active, QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::Inactive, QPalette::Highlight, QColor(21, 83, 158));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::Disabled, QPalette::Window, window);
    // Base takes the window's grey here, 53 instead of 45, so a disabled field does not stand out
    // from its surroundings.
    pal.setColor(QPalette::Disabled, QPalette::Base, window);
    pal.setColor(QPalette::Disabled, QPalette::Button, window);
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(146, 149, 149));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(146, 149, 149));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(146, 149, 149));
    return pal;
}

// The application palette for the length of a test.
class ScopedPalette final
{
public:
    // The initialiser runs before the body, so m_saved holds the palette from before the change.
    explicit ScopedPalette(const QPalette& palette)
        : m_saved(QApplication::palette())
    {
        QApplication::setPalette(palette);
    }
    ~ScopedPalette() { QApplication::setPalette(m_saved); }
    // A copy would put the saved palette back a second time, at the end of its own life.
    ScopedPalette(const ScopedPalette&) = delete;
    ScopedPalette& operator=(const ScopedPalette&) = delete;

private:
    QPalette m_saved;
};

// The contrast of the text drawn in area against its background: the background is the
// colour most of the area shows, the text the pixel that stands out most from it. An area
// without text gives 1.
double TextContrast(const QImage& image, const QRect& area)
{
    // The mask drops the alpha byte, so pixels of one colour count together whatever their alpha.
    // The area must lie inside the image, as pixel() is called for each of its points.
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) & 0xFFFFFFu];
    QRgb back = 0;
    // Starting at -1 lets the first colour win at once. On a tie the strict comparison keeps the
    // earlier one, which in the map's order is the smaller RGB value. An empty area counts nothing
    // and ends with 1.
    int most = -1;
    for (const auto& [rgb, count] : counts) {
        if (count > most) {
            most = count;
            back = rgb;
        }
    }
    // Smoothed letter edges are blends of text and background, so the maximum is taken and not an
    // average. With 200 dark grey pixels, 30 white and 20 blended ones, the dark grey is the
    // background and the white decides the result.
    double best = 1.0;
    for (const auto& [rgb, count] : counts)
        best = std::max(best, ContrastRatio(ToColorRef(QColor::fromRgb(back)), ToColorRef(QColor::fromRgb(rgb))));
    return best;
}

// A widget's text area: inside its frame, clear of the frame's lines.
double WidgetContrast(QWidget& widget)
{
    const QImage image = widget.grab().toImage();
    QRect area = widget.rect();
    if (const auto* frame = qobject_cast<QFrame*>(&widget))
        area = frame->contentsRect();
    // Two more pixels are cut from each side, so an area of 240 by 30 is measured over 236 by 26.
    return TextContrast(image, area.adjusted(2, 2, -2, -2));
}

// The row of the item with this key, inside the tree's viewport.
double ItemContrast(QTreeWidget& tree, int key)
{
    // The iterator also visits nested items, so the key may belong to a child at any depth.
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toInt() == key) {
            const QRect row = tree.visualItemRect(*it);
            // visualItemRect answers in viewport coordinates, so the viewport is grabbed and not
            // the tree. The image begins at the row's corner, which is why its own rect() is
            // measured below and not row.
            const QImage image = tree.viewport()->grab(row).toImage();
            return TextContrast(image, image.rect().adjusted(2, 2, -2, -2));
        }
    }
    ADD_FAILURE() << "no item with key " << key;
    // Zero is not above 1, so Measure reports the missing item too, under the name of the control.
    return 0.0;
}

// The palette is given as a function, so that it is made when the fixture is built, with the
// application and its style in place.
struct Desktop
{
    const char* name;
    QPalette (*palette)();
};

// GoogleTest finds this overload through the namespace of Desktop and prints the name; without it,
// it would print the bytes of the struct.
void PrintTo(const Desktop& desktop, std::ostream* os)
{
    *os << desktop.name;
}

QPalette LightPalette()
{
    return QApplication::style()->standardPalette();
}

// Runs each test once per desktop. The palette is a member, so it is set before the test body
// creates its widgets and put back after they are destroyed.
class ColouredControlsTest : public ::testing::TestWithParam<Desktop>
{
protected:
    // Records one control's contrast; all of them are reported together at the end.
    void Measure(const std::string& what, double ratio)
    {
        // A low ratio is only noted here, so one run lists all weak controls. A test must
        // therefore end with ExpectAllRead, or the notes are lost.
        if (ratio < kReadableContrast)
            m_failures << "  " << what << ": " << ratio << " : 1\n";
        EXPECT_GT(ratio, 1.0) << what << " shows no text";
    }
    void ExpectAllRead() { EXPECT_TRUE(m_failures.str().empty()) << "too little contrast:\n" << m_failures.str(); }

    ScopedPalette m_palette { GetParam().palette() };
    std::ostringstream m_failures;
};

} // namespace

TEST_P(ColouredControlsTest, WindowWithBothSidesFilled)
{
    SuiteInstallation suite(5, 7, kEntries);
    // Entry 6 gets no file on either side; the keys measured below are 500 and 799.
    suite.Remember(suite.MakeSource("src", { "b5.chm", "b7_eng.chm" }));
    suite.Install("b5.chm");
    suite.Install("b7_eng.chm");
    MainWindowDriver window;
    window.Start();
    window.Dlg().activateWindow();
    // A widget has the keyboard focus only in an active window, and the selections below are
    // measured with and without it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.Dlg()));

    Measure("source label, green", WidgetContrast(window.Label(IDC_LABEL_SOURCE)));
    Measure("installed label, green", WidgetContrast(window.Label(IDC_LABEL_INSTALLED)));

    QTreeWidget& installed = window.Tree(IDC_TREE_INSTALLED);
    QTreeWidget& source = window.Tree(IDC_TREE_SOURCE);
    // An item under a closed parent has no visible row, so ItemContrast would have nothing to
    // grab.
    installed.expandAll();
    source.expandAll();
    // Both trees get a selection first; after that only the focus moves, and it decides which
    // selection is drawn as the focused one.
    window.Select(IDC_TREE_INSTALLED, 500);
    window.Select(IDC_TREE_SOURCE, 500);
    Measure("status line, green", WidgetContrast(window.Label(IDC_STATUS)));

    installed.setFocus(Qt::TabFocusReason);
    Measure("installed tree, item", ItemContrast(installed, 799));
    Measure("installed tree, focused selection", ItemContrast(installed, 500));
    // The source tree keeps the desktop's colours, but for the selection it draws while
    // the other tree has the focus.
    Measure("source tree, item", ItemContrast(source, 799));
    Measure("source tree, unfocused selection", ItemContrast(source, 500));
    // This takes the focus from the installed tree, so its row 500, measured above with the focus,
    // is now measured without it.
    source.setFocus(Qt::TabFocusReason);
    Measure("installed tree, unfocused selection", ItemContrast(installed, 500));

    // The logo click comes last because it turns the source label yellow, and the green one had to
    // be measured before.
    window.Dlg().OnClickLogo();
    Measure("source label, yellow", WidgetContrast(window.Label(IDC_LABEL_SOURCE)));
    ExpectAllRead();
}

TEST_P(ColouredControlsTest, WindowWithNothingFound)
{
    SuiteInstallation suite(5, 7, kEntries);
    MainWindowDriver window;
    // Nothing is installed and no source is remembered here; the offer is declined so that the red
    // labels remain to be measured.
    window.Start(MainWindowDriver::Offer::Decline);
    Measure("installed label, red", WidgetContrast(window.Label(IDC_LABEL_INSTALLED)));
    Measure("source label, red", WidgetContrast(window.Label(IDC_LABEL_SOURCE)));
    ExpectAllRead();
}

// The download offer's message on its yellow background, as the window asks.
TEST_P(ColouredControlsTest, OfferMessage)
{
    InfoRequest request;
    request.strMessage = "\nNo help files were found.\n\nDownload them?";
    request.strOkText = "Yes";
    request.strCancelText = "No";
    request.crBack = kColorYellow;
    // The message can only be measured while DoModal runs, so the callback stores the ratio here.
    // If the callback were not called, the 0 would make Measure fail.
    double ratio = 0.0;
    const ModalAnswerer answer([&ratio](QDialog& dialog) {
        auto& offer = static_cast<CDlgInfo&>(dialog);
        ratio = WidgetContrast(offer.Message());
        // The click comes after the measurement because it ends the dialog.
        ModalAnswerer::Click(dialog, QString::number(IDOK));
    });
    CDlgInfo dlg;
    // The request is passed by address, so it is declared before the dialog and outlives it.
    dlg.SetRequest(&request);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    Measure("offer message, yellow", ratio);
    ExpectAllRead();
}

// Each scheme of the coloured label, the plain one too, and a background set alone.
TEST_P(ColouredControlsTest, LabelSchemes)
{
    const struct
    {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*show)(CColorStaticST&);
    } cases[] = {
        { "plain", [](CColorStaticST& l) { l.ShowPlain("Plain text"); } },
        { "red", [](CColorStaticST& l) { l.ShowOnRed("Red text"); } },
        { "green", [](CColorStaticST& l) { l.ShowOnGreen("Green text"); } },
        { "yellow", [](CColorStaticST& l) { l.ShowOnYellow("Yellow text"); } },
        { "system colours",
            [](CColorStaticST& l) {
                l.setText("System colours");
                l.SetColors(kSystemColor, kSystemColor);
            } },
        { "yellow background alone",
            [](CColorStaticST& l) {
                l.setText("Yellow background");
                l.SetBackgroundColor(kColorYellow);
            } },
        { "green background after red",
            [](CColorStaticST& l) {
                // The label has been through the red scheme when its background changes, so the
                // text colour it ends with has to read on green.
                l.ShowOnRed("Green after red");
                l.SetBackgroundColor(kColorGreen);
            } },
    };
    for (const auto& c : cases) {
        CColorStaticST label;
        // The label is in no layout that would size it, so it gets room for one line of text here.
        label.resize(240, 30);
        c.show(label);
        const double ratio = WidgetContrast(label);
        Measure(c.name, ratio);
        // The colours the label reports are held to the same limit as its pixels, since a good
        // rendering alone would not show that the getters agree.
        EXPECT_GE(ContrastRatio(label.GetBackColor(), label.GetTextColor()), kReadableContrast) << c.name;
    }
    ExpectAllRead();
}

// The last argument puts the desktop's name into the test name, as in
// Desktops/ColouredControlsTest.OfferMessage/dark. The names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Desktops, ColouredControlsTest,
    ::testing::Values(Desktop { "light", &LightPalette }, Desktop { "dark", &DarkPalette }),
    [](const ::testing::TestParamInfo<Desktop>& info) { return std::string(info.param.name); });
