// Draws the two header logos of the demo installation and writes them as Windows
// bitmaps, as the suite ships them: the company logo (MV.BMP) as an 8-bit palette image,
// the product logo (TRVTLOGO0.bmp) in 24 bits.
//   t7_make_logos <output folder>

#include <QColor>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const QColor kNavy(0x14, 0x2f, 0x5c);
const QColor kAmber(0xf2, 0xa9, 0x00);
const QColor kSlate(0x5a, 0x67, 0x78);

// Writes the low byte first, as the bitmap format stores numbers. The array must already reach
// beyond at + 1.
void Put16(QByteArray& b, int at, quint32 v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// Low byte first over four bytes: 2835, which is 0x0B13, becomes 13 0B 00 00.
void Put32(QByteArray& b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// File header and 40-byte information header of a bottom-up bitmap.
QByteArray Headers(int width, int height, int bitCount, int colours, int stride)
{
    // The pixels start after the 14-byte file header, the 40-byte information header and four
    // bytes per palette colour: 54 without a palette, 1078 with 256 colours.
    const int offset = 14 + 40 + 4 * colours;
    // Fields not written below stay zero, among them the compression field, where zero means
    // uncompressed pixels.
    QByteArray b(offset, '\0');
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<quint32>(offset + stride * height));
    Put32(b, 10, static_cast<quint32>(offset));
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<quint32>(width));
    // A positive height declares the bottom row to be the first one stored, so both writers must
    // walk the image upwards.
    Put32(b, 22, static_cast<quint32>(height));
    Put16(b, 26, 1);
    Put16(b, 28, static_cast<quint32>(bitCount));
    Put32(b, 34, static_cast<quint32>(stride * height));
    Put32(b, 38, 2835); // 72 dpi
    Put32(b, 42, 2835);
    Put32(b, 46, static_cast<quint32>(colours));
    return b;
}

// A partial write counts as a failure, just like a file that cannot be opened.
bool Save(const QByteArray& bytes, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "t7_make_logos: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool Write24(const QImage& image, const QString& path)
{
    // Bitmap rows are padded to a multiple of four bytes: 370 pixels take 1110 bytes, so the
    // stride is 1112 and the last two bytes stay zero.
    const int stride = (image.width() * 3 + 3) / 4 * 4;
    QByteArray bytes = Headers(image.width(), image.height(), 24, 0, stride);
    for (int y = image.height() - 1; y >= 0; --y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // The format stores blue first, then green, then red.
            row[3 * x] = static_cast<char>(qBlue(p));
            row[3 * x + 1] = static_cast<char>(qGreen(p));
            row[3 * x + 2] = static_cast<char>(qRed(p));
        }
        bytes += row;
    }
    return Save(bytes, path);
}

// Every pixel takes the nearest colour of the palette.
bool Write8(const QImage& image, const std::vector<QRgb>& palette, const QString& path)
{
    const int stride = (image.width() + 3) / 4 * 4;
    // A pixel is stored as a one-byte index, so the palette may hold at most 256 colours.
    QByteArray bytes = Headers(image.width(), image.height(), 8, static_cast<int>(palette.size()), stride);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // The palette follows the 54 header bytes. The fourth byte of each entry is reserved and
        // keeps the zero from Headers.
        const int at = 54 + 4 * static_cast<int>(i);
        bytes[at] = static_cast<char>(qBlue(palette[i]));
        bytes[at + 1] = static_cast<char>(qGreen(palette[i]));
        bytes[at + 2] = static_cast<char>(qRed(palette[i]));
    }
    for (int y = image.height() - 1; y >= 0; --y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            int best = 0;
            int bestDistance = INT_MAX;
            for (std::size_t i = 0; i < palette.size(); ++i) {
                const int dr = qRed(p) - qRed(palette[i]);
                const int dg = qGreen(p) - qGreen(palette[i]);
                const int db = qBlue(p) - qBlue(palette[i]);
                // Squared distance in RGB; the largest possible value, 3 * 255 * 255 = 195075,
                // fits easily in an int.
                const int distance = dr * dr + dg * dg + db * db;
                // The strict comparison keeps the first of equal colours. White starts three of
                // the ramps built in main, and a white pixel takes index 0.
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = static_cast<int>(i);
                }
            }
            row[x] = static_cast<char>(best);
        }
        bytes += row;
    }
    return Save(bytes, path);
}

// Appends an even blend that includes both end colours, which is why the divisor is steps - 1; a
// single step gives only the first colour. Adding 0.5 before the cast rounds to the nearest value:
// from red 255 to 20 in 96 steps, the second entry is 252.53 and becomes 253.
void AddRamp(std::vector<QRgb>& palette, const QColor& from, const QColor& to, int steps)
{
    for (int i = 0; i < steps; ++i) {
        const double t = steps > 1 ? static_cast<double>(i) / (steps - 1) : 0.0;
        palette.push_back(qRgb(static_cast<int>(from.red() + (to.red() - from.red()) * t + 0.5),
            static_cast<int>(from.green() + (to.green() - from.green()) * t + 0.5),
            static_cast<int>(from.blue() + (to.blue() - from.blue()) * t + 0.5)));
    }
}

