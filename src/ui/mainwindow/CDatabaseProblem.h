#pragma once

// What the window says when the suite's database cannot be opened. The window's texts come
// from the database, so without it the window shows only the captions of its template; this
// one line, in the desktop's language, names the folders the database was looked for in and
// what the database engine answered. It goes to stderr as well as into a message box.

#include <QString>

#include <string>
#include <vector>

class QWidget;

class CDatabaseProblem final
{
public:
    CDatabaseProblem(std::vector<std::string> folders, std::string engineReport);

    QString Text() const;
    // "T7Helper: " and the text, as one line.
    void WriteToStderr() const;
    // A modal warning over parent.
    void Show(QWidget* parent) const;

private:
    std::vector<std::string> m_folders;
    std::string m_strEngineReport;
};
