// A help page printed, in a real page with a search's highlight: into a PDF file (Chromium
// draws it) and on a printer (here one that writes a PDF file, of the page as a picture). The
// highlight stays on the screen, the page gets its margins, and a PDF file the mode the
// user's umask gives. Pages printed without the program's steps are the controls: they show
// the highlight, so its absence is seen, not assumed.

#include "ui/helpview/HelpPagePrinting.h"

#include "support/TempDir.h"
#include "ui/helpview/PageHighlight.h"
#include "ui/helpview/WebViewWait.h"

#include <QColor>
#include <QEventLoop>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <cmath>

#include <sys/stat.h>

namespace {

// The highlight's colours, as PageHighlight paints them: the background and the underline.
const QColor kHighlightColours[] = { QColor(0xc4, 0xe1, 0xff), QColor(0x1f, 0x6f, 0xd0) };

// A page whose body starts at the top left corner, with a word highlighted.
class PrintedPage
{
public:
    PrintedPage()
        : m_page(&m_profile)
    {
        m_view.setPage(&m_page);
        m_view.resize(600, 400);
        m_view.show();
        QSignalSpy loaded(&m_page, &QWebEnginePage::loadFinished);
        m_page.setHtml(QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body style=\"margin:0\">"
                                      "<div style=\"background:#00ff00;height:40px\"></div>"
                                      "<p style=\"font-size:40px\">A pump curve.</p></body></html>"));
        m_bLoaded = loaded.wait(kLoadTimeoutMs)
            && RunScript(&m_page, HighlightScript({ { "pump", { "pump" }, false, false } }),
                   QWebEngineScript::ApplicationWorld)
                    .toInt()
                == 1;
    }
    ~PrintedPage() { m_view.setPage(nullptr); }
    PrintedPage(const PrintedPage&) = delete;
    PrintedPage& operator=(const PrintedPage&) = delete;

    bool IsReady() const { return m_bLoaded; }
    QWebEnginePage* Page() { return &m_page; }
    QWebEngineView* View() { return &m_view; }

private:
    QWebEngineProfile m_profile; // off the record: nothing on disk
    QWebEngineView m_view;
    QWebEnginePage m_page;
    bool m_bLoaded = false;
};

// The streams of a PDF, those compressed with Flate inflated.
QByteArray PdfStreams(const QByteArray& pdf)
{
    QByteArray content;
    for (qsizetype at = pdf.indexOf("stream\n"); at >= 0; at = pdf.indexOf("stream\n", at)) {
        at += 7;
        const qsizetype end = pdf.indexOf("endstream", at);
        if (end < 0)
            break;
        // qUncompress wants the size first; it grows its buffer when the guess is short.
        const QByteArray stream = pdf.mid(at, end - at);
        const QByteArray inflated = qUncompress(QByteArray("\x00\x10\x00\x00", 4) + stream);
        content += (inflated.isEmpty() ? stream : inflated) + '\n';
        at = end;
    }
    return content;
}

// The colours a PDF's drawing sets ("r g b rg" and "r g b RG").
std::vector<QColor> PdfColours(const QByteArray& content)
{
    std::vector<QColor> colours;
    static const QRegularExpression colour(QStringLiteral(R"((-?[\d.]+) (-?[\d.]+) (-?[\d.]+) (?:rg|RG)\b)"));
    for (auto it = colour.globalMatch(QString::fromLatin1(content)); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        colours.push_back(
            QColor::fromRgbF(match.captured(1).toFloat(), match.captured(2).toFloat(), match.captured(3).toFloat()));
    }
    return colours;
}

bool IsNear(const QColor& a, const QColor& b, int nTolerance)
{
    return std::abs(a.red() - b.red()) <= nTolerance && std::abs(a.green() - b.green()) <= nTolerance
        && std::abs(a.blue() - b.blue()) <= nTolerance;
}

bool ShowsTheHighlight(const std::vector<QColor>& colours)
{
    return std::any_of(colours.begin(), colours.end(), [](const QColor& c) {
        return std::any_of(std::begin(kHighlightColours), std::end(kHighlightColours),
            [&](const QColor& h) { return IsNear(c, h, 2); });
    });
}

// Where Chromium's drawing of the page begins, in points from the paper's left edge: the
// clip of the page's content ("x y w h re") in the space of the first transform ("a 0 0 d e f
// cm").
double ContentLeft(const QByteArray& content)
{
    static const QRegularExpression first(
        QStringLiteral(R"(^([\d.]+) 0 0 -?[\d.]+ ([\d.]+) [\d.]+ cm\s+q\s+([\d.]+) [\d.]+ [\d.]+ [\d.]+ re)"));
    const QRegularExpressionMatch match = first.match(QString::fromLatin1(content));
    if (!match.hasMatch())
        return -1;
    return match.captured(2).toDouble() + match.captured(1).toDouble() * match.captured(3).toDouble();
}

// The picture a printer's PDF holds of the page.
QImage PdfPicture(const QByteArray& pdf)
{
    const qsizetype image = pdf.indexOf("/DCTDecode");
    const qsizetype begin = image < 0 ? -1 : pdf.indexOf("stream\n", image);
    const qsizetype end = begin < 0 ? -1 : pdf.indexOf("endstream", begin);
    if (end < 0)
        return {};
    return QImage::fromData(pdf.mid(begin + 7, end - begin - 7), "JPEG");
}

int PixelsNear(const QImage& picture, const QColor& colour)
{
    int nPixels = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            nPixels += IsNear(picture.pixelColor(x, y), colour, 8) ? 1 : 0;
    }
    return nPixels;
}

