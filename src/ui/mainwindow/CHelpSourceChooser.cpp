/*
 * Finds, asks for and remembers the folder of help files, with one configuration object serving
 * both the search and the writes.
 */
#include "ui/mainwindow/CHelpSourceChooser.h"

#include "core/app/CIniFile.h"
#include "core/catalogue/HelpSourceSearch.h"
#include "platform/Platform.h"

#include <QFileDialog>

CHelpSourceChooser::CHelpSourceChooser(CIniFile& ini)
    : m_ini(ini)
{
}

std::string CHelpSourceChooser::Search(const CTextLookup& texts)
{
    return FindHelpSource(m_ini, texts).folder;
}

std::string CHelpSourceChooser::BrowseForFolder(const FolderQuestion& question) const
{
    if (m_picker)
        return m_picker(question);
    // A cancelled dialog gives a null QString, which becomes an empty std::string.
    return QFileDialog::getExistingDirectory(
        nullptr, QString::fromStdString(question.strTitle), QString::fromStdString(question.strStartFolder))
        .toStdString();
}

std::string CHelpSourceChooser::GetBrowseStartFolder(const std::string& sourceFolder, const std::string& dataDir)
{
    // Names are matched ignoring case, as everywhere; the picker wants the folder's real name.
    std::string source = platform::ResolvePath(sourceFolder);
    // Tested at each call, so a source folder that has gone since, such as one on a removed disc,
    // gives way to the data folder.
    if (!source.empty() && platform::IsFolder(source))
        return source;
    return platform::ResolvePath(dataDir);
}

void CHelpSourceChooser::RememberBrowsed(const std::string& folder)
{
    m_ini.WriteString("DIR", "HELPSOURCE2", folder);
}

void CHelpSourceChooser::ForgetRemembered()
{
    // Blanks this key only; the browsed folder under HELPSOURCE2 stays.
    m_ini.WriteString("DIR", "HELPSOURCE", "");
}
