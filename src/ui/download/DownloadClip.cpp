/*
 * Draws the frames of the animation with QPainter and keeps them for the life of the program.
 * DownloadClipFrames calls DrawFrame once per index; DrawFrame turns the index into a time t from
 * 0 to 1, and the globe's turn and the sheet's place, angle and size all follow from t. The order
 * of painting gives the depth: globe, folder back, trail, sheet, folder front.
 */
#include "ui/download/DownloadClip.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Everything stays within rows 6 to 54: the animation area of the dialog is a little
// lower than the clip and cuts its top and bottom rows.
constexpr QPointF kGlobeCentre(38.0, 30.0);
constexpr double kGlobeRadius = 21.0;
constexpr QRectF kFolder(206.0, 14.0, 50.0, 34.0);

void DrawGlobe(QPainter& painter, double phase)
{
    // The light's centre lies 7 pixels left of and above the globe's centre, which makes the disc
    // look like a ball lit from the upper left.
    QRadialGradient sea(kGlobeCentre - QPointF(7, 7), kGlobeRadius * 1.4);
    sea.setColorAt(0.0, QColor(140, 200, 255));
    sea.setColorAt(1.0, QColor(20, 70, 170));
    painter.setPen(QPen(QColor(10, 40, 110), 1.2));
    painter.setBrush(sea);
    painter.drawEllipse(kGlobeCentre, kGlobeRadius, kGlobeRadius);

    painter.save();
    QPainterPath disc;
    disc.addEllipse(kGlobeCentre, kGlobeRadius, kGlobeRadius);
    painter.setClipPath(disc);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(200, 230, 255, 170), 1.0));
    // Meridians turn with the phase: their half-widths are the cosines of their longitudes.
    for (int m = 0; m < 6; ++m) {
        // Meridians stand 30 degrees apart, and a phase from 0 to 1 turns them by 60 degrees, two
        // whole steps. The last frame therefore shows the same set of lines as the first, and the
        // globe does not jump when the clip repeats.
        const double longitude = phase * 2.0 * kPi / 6.0 + m * kPi / 6.0;
        const double halfWidth = std::abs(std::cos(longitude)) * kGlobeRadius;
        painter.drawEllipse(kGlobeCentre, halfWidth, kGlobeRadius);
    }
    for (const double latitude : { -0.5, 0.0, 0.5 }) {
        const double y = kGlobeCentre.y() + latitude * kGlobeRadius;
        // Half the chord at that height, so the line ends on the rim: for latitude 0.5 it is
        // sqrt(0.75) * 21, about 18.2 pixels.
        const double half = std::sqrt(1.0 - latitude * latitude) * kGlobeRadius;
        painter.drawLine(QPointF(kGlobeCentre.x() - half, y), QPointF(kGlobeCentre.x() + half, y));
    }
    painter.restore();
}

// Called twice per frame, with the sheet drawn in between: the back wall first, the flap last, so
// that the sheet seems to slide into the folder.
void DrawFolder(QPainter& painter, bool front)
{
    const QRectF& f = kFolder;
    if (!front) {
        // Back wall with its tab.
        QPainterPath back;
        back.moveTo(f.left(), f.top() + 4);
        back.lineTo(f.left() + 4, f.top());
        back.lineTo(f.left() + 18, f.top());
        back.lineTo(f.left() + 22, f.top() + 4);
        back.lineTo(f.right(), f.top() + 4);
        back.lineTo(f.right(), f.bottom());
        back.lineTo(f.left(), f.bottom());
        back.closeSubpath();
        painter.setPen(QPen(QColor(150, 105, 0), 1.2));
        painter.setBrush(QColor(230, 175, 40));
        painter.drawPath(back);
        return;
    }
    QPainterPath flap;
    flap.moveTo(f.left(), f.bottom());
    flap.lineTo(f.left() + 5, f.top() + 12);
    flap.lineTo(f.right() + 3, f.top() + 12);
    flap.lineTo(f.right(), f.bottom());
    flap.closeSubpath();
    QLinearGradient light(f.topLeft(), f.bottomLeft());
    light.setColorAt(0.0, QColor(255, 226, 120));
    light.setColorAt(1.0, QColor(245, 190, 50));
    painter.setPen(QPen(QColor(150, 105, 0), 1.2));
    painter.setBrush(light);
    painter.drawPath(flap);
}

void DrawSheet(QPainter& painter, QPointF centre, double angle, double scale)
{
    painter.save();
    // The sheet below is drawn around the origin, so it turns and shrinks about its own centre,
    // and only then is moved into place.
    painter.translate(centre);
    painter.rotate(angle);
    painter.scale(scale, scale);
    const QRectF sheet(-7, -9, 14, 18);
    painter.setPen(QPen(QColor(90, 90, 90), 1.0));
    painter.setBrush(Qt::white);
    painter.drawRect(sheet);
    painter.setPen(QPen(QColor(70, 110, 190), 1.0));
    for (int line = 0; line < 4; ++line)
        painter.drawLine(QPointF(-4, -5 + line * 3.5), QPointF(line == 3 ? 1 : 4, -5 + line * 3.5));
    painter.restore();
}

// A sine arch from the globe's right edge to the folder's middle, ending 4 pixels lower than it
// began. With the constants above, t = 0 gives (63, 30), t = 0.5 gives (147, 18) and t = 1 gives
// (231, 34).
QPointF SheetPosition(double t)
{
    const double startX = kGlobeCentre.x() + kGlobeRadius + 4;
    const double endX = kFolder.center().x();
    const double x = startX + (endX - startX) * t;
    const double y = 30.0 - std::sin(kPi * t) * 14.0 + t * 4.0;
    return QPointF(x, y);
}

QImage DrawFrame(int index)
{
    QImage frame(kClipWidth, kClipHeight, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so they must be cleared before painting.
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);

    // Divided by the count less one, so that the last frame reaches exactly 1: with 31 frames,
    // index 15 gives 0.5 and index 30 gives 1.
    const double t = static_cast<double>(index) / (kClipFrameCount - 1);
    DrawGlobe(painter, t);
    DrawFolder(painter, false);

    // A dotted trail behind the sheet.
    painter.setPen(Qt::NoPen);
    for (int dot = 1; dot <= 6; ++dot) {
        // Each dot is where the sheet was 0.045 earlier, fainter with distance. Early frames have
        // fewer: at t = 0.1 dots 1 and 2 are drawn, and the third would fall before the start.
        const double back = t - dot * 0.045;
        if (back < 0.0)
            break;
        painter.setBrush(QColor(70, 110, 190, 200 - dot * 30));
        painter.drawEllipse(SheetPosition(back), 1.6, 1.6);
    }
    // The sheet shrinks a little as it drops into the folder at the end.
    const double scale = t < 0.85 ? 1.0 : 1.0 - (t - 0.85) * 2.0;
    DrawSheet(painter, SheetPosition(t), -20.0 + 40.0 * t, scale);
    DrawFolder(painter, true);
    return frame;
}

} // namespace

const std::vector<QImage>& DownloadClipFrames()
{
    // Filled on the first call; C++ guarantees that this happens once even if several threads call
    // together. The returned reference stays valid until the program exits.
    static const std::vector<QImage> frames = [] {
        std::vector<QImage> all;
        all.reserve(kClipFrameCount);
        for (int i = 0; i < kClipFrameCount; ++i)
            all.push_back(DrawFrame(i));
        return all;
    }();
    return frames;
}
