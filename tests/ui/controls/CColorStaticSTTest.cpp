/*
 * Checks the colours, text, painting and click signal of a coloured label. The tests set a scheme
 * or single colours, then read the result back through the getters, which answer with real palette
 * colours even where the system marker was set. One test samples painted pixels and another sends
 * a mouse event. The palette and the widgets need a QApplication that exists before the tests run.
 */
#include "ui/controls/CColorStaticST.h"

#include "ui/controls/QtColor.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>

#include <gtest/gtest.h>

namespace {

COLORREF ButtonFace()
{
    return ToColorRef(QApplication::palette().color(QPalette::Button));
}

COLORREF ButtonText()
{
    return ToColorRef(QApplication::palette().color(QPalette::ButtonText));
}

QColor PixelAt(QWidget& widget, QPoint point)
{
    // grab() paints the widget into a pixmap at once, so this needs neither a visible window nor a
    // running event loop.
    return widget.grab().toImage().pixelColor(point);
}

} // namespace

TEST(CColorStaticST, SchemesSetBothColoursAndTheText)
{
    const struct
    {
        void (CColorStaticST::*show)(const std::string&);
        // A COLORREF holds blue, green and red from the high byte down: 0x000000CC is a red of
        // 204, and 0x0000FFFF is green 255 plus red 255, which is yellow.
        COLORREF back;
        COLORREF text;
    } cases[] = {
        { &CColorStaticST::ShowOnRed, 0x000000CC, 0x00FFFFFF },
        { &CColorStaticST::ShowOnGreen, 0x0000FF00, 0x00000000 },
        { &CColorStaticST::ShowOnYellow, 0x0000FFFF, 0x00000000 },
        { &CColorStaticST::ShowPlain, ButtonFace(), 0x00000000 },
    };
    CColorStaticST label;
    for (const auto& c : cases) {
        (label.*c.show)("a <b>text</b> & more");
        EXPECT_EQ(label.GetBackColor(), c.back);
        EXPECT_EQ(label.GetTextColor(), c.text);
        EXPECT_EQ(label.GetText(), "a <b>text</b> & more"); // shown as it is, never as markup
    }
}

TEST(CColorStaticST, MinusOneMeansTheSystemColours)
{
    CColorStaticST label;
    EXPECT_EQ(label.GetBackColor(), ButtonFace());
    EXPECT_EQ(label.GetTextColor(), ButtonText());
    label.ShowOnRed("x");
    label.SetColors(kSystemColor, kSystemColor);
    EXPECT_EQ(label.GetBackColor(), ButtonFace());
    EXPECT_EQ(label.GetTextColor(), ButtonText());
}

TEST(CColorStaticST, PlainAfterRedIsBlackNotTheSystemTextColour)
{
    CColorStaticST label;
    label.ShowOnRed("x");
    label.ShowPlain("y");
    EXPECT_EQ(label.GetTextColor(), kColorBlack);
}

// A background set alone keeps the text colour where it reads on it, and takes black or
// white where it does not.
TEST(CColorStaticST, BackgroundAloneKeepsTheTextColourThatReads)
{
    const struct
    {
        COLORREF back;
        COLORREF text;
    } cases[] = {
        { MakeColorRef(0, 0, 128), kColorWhite }, { kColorRed, kColorWhite },
        { kColorYellow, kColorBlack }, // white on yellow would not read
    };
    for (const auto& c : cases) {
        CColorStaticST label;
        // Gives every case white text to start from: it is kept on dark blue and red, and gives
        // way to black on yellow.
        label.ShowOnRed("x");
        label.SetBackgroundColor(c.back);
        EXPECT_EQ(label.GetBackColor(), c.back);
        EXPECT_EQ(label.GetTextColor(), c.text) << std::hex << c.back;
    }
    CColorStaticST label;
    label.SetBackgroundColor(kSystemColor);
    EXPECT_EQ(label.GetBackColor(), ButtonFace());
}

TEST(CColorStaticST, PaintsTheWholeAreaInTheBackgroundColourAfterResize)
{
    CColorStaticST label;
    label.resize(60, 20);
    // The empty text leaves no glyphs on the sampled pixels. (199, 49) is the last pixel of the
    // new size and lies outside the first 60 x 20, so the grown part must be painted too.
    label.ShowOnGreen("");
    label.resize(200, 50);
    EXPECT_EQ(PixelAt(label, QPoint(199, 49)), QColor(0, 255, 0));
    EXPECT_EQ(PixelAt(label, QPoint(0, 0)), QColor(0, 255, 0));
    label.ShowOnRed("");
    EXPECT_EQ(PixelAt(label, QPoint(100, 25)), ToQColor(kColorRed));
}

TEST(CColorStaticST, ClickIsNotified)
{
    CColorStaticST label;
    int clicks = 0;
    QObject::connect(&label, &CColorStaticST::clicked, [&] { ++clicks; });
    label.resize(50, 20);
    // sendEvent delivers before it returns and takes no ownership, so the event can live on the
    // stack. No release follows: the press alone must give the signal.
    QMouseEvent press(
        QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&label, &press);
    EXPECT_EQ(clicks, 1);
}
