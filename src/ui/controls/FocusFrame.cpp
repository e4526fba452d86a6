#include "ui/controls/FocusFrame.h"

#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

bool IsClickKey(const QWidget& widget, const QKeyEvent& event)
{
    if ((widget.focusPolicy() & Qt::TabFocus) == 0)
        return false;
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const int key = event.key();
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

void DrawFocusFrame(QWidget& widget)
{
    if (!widget.hasFocus())
        return;
    const auto* frame = qobject_cast<const QFrame*>(&widget);
    const int inset = (frame ? frame->frameWidth() : 0) + 1;
    QStyleOptionFocusRect option;
    option.initFrom(&widget);
    // Only Tab brings the focus here, so the frame shows whatever the style's rule.
    option.state |= QStyle::State_KeyboardFocusChange;
    option.rect = widget.rect().adjusted(inset, inset, -inset, -inset);
    // The label's own colours: the frame stays visible on red, green and yellow alike.
    option.backgroundColor = widget.palette().color(widget.backgroundRole());
    QPainter painter(&widget);
    widget.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, &widget);
}
