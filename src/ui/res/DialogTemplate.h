#pragma once

// Dialog templates are laid out in dialog units, as on Windows: one horizontal unit is a
// quarter of the dialog font's average letter width, one vertical unit an eighth of its
// height. Converting through the real font keeps each window's proportions.

#include <QFont>
#include <QRect>
#include <QSize>

// The dialog font: the desktop's sans-serif at 8 points (Windows: "MS Sans Serif" 8).
QFont DialogFont();

class DialogUnits final
{
public:
    explicit DialogUnits(const QFont& font);

    int X(int units) const;
    int Y(int units) const;
    QRect Rect(int x, int y, int width, int height) const;
    QSize Size(int width, int height) const;

    double BaseWidth() const { return m_baseWidth; }
    double BaseHeight() const { return m_baseHeight; }

private:
    double m_baseWidth;
    double m_baseHeight;
};
