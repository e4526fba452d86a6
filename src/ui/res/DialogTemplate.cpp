/*
 * Scales dialog units to pixels by the measured size of a font, rounding to the nearest pixel.
 */
#include "ui/res/DialogTemplate.h"

#include <QFontMetricsF>

#include <cmath>

QFont DialogFont()
{
    QFont font(QStringLiteral("Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetricsF metrics(font);
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Kept as a fraction, so that the rounding happens only once, in X.
    m_baseWidth = metrics.horizontalAdvance(letters) / letters.size();
    m_baseHeight = metrics.height();
}

int DialogUnits::X(int units) const
{
    return static_cast<int>(std::lround(units * m_baseWidth / 4.0));
}

int DialogUnits::Y(int units) const
{
    return static_cast<int>(std::lround(units * m_baseHeight / 8.0));
}

QRect DialogUnits::Rect(int x, int y, int width, int height) const
{
    // Convert the edges, not the sizes, so that neighbouring controls stay flush.
    const int left = X(x);
    const int top = Y(y);
    // With a base width of 6, x 1 and width 1 run from pixel 2 to 3; converting the width alone
    // would give 2 and overlap a neighbour at x 2.
    return QRect(left, top, X(x + width) - left, Y(y + height) - top);
}

QSize DialogUnits::Size(int width, int height) const
{
    return QSize(X(width), Y(height));
}
