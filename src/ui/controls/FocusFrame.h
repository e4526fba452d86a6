#pragma once

// The keyboard side of the controls that act on a click: which keys count as a click, and
// the dotted frame that shows where the focus is.

class QKeyEvent;
class QWidget;

// Space, Return or Enter without Ctrl, Alt or Meta, on a control that takes the focus.
bool IsClickKey(const QWidget& widget, const QKeyEvent& event);
// Draws the style's focus frame just inside the control's frame while it has the focus.
void DrawFocusFrame(QWidget& widget);
