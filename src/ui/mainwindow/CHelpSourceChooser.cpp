/*
 * Passes the folder between the help search, a dialog or replacement picker, and the configuration
 * file it shares with the search.
 */
#include "ui/mainwindow/CHelpSourceChooser.h"

#include "core/app/CIniFile.h"
#include "core/catalogue/HelpSourceSearch.h"

#include <QFileDialog>

CHelpSourceChooser::CHelpSourceChooser(CIniFile& ini)
    : m_ini(ini)
{
}

std::string CHelpSourceChooser::Search(const CTextLookup& texts)
{
    return FindHelpSource(m_ini, texts).folder;
}

std::string CHelpSourceChooser::BrowseForFolder() const
{
    if (m_picker)
        return m_picker();
    return QFileDialog::getExistingDirectory(nullptr, QString()).toStdString();
}

void CHelpSourceChooser::RememberBrowsed(const std::string& folder)
{
    m_ini.WriteString("DIR", "HELPSOURCE2", folder);
}

void CHelpSourceChooser::ForgetRemembered()
{
    // Empties a different key from the one RememberBrowsed writes, so a browsed folder stays
    // remembered.
    m_ini.WriteString("DIR", "HELPSOURCE", "");
}
