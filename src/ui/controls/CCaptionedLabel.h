#pragma once

// A plain label whose caption (its accessible name) and text together make the name a
// screen reader speaks, as "Time left: 2 min": a figure that is only a number says
// nothing on its own.

#include <QLabel>

class CCaptionedLabel final : public QLabel
{
    Q_OBJECT

public:
    explicit CCaptionedLabel(QWidget* parent = nullptr);
    ~CCaptionedLabel() override;
};
