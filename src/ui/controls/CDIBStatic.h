#pragma once

// A picture area that shows a BMP file: at its own size and centred when it is smaller
// than the area, else fitted to the area's width or height with its proportions kept.
// The file is held as the bitmap class reads it; Qt's BMP reader decodes the pixels.
// An empty or undecodable picture shows as a light grey area inside the frame. The area
// notifies left clicks, as the header logos need.

#include "core/controls/CDib.h"

#include <QFrame>
#include <QImage>

#include <iosfwd>
#include <string>

class CDIBStatic : public QFrame
{
    Q_OBJECT

public:
    explicit CDIBStatic(QWidget* parent = nullptr);
    ~CDIBStatic() override;

    // False, with the old picture kept, when the file cannot be opened; otherwise Load.
    // The name is matched ignoring case, as every file name of the data folder is.
    bool LoadFile(const std::string& path);
    // Reads the picture from the stream; false, with the area cleared, when it is not a bitmap.
    bool Load(std::istream& file);
    // Paints at once: the picture when one is loaded, else the grey area.
    void Refresh();
    void Refresh(bool bShow);
    // The inner area (the client area less 1 pixel on each side) in light grey.
    void ClearArea();
    // A true-colour display has nothing to realise: the palette stays data. True only
    // when nothing is loaded, as no entry ever changes.
    bool RealizeDibPalette(bool bBackground);

    // A picture that acts on a click takes the focus with Tab, shows it, and answers
    // Space and Return as a click.
    void SetKeyboardClickable(bool clickable);

    const CDib& GetDib() const { return m_dib; }
    // The decoded picture; null when nothing is loaded or the pixels could not be decoded.
    const QImage& GetImage() const { return m_image; }
    // Copies src of the picture (top-down image coordinates) to dest: unscaled when both
    // have the same size, else stretched by dropping or repeating pixels, never blended.
    // Returns the number of rows drawn, 0 when there is nothing to draw.
    int Draw(QPainter& dc, const QRect& dest, const QRect& src) const;
    // Inner area of the control, in widget coordinates.
    QRect InnerArea() const;

    // The image a BMP decoder makes of the bitmap's bytes, in 32-bit RGB (any alpha is
    // dropped, as a plain copy of the bitmap does); null when it cannot be decoded.
    static QImage DecodeDib(const CDib& dib);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void PaintNow(bool bShow, const QRect& area);
    void PaintArea(QPainter& painter, bool bShow) const;

    CDib m_dib;
    QImage m_image;
    // What the next paint shows; Refresh(false) paints the grey area once.
    bool m_bPaintShow = true;
};