// Runs until done is called, at most the load time.
template <typename Start> void RunUntilDone(Start start)
{
    QEventLoop loop;
    bool bDone = false;
    start([&] {
        bDone = true;
        loop.quit();
    });
    QTimer::singleShot(kLoadTimeoutMs, &loop, &QEventLoop::quit);
    if (!bDone)
        loop.exec();
}

class ScopedUmask
{
public:
    explicit ScopedUmask(mode_t mask)
        : m_old(::umask(mask))
    {
    }
    ~ScopedUmask() { ::umask(m_old); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_old;
};

} // namespace

TEST(HelpPagePrinting, APdfLeavesTheHighlightOutAndHasMarginsAndTheUsersFileMode)
{
    PrintedPage page;
    ASSERT_TRUE(page.IsReady());
    // The control: the browser's own PDF of the page shows the highlight, edge to edge.
    QByteArray raw;
    RunUntilDone([&](auto done) {
        page.Page()->printToPdf([&raw, done](const QByteArray& pdf) {
            raw = pdf;
            done();
        });
    });
    ASSERT_FALSE(raw.isEmpty());
    EXPECT_TRUE(ShowsTheHighlight(PdfColours(PdfStreams(raw))));
    EXPECT_NEAR(ContentLeft(PdfStreams(raw)), 0, 0.5);

    const TempDir dir;
    const struct
    {
        mode_t umask;
        unsigned mode;
    } cases[] = { { 022, 0644 }, { 027, 0640 }, { 077, 0600 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string path = dir.Path("topic-" + std::to_string(c.mode) + ".pdf");
        bool bOk = false;
        QString error;
        {
            const ScopedUmask mask(c.umask);
            RunUntilDone([&](auto done) {
                SaveHelpPageAsPdf(page.Page(), QString::fromStdString(path), [&, done](bool bSaved, const QString& e) {
                    bOk = bSaved;
                    error = e;
                    done();
                });
            });
        }
        ASSERT_TRUE(bOk) << error.toStdString();
        struct stat st
        {
        };
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);

        const QByteArray content = PdfStreams(QByteArray::fromStdString(ReadWholeFile(path)));
        EXPECT_FALSE(ShowsTheHighlight(PdfColours(content)));
        // The paper the layout names, and its margin (Chromium rounds it to its pixels).
        const QRectF paper = HelpPageLayout().fullRectPoints();
        const QRegularExpressionMatch box
            = QRegularExpression(QStringLiteral(R"(/MediaBox \[0 0 ([\d.]+) ([\d.]+)\])"))
                  .match(QString::fromLatin1(QByteArray::fromStdString(ReadWholeFile(path))));
        ASSERT_TRUE(box.hasMatch());
        EXPECT_NEAR(box.captured(1).toDouble(), paper.width(), 1);
        EXPECT_NEAR(box.captured(2).toDouble(), paper.height(), 1);
        EXPECT_NEAR(ContentLeft(content), kHelpPageMarginMm * 72 / 25.4, 1.5) << content.left(300).toStdString();
    }
    // The page on the screen keeps its highlight.
    EXPECT_EQ(RunScript(page.Page(),
                  QStringLiteral("getComputedStyle(document.querySelector('mark.t7help-hit')).backgroundColor"))
                  .toString(),
        QStringLiteral("rgb(196, 225, 255)"));
}

TEST(HelpPagePrinting, APrintedPageLeavesTheHighlightOutAndHasMargins)
{
    PrintedPage page;
    ASSERT_TRUE(page.IsReady());
    const TempDir dir;
    const auto print = [&](const std::string& name, bool bOurs) {
        auto printer = std::make_shared<QPrinter>(QPrinter::ScreenResolution);
        printer->setPageSize(QPageSize(QPageSize::A4));
        if (bOurs)
            SetHelpPageMargins(*printer);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(dir.Path(name)));
        bool bOk = false;
        RunUntilDone([&](auto done) {
            if (bOurs) {
                PrintHelpPage(page.View(), printer, [&, done](bool bPrinted) {
                    bOk = bPrinted;
                    done();
                });
                return;
            }
            auto connection = std::make_shared<QMetaObject::Connection>();
            *connection = QObject::connect(page.View(), &QWebEngineView::printFinished, [&, connection, done](bool b) {
                QObject::disconnect(*connection);
                bOk = b;
                done();
            });
            page.View()->print(printer.get());
        });
        printer.reset(); // writes the file
        EXPECT_TRUE(bOk) << name;
        return PdfPicture(QByteArray::fromStdString(ReadWholeFile(dir.Path(name))));
    };

    // The control, printed without the program's steps and without margins.
    const QImage control = print("control.pdf", false);
    ASSERT_FALSE(control.isNull());
    EXPECT_GT(PixelsNear(control, kHighlightColours[0]), 100);

    const QImage printed = print("printed.pdf", true);
    ASSERT_FALSE(printed.isNull());
    EXPECT_EQ(PixelsNear(printed, kHighlightColours[0]), 0);
    // The picture is of the paper inside the margins.
    const QSizeF paper = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    const QSizeF inside(paper.width() - 2 * kHelpPageMarginMm, paper.height() - 2 * kHelpPageMarginMm);
    EXPECT_NEAR(static_cast<double>(printed.width()) / printed.height(), inside.width() / inside.height(), 0.01);
    EXPECT_NEAR(static_cast<double>(control.width()) / control.height(), paper.width() / paper.height(), 0.01);
}
