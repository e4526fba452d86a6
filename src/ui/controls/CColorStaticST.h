#pragma once

// A static text with its own text and background colours. The status line, the header
// labels and the message areas use its four schemes (plain, white on red, black on
// green, black on yellow) to say whether a side is working, good or empty. A background
// always comes with a text colour that reads on it, on a light desktop as on a dark one.

#include "core/controls/ColorRef.h"

#include <QLabel>

#include <string>

class CColorStaticST : public QLabel
{
    Q_OBJECT

public:
    explicit CColorStaticST(QWidget* parent = nullptr);
    ~CColorStaticST() override;

    // kSystemColor (-1) stands for the desktop's button face and button text colours;
    // the desktop's text colour gives way to black or white where it would not read.
    void SetColors(COLORREF back, COLORREF text);
    // Keeps the text colour where it reads on back, else takes black or white.
    void SetBackgroundColor(COLORREF back);

    void ShowPlain(const std::string& text);
    void ShowOnRed(const std::string& text);
    void ShowOnGreen(const std::string& text);
    void ShowOnYellow(const std::string& text);

    // A label that acts on a click takes the focus with Tab, shows it, and answers Space
    // and Return as a click.
    void SetKeyboardClickable(bool clickable);

    COLORREF GetTextColor() const { return m_crText; }
    COLORREF GetBackColor() const { return m_crBack; }
    std::string GetText() const;

    // One line, a text too long for it shortened in the middle (a path keeps its start and
    // its last folder), with the whole text as the tooltip.
    void SetElidedInMiddle(bool on);
    std::string GetShownText() const;

signals:
    // The control notifies clicks, as a static with SS_NOTIFY does.
    void clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ApplyColors();
    void SetText(const std::string& text);
    QString ShownText() const;
    void UpdateToolTip();

    COLORREF m_crText;
    COLORREF m_crBack;
    bool m_bElidedInMiddle = false;
};
