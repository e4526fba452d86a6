#include "ui/controls/CColorStaticST.h"

#include "core/controls/ColorContrast.h"
#include "ui/controls/ControlsAccessibility.h"
#include "ui/controls/FocusFrame.h"
#include "ui/controls/QtColor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

namespace {

COLORREF ButtonFace()
{
    return ToColorRef(QApplication::palette().color(QPalette::Button));
}

COLORREF ButtonText()
{
    return ToColorRef(QApplication::palette().color(QPalette::ButtonText));
}

} // namespace

CColorStaticST::CColorStaticST(QWidget* parent)
    : QLabel(parent)
    , m_crText(ButtonText())
    , m_crBack(ButtonFace())
{
    // Texts come from the database: never let them be read as markup.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setAutoFillBackground(true);
    ApplyColors();
    InstallControlsAccessibility();
}

CColorStaticST::~CColorStaticST() = default;

void CColorStaticST::SetColors(COLORREF back, COLORREF text)
{
    m_crBack = back == kSystemColor ? ButtonFace() : back;
    // The desktop's text colour goes with its button face; on a colour of ours it may not.
    m_crText = text == kSystemColor ? ReadableTextOn(m_crBack, ButtonText()) : text;
    ApplyColors();
}

void CColorStaticST::SetBackgroundColor(COLORREF back)
{
    m_crBack = back == kSystemColor ? ButtonFace() : back;
    // Light text of a dark desktop must not stay on a yellow message.
    m_crText = ReadableTextOn(m_crBack, m_crText);
    ApplyColors();
}

void CColorStaticST::ShowPlain(const std::string& text)
{
    // Black, unless the desktop's button face is too dark for it.
    const COLORREF face = ButtonFace();
    SetColors(face, ReadableTextOn(face, kColorBlack));
    SetText(text);
}

void CColorStaticST::ShowOnRed(const std::string& text)
{
    SetColors(kColorRed, kColorWhite);
    SetText(text);
}

void CColorStaticST::ShowOnGreen(const std::string& text)
{
    SetColors(kColorGreen, kColorBlack);
    SetText(text);
}

void CColorStaticST::ShowOnYellow(const std::string& text)
{
    SetColors(kColorYellow, kColorBlack);
    SetText(text);
}

void CColorStaticST::SetText(const std::string& text)
{
    setText(QString::fromStdString(text));
    UpdateToolTip();
}

std::string CColorStaticST::GetText() const
{
    return text().toStdString();
}

void CColorStaticST::resizeEvent(QResizeEvent* event)
{
    update();
    QLabel::resizeEvent(event);
    UpdateToolTip();
}

void CColorStaticST::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        UpdateToolTip();
}

void CColorStaticST::SetElidedInMiddle(bool on)
{
    m_bElidedInMiddle = on;
    setWordWrap(!on);
    UpdateToolTip();
    update();
}

QString CColorStaticST::ShownText() const
{
    if (!m_bElidedInMiddle)
        return text();
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

std::string CColorStaticST::GetShownText() const
{
    return ShownText().toStdString();
}

void CColorStaticST::UpdateToolTip()
{
    if (!m_bElidedInMiddle)
        return;
    const QString tip = ShownText() == text() ? QString() : text();
    if (toolTip() != tip)
        setToolTip(tip);
}

void CColorStaticST::paintEvent(QPaintEvent* event)
{
    if (!m_bElidedInMiddle) {
        QLabel::paintEvent(event);
    } else {
        // The background is already filled; the frame and one line of text remain.
        QPainter painter(this);
        drawFrame(&painter);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(contentsRect(), static_cast<int>(alignment()), ShownText());
        // A text set directly, not through the schemes, gets its tooltip here.
        UpdateToolTip();
    }
    DrawFocusFrame(*this);
}

void CColorStaticST::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QLabel::mousePressEvent(event);
}

void CColorStaticST::SetKeyboardClickable(bool clickable)
{
    // Tab only: a click acts at once and leaves no focus frame behind.
    setFocusPolicy(clickable ? Qt::TabFocus : Qt::NoFocus);
}

void CColorStaticST::keyPressEvent(QKeyEvent* event)
{
    if (IsClickKey(*this, *event)) {
        emit clicked();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void CColorStaticST::ApplyColors()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(m_crBack));
    pal.setColor(QPalette::WindowText, ToQColor(m_crText));
    setPalette(pal);
    update();
}
