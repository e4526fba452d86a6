/*
 * Builds one translated line about a database that could not be opened and delivers it to stderr
 * or a message box. Both outlets call the same builder, which flattens the stored folder names and
 * engine report anew each time.
 */
#include "ui/mainwindow/CDatabaseProblem.h"

#include "core/app/InstallationPaths.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QStringList>

#include <cstdio>

namespace {

// Paths and the engine's words come from outside: one line, whatever they hold.
QString OneLine(const std::string& text)
{
    return QString::fromStdString(text).simplified();
}

} // namespace

CDatabaseProblem::CDatabaseProblem(std::vector<std::string> folders, std::string engineReport)
    : m_folders(std::move(folders))
    , m_strEngineReport(std::move(engineReport))
{
}

QString CDatabaseProblem::Text() const
{
    QStringList folders;
    for (const std::string& folder : m_folders)
        folders << OneLine(folder);
    QString report = OneLine(m_strEngineReport);
    // Tested after flattening, so a report of nothing but spaces or line breaks also becomes "no
    // answer".
    if (report.isEmpty())
        report = QCoreApplication::translate("CDatabaseProblem", "no answer");
    // One arg call puts in all three values, so a folder named "%3" stays as it is instead of
    // being replaced by the report.
    return QCoreApplication::translate("CDatabaseProblem",
        "The database %1 cannot be opened, so the window shows none of the suite's texts. Folders searched: %2. "
        "The database engine reports: %3")
        .arg(QString::fromLatin1(kDatabaseFileName), folders.join(QStringLiteral("; ")), report);
}

void CDatabaseProblem::WriteToStderr() const
{
    std::fprintf(stderr, "T7Helper: %s\n", Text().toLocal8Bit().constData());
    std::fflush(stderr);
}

void CDatabaseProblem::Show(QWidget* parent) const
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("T7Helper"), Text(), QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("databaseProblem"));
    // Keeps a path with angle brackets from being read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
