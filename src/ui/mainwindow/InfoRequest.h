#pragma once

// What the message dialog shows: the message, its background colour and the captions of
// its two buttons. The caller owns it and keeps it alive while the dialog runs.

#include "core/controls/ColorRef.h"

#include <string>

struct InfoRequest
{
    std::string strMessage;
    std::string strOkText;
    COLORREF crBack = kSystemColor;
    std::string strCancelText;
};
