/*
 * Fills a request with database texts, shows it and turns the button pressed into a yes or no.
 */
#include "ui/mainwindow/CDownloadOffer.h"

#include "core/data/CTextLookup.h"
#include "ui/mainwindow/CDlgInfo.h"
#include "ui/res/Resource.h"

CDownloadOffer::CDownloadOffer(const CTextLookup& texts)
    : m_texts(texts)
{
}

bool CDownloadOffer::Ask(QWidget* pParent) const
{
    InfoRequest request;
    request.strMessage = "\n" + m_texts.GetCommonText(19300) + "\n\n" + m_texts.GetCommonText(19301);
    request.strOkText = m_texts.GetConstText(35101);
    request.strCancelText = m_texts.GetConstText(35100);
    request.crBack = kColorYellow;
    // The dialog points to request, which is declared first and so outlives it.
    CDlgInfo dlg(pParent);
    dlg.SetRequest(&request);
    return dlg.DoModal() == IDOK;
}
