#pragma once

// Conversions between the core's COLORREF values and Qt colours.

#include "core/controls/ColorRef.h"

#include <QColor>

inline QColor ToQColor(COLORREF c)
{
    return QColor(static_cast<int>(RedOf(c)), static_cast<int>(GreenOf(c)), static_cast<int>(BlueOf(c)));
}

inline COLORREF ToColorRef(const QColor& c)
{
    return MakeColorRef(
        static_cast<unsigned>(c.red()), static_cast<unsigned>(c.green()), static_cast<unsigned>(c.blue()));
}
