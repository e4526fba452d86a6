#include "ui/controls/CColorStaticST.h"

#include "ui/controls/ControlsAccessibility.h"
#include "ui/controls/FocusFrame.h"
#include "ui/controls/QtColor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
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
    m_crText = text == kSystemColor ? ButtonText() : text;
    ApplyColors();
}

void CColorStaticST::SetBackgroundColor(COLORREF back)
{
    m_crBack = back == kSystemColor ? ButtonFace() : back;
    ApplyColors();
}

void CColorStaticST::ShowPlain(const std::string& text)
{
    SetColors(ButtonFace(), kColorBlack);
    setText(QString::fromStdString(text));
}

void CColorStaticST::ShowOnRed(const std::string& text)
{
    SetColors(kColorRed, kColorWhite);
    setText(QString::fromStdString(text));
}

void CColorStaticST::ShowOnGreen(const std::string& text)
{
    SetColors(kColorGreen, kColorBlack);
    setText(QString::fromStdString(text));
}

void CColorStaticST::ShowOnYellow(const std::string& text)
{
    SetColors(kColorYellow, kColorBlack);
    setText(QString::fromStdString(text));
}

std::string CColorStaticST::GetText() const
{
    return text().toStdString();
}

void CColorStaticST::resizeEvent(QResizeEvent* event)
{
    update();
    QLabel::resizeEvent(event);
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

void CColorStaticST::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    DrawFocusFrame(*this);
}

void CColorStaticST::ApplyColors()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(m_crBack));
    pal.setColor(QPalette::WindowText, ToQColor(m_crText));
    setPalette(pal);
    update();
}