QFont LogoFont(int pixelSize, QFont::Weight weight, double spacing = 0.0)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // The hint asks for another sans serif face where the named font is not installed.
    font.setStyleHint(QFont::SansSerif);
    // A size in pixels does not depend on the screen resolution, so the text keeps its proportion
    // to the fixed image size.
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    if (spacing != 0.0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

// Morvane: a navy badge with an M-V monogram, the name in navy capitals, an amber rule.
QImage CompanyLogo()
{
    QImage image(400, 48, QImage::Format_RGB32);
    // A new QImage has undefined contents, so the background must be painted before anything else.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Badge and name together, centred in the area.
    const QFont nameFont = LogoFont(25, QFont::Bold, 5.0);
    // 60 is also the left edge of the name's rectangle below; the two must change together.
    const double width = 60 + QFontMetricsF(nameFont).horizontalAdvance(QStringLiteral("MORVANE")) - 10;
    // Moves everything drawn from here on. Rounding down to a whole pixel keeps edges on whole
    // coordinates sharp.
    p.translate(std::floor((400 - width) / 2), 0);

    p.setPen(Qt::NoPen);
    p.setBrush(kNavy);
    p.drawRoundedRect(QRectF(8, 5, 38, 38), 6, 6);
    // The monogram: the M's peaks, its middle stroke falling into a V below.
    QPainterPath mark;
    mark.moveTo(15.5, 35);
    mark.lineTo(15.5, 13);
    mark.lineTo(27, 29);
    mark.lineTo(38.5, 13);
    mark.lineTo(38.5, 35);
    p.setPen(QPen(Qt::white, 4.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Without this the navy brush of the badge would also fill the open path.
    p.setBrush(Qt::NoBrush);
    p.drawPath(mark);
    p.setPen(QPen(kAmber, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The two amber strokes meet at (27, 29), the middle point of the white path, and cover it
    // there because they are drawn later.
    p.drawLine(QPointF(21.5, 37), QPointF(27, 29));
    p.drawLine(QPointF(27, 29), QPointF(32.5, 37));

    p.setPen(kNavy);
    p.setFont(nameFont);
    p.drawText(QRectF(60, 2, 330, 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("MORVANE"));
    // No outline, since a pen would make the thin bar thicker than its 2.5 pixels.
    p.setPen(Qt::NoPen);
    p.setBrush(kAmber);
    p.drawRect(QRectF(61, 32, 34, 2.5));
    p.setPen(kSlate);
    p.setFont(LogoFont(10, QFont::DemiBold, 4.4));
    p.drawText(QRectF(102, 26, 290, 15), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ENGINEERING"));
    // Painting ends before the image is returned, so the caller does not receive one with an
    // active painter.
    p.end();
    return image;
}

// T7 by Trovent: white "T7" and the maker's name on a deep blue gradient, an amber accent.
QImage ProductLogo()
{
    QImage image(370, 48, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Runs from the top left corner to the bottom right one, so the colour changes along the
    // diagonal.
    QLinearGradient sky(0, 0, 370, 48);
    sky.setColorAt(0.0, QColor(0x0a, 0x24, 0x4f));
    sky.setColorAt(0.6, QColor(0x12, 0x4a, 0x8c));
    sky.setColorAt(1.0, QColor(0x1d, 0x7a, 0xb8));
    // The gradient covers the whole image, so no separate fill is needed before it.
    p.fillRect(image.rect(), sky);

    // Faint diagonal strokes, like a drawing grid.
    p.setPen(QPen(QColor(255, 255, 255, 22), 1.0));
    // Each stroke rises 48 pixels over 48 to the right. Starting left of the image fills the upper
    // left corner too: the stroke from -46 reaches the top edge at 2.
    for (int x = -60; x < 370; x += 14)
        p.drawLine(QPointF(x, 48), QPointF(x + 48, 0));

    QFont big = LogoFont(40, QFont::Black);
    big.setItalic(true);
    p.setFont(big);
    p.setPen(Qt::white);
    p.drawText(QRectF(16, 0, 90, 48), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("T7"));

    p.setPen(Qt::NoPen);
    p.setBrush(kAmber);
    p.drawRect(QRectF(96, 9, 3, 30));

    p.setPen(Qt::white);
    p.setFont(LogoFont(19, QFont::Bold, 5.0));
    p.drawText(QRectF(112, 3, 250, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("TROVENT"));
    p.setPen(QColor(0xc9, 0xdc, 0xf0));
    p.setFont(LogoFont(11, QFont::Normal, 1.2));
    p.drawText(
        QRectF(113, 26, 250, 17), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Engineering Suite  \u00b7  Help"));
    p.end();
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    // Must happen before the QGuiApplication is constructed, as that loads the platform plugin.
    // Offscreen lets the tool run without a display; a value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: t7_make_logos <output folder>\n");
        // 2 reports wrong usage, while 1 below reports a logo that could not be written.
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);

    std::vector<QRgb> palette;
    // The ramps add up to 96 + 48 + 48 + 48 + 16 = 256 colours, the limit for one-byte indexes, so
    // a longer ramp needs a shorter one elsewhere. They hold blends of the logo's colours, which
    // gives smoothed edges a close match.
    AddRamp(palette, Qt::white, kNavy, 96);
    AddRamp(palette, Qt::white, kAmber, 48);
    AddRamp(palette, kNavy, kAmber, 48);
    AddRamp(palette, Qt::white, kSlate, 48);
    AddRamp(palette, kNavy, Qt::black, 16);

    // If the first logo cannot be written, the second is neither drawn nor saved.
    const bool ok
        = Write8(CompanyLogo(), palette, folder + "/MV.BMP") && Write24(ProductLogo(), folder + "/TRVTLOGO0.bmp");
    return ok ? 0 : 1;
}
