#pragma once

// The offer of the download list when no source holds help files: a yellow message in the
// small message dialog, with the database's captions on its two buttons.

class CTextLookup;
class QWidget;

class CDownloadOffer final
{
public:
    explicit CDownloadOffer(const CTextLookup& texts);

    // True when the user takes the download list.
    bool Ask(QWidget* pParent) const;

private:
    const CTextLookup& m_texts;
};
