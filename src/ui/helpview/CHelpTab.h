#pragma once

// One tab of the viewer: a page of the help files in a web view of its own, on the window's
// profile, with what the tab remembers of it: the help file it shows (empty for the start
// page and for a page that names a file it could not open), and the words to highlight once
// a search hit has loaded.

#include "core/search/SearchResult.h"

#include <QUrl>
#include <QWidget>

#include <string>
#include <vector>

class CHelpPage;
class QWebEngineProfile;
class QWebEngineView;

class CHelpTab final : public QWidget
{
    Q_OBJECT
public:
    CHelpTab(QWebEngineProfile* profile, QWidget* parent = nullptr);
    ~CHelpTab() override;

    QWebEngineView* View() const { return m_pView; }
    CHelpPage* Page() const { return m_pPage; }
    const std::string& Host() const { return m_strHost; }
    void SetHost(std::string strHost) { m_strHost = std::move(strHost); }

    // The words to highlight once url has loaded; the terms of the hit that asked for it.
    void HighlightOnLoad(const QUrl& url, std::vector<MatchedTerm> terms);
    // The terms for a page that has loaded at url, once: empty unless it is the page asked for.
    std::vector<MatchedTerm> TakeHighlight(const QUrl& url);

private:
    QWebEngineView* m_pView;
    CHelpPage* m_pPage;
    std::string m_strHost;
    QUrl m_highlightUrl;
    std::vector<MatchedTerm> m_highlightTerms;
};
