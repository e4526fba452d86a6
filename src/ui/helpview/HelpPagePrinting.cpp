#include "ui/helpview/HelpPagePrinting.h"

#include "platform/Platform.h"

#include <QLocale>
#include <QPageSize>
#include <QPointer>
#include <QPrinter>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace {

// A style sheet for print only that takes the search's marks back to the page's own look,
// over their inline colours. It stays in the page: the screen does not see it.
const char kLeaveMarksOutScript[] = R"JS(
(function () {
  if (document.getElementById('t7help-print')) return true;
  var style = document.createElement('style');
  style.id = 't7help-print';
  style.textContent = '@media print { mark.t7help-hit { background: none !important;'
    + ' color: inherit !important; box-shadow: none !important; } }';
  (document.head || document.documentElement).appendChild(style);
  return true;
})()
)JS";

// Runs then once the page prints without the search's marks; not when the page is gone.
void LeaveMarksOut(QWebEnginePage* pPage, std::function<void()> then)
{
    QPointer<QWebEnginePage> guard(pPage);
    pPage->runJavaScript(QString::fromLatin1(kLeaveMarksOutScript), QWebEngineScript::ApplicationWorld,
        [guard, then = std::move(then)](const QVariant&) {
            if (guard)
                then();
        });
}

} // namespace

QPageLayout HelpPageLayout()
{
    const QPageSize size(
        QLocale().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter : QPageSize::A4);
    const QMarginsF margins(kHelpPageMarginMm, kHelpPageMarginMm, kHelpPageMarginMm, kHelpPageMarginMm);
    return QPageLayout(size, QPageLayout::Portrait, margins, QPageLayout::Millimeter);
}

void SetHelpPageMargins(QPrinter& printer)
{
    printer.setPageMargins(HelpPageLayout().margins(), QPageLayout::Millimeter);
}

void PrintHelpPage(QWebEngineView* pView, std::shared_ptr<QPrinter> pPrinter, std::function<void(bool bOk)> done)
{
    QPointer<QWebEngineView> guard(pView);
    LeaveMarksOut(pView->page(), [guard, pPrinter = std::move(pPrinter), done = std::move(done)] {
        if (!guard)
            return;
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection
            = QObject::connect(guard.data(), &QWebEngineView::printFinished, [pPrinter, connection, done](bool bOk) {
                  QObject::disconnect(*connection);
                  done(bOk);
              });
        guard->print(pPrinter.get());
    });
}

void SaveHelpPageAsPdf(
    QWebEnginePage* pPage, const QString& path, std::function<void(bool bOk, const QString& error)> done)
{
    QPointer<QWebEnginePage> guard(pPage);
    LeaveMarksOut(pPage, [guard, path, done = std::move(done)] {
        // The bytes come here rather than to a file the browser writes: the file is ours to
        // write as every other is.
        guard->printToPdf(
            [path, done](const QByteArray& pdf) {
                if (pdf.isEmpty()) {
                    done(false, QObject::tr("the page could not be rendered"));
                    return;
                }
                std::string error;
                const bool bOk = platform::WriteFileReplacing(
                    path.toStdString(), std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())), error);
                done(bOk, QString::fromStdString(error));
            },
            HelpPageLayout());
    });
}
