/*
 * Answers each text or value query through a short-lived lookup built from the dialog's database
 * and language. Texts() makes a new one per call, so a changed m_nLanguage counts from the next
 * query.
 */
#include "ui/app/CT7HelperDlg.h"

#include "core/data/CTextLookup.h"

CTextLookup CT7HelperDlg::Texts()
{
    return CTextLookup(m_database, m_nLanguage);
}

std::string CT7HelperDlg::GetLocalizedText(int nCategory, int nNumber)
{
    return Texts().GetLocalizedText(nCategory, nNumber);
}

std::string CT7HelperDlg::GetCommonText(int nNumber)
{
    return Texts().GetCommonText(nNumber);
}

std::string CT7HelperDlg::GetConstText(int nNumber)
{
    return Texts().GetConstText(nNumber);
}

std::string CT7HelperDlg::GetSystemText(int nNumber, int nField)
{
    return Texts().GetSystemText(nNumber, nField);
}

int CT7HelperDlg::GetSystemValue(int nNumber)
{
    return Texts().GetSystemValue(nNumber);
}
