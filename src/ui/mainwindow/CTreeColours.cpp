/*
 * Computes a set of selection and text colours, either from the desktop palette or from a fixed
 * background, and writes it into the tree's palette. The object watches its tree as an event
 * filter, so a change of focus or of the application palette runs Apply again. SetBackground
 * switches the source of the colours for every later Apply.
 */
#include "ui/mainwindow/CTreeColours.h"

#include "core/controls/ColorContrast.h"
#include "ui/controls/QtColor.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QTreeWidget>

namespace {

struct Scheme
{
    QColor base;
    QColor text;
    QColor highlight;
    QColor highlightedText;
    QColor quietHighlight; // the selection of a tree without the focus
    QColor quietText;
};

// Averages each channel with integer division: (0, 0, 128) and (255, 255, 255) give (127, 127,
// 191).
QColor Mix(const QColor& a, const QColor& b)
{
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

QColor ReadableOn(const QColor& back, const QColor& preferred)
{
    return ToQColor(ReadableTextOn(ToColorRef(back), ToColorRef(preferred)));
}

Scheme DesktopScheme()
{
    // Read from the application, not from the tree, whose own palette Apply has already
    // overwritten.
    const QPalette desktop = QApplication::palette();
    Scheme s;
    s.base = desktop.color(QPalette::Active, QPalette::Base);
    s.text = desktop.color(QPalette::Active, QPalette::Text);
    s.highlight = desktop.color(QPalette::Active, QPalette::Highlight);
    s.highlightedText = desktop.color(QPalette::Active, QPalette::HighlightedText);
    // A theme with its own inactive selection colour keeps it; many have none.
    const QColor inactive = desktop.color(QPalette::Inactive, QPalette::Highlight);
    // An inactive colour equal to the highlight would look focused, and one equal to the base
    // would be invisible; both are replaced by the halfway mix.
    s.quietHighlight = inactive != s.highlight && inactive != s.base ? inactive : Mix(s.highlight, s.base);
    s.quietText = ReadableOn(s.quietHighlight, s.text);
    return s;
}

// Our own background: the classic dark blue selection, grey without the focus.
Scheme OwnScheme(COLORREF back)
{
    Scheme s;
    s.base = ToQColor(back);
    s.text = ReadableOn(s.base, Qt::black);
    s.highlight = QColor(0, 0, 128);
    s.highlightedText = Qt::white;
    s.quietHighlight = QColor(192, 192, 192);
    s.quietText = Qt::black;
    return s;
}

} // namespace

CTreeColours::CTreeColours(QTreeWidget& tree)
    : m_tree(tree)
{
    m_tree.installEventFilter(this);
    Apply();
}

void CTreeColours::SetBackground(COLORREF back)
{
    m_crBack = back;
    Apply();
}

bool CTreeColours::eventFilter(QObject* watched, QEvent* event)
{
    // PaletteChange must stay out of this list: setPalette in Apply sends it to the tree, and
    // handling it would call Apply again from within itself.
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::ApplicationPaletteChange:
        Apply();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void CTreeColours::Apply()
{
    // Being optional, m_crBack tells a black background, value 0, from none set.
    const Scheme s = m_crBack ? OwnScheme(*m_crBack) : DesktopScheme();
    const bool focused = m_tree.hasFocus();
    // Starting from the tree's present palette keeps the disabled group and the roles not set
    // below.
    QPalette pal = m_tree.palette();
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        // Without the focus, or in a window in the background, the selection is quiet.
        const bool strong = focused && group == QPalette::Active;
        pal.setColor(group, QPalette::Base, s.base);
        pal.setColor(group, QPalette::Text, s.text);
        pal.setColor(group, QPalette::WindowText, s.text);
        pal.setColor(group, QPalette::Highlight, strong ? s.highlight : s.quietHighlight);
        pal.setColor(group, QPalette::HighlightedText, strong ? s.highlightedText : s.quietText);
    }
    m_tree.setPalette(pal);
}
