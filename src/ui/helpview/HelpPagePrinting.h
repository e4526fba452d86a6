#pragma once

// A help page on paper or in a PDF file: on the locale's paper with margins (Qt WebEngine's
// own default has none), and without the marks of a search, which are for the screen. A PDF
// file is written as the program writes every file it replaces (WriteFileReplacing): whole or
// not at all, a new one with the mode the user's umask leaves.

#include <QPageLayout>
#include <QString>

#include <functional>
#include <memory>

class QPrinter;
class QWebEnginePage;
class QWebEngineView;

// Letter where the locale measures in inches, else A4; portrait, margins of 15 mm.
QPageLayout HelpPageLayout();
inline constexpr double kHelpPageMarginMm = 15.0;

// The margins of HelpPageLayout on printer, whose paper stays the printer's.
void SetHelpPageMargins(QPrinter& printer);

// Prints the page the view shows on printer, kept until the printing is done; done(bOk)
// then.
void PrintHelpPage(QWebEngineView* pView, std::shared_ptr<QPrinter> pPrinter, std::function<void(bool bOk)> done);

// Writes the page as a PDF file at path; done(bOk, error) then.
void SaveHelpPageAsPdf(
    QWebEnginePage* pPage, const QString& path, std::function<void(bool bOk, const QString& error)> done);
