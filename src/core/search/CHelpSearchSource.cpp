/*
 * Routes refreshes and searches to two search indexes, one for the installed folder's help files
 * and one for those opened from elsewhere, and joins their answers. Split sorts paths by the place
 * that holds them, Open makes a place's index on first need and keeps it, and RefreshFiles and
 * Search ask the places concerned, installed first. A failure in either index fails the whole
 * call.
 */
#include "core/search/CHelpSearchSource.h"

#include <algorithm>

CHelpSearchSource::CHelpSearchSource(
    std::string strInstalledFolder, std::string strInstalledIndex, std::string strOpenedIndex)
{
    // m_opened.strFolder stays empty, which makes IndexedName key those files by their full path.
    m_installed.strFolder = std::move(strInstalledFolder);
    m_installed.strIndexPath = std::move(strInstalledIndex);
    m_opened.strIndexPath = std::move(strOpenedIndex);
}

CHelpSearchSource::~CHelpSearchSource() = default;

// Open calls the factory when it makes an index, so one set later does not reach an index already
// open.
void CHelpSearchSource::SetTopicSourceFactory(TopicSourceFactory makeSource)
{
    m_makeSource = std::move(makeSource);
}

bool IsInstalledHelpFile(const std::string& strPath, const std::string& strInstalledFolder)
{
    // With an empty folder IndexedName returns the full path, so that case is ruled out first. For
    // /opt/help it names /opt/help/a.chm, but gives nothing for /opt/other/a.chm.
    return !strInstalledFolder.empty() && !IndexedName(strPath, strInstalledFolder).empty();
}

bool CHelpSearchSource::IsInstalled(const std::string& strPath) const
{
    return IsInstalledHelpFile(strPath, m_installed.strFolder);
}

void CHelpSearchSource::Split(
    const std::vector<std::string>& paths, std::vector<std::string>& installed, std::vector<std::string>& opened) const
{
    for (const std::string& strPath : paths)
        (IsInstalled(strPath) ? installed : opened).push_back(strPath);
}

CSearchIndex* CHelpSearchSource::Open(Place& place, std::string& strError)
{
    if (place.pIndex)
        return place.pIndex.get();
    auto pIndex = std::make_unique<CSearchIndex>();
    if (m_makeSource)
        pIndex->SetTopicSource(m_makeSource());
    if (!pIndex->Open(place.strIndexPath, place.strFolder, strError)) {
        strError = "the search index cannot be opened: " + strError + " (" + place.strIndexPath + ")";
        return nullptr;
    }
    // Kept only once it is open, so after a failure the next call tries again.
    place.pIndex = std::move(pIndex);
    return place.pIndex.get();
}

RefreshResult CHelpSearchSource::RefreshFiles(const std::vector<std::string>& paths,
    const std::function<void(const RefreshProgress&)>& progress, const std::atomic<bool>* pCancel)
{
    std::vector<std::string> installed;
    std::vector<std::string> opened;
    Split(paths, installed, opened);
    RefreshResult total;
    total.bSucceeded = true;
    for (auto [pPlace, pPaths] : { std::pair(&m_installed, &installed), std::pair(&m_opened, &opened) }) {
        // A failed or cancelled refresh of the installed files leaves the opened ones alone, so
        // its error is not overwritten. No paths at all count as success.
        if (pPaths->empty() || !total.bSucceeded)
            continue;
        RefreshResult result;
        if (CSearchIndex* pIndex = Open(*pPlace, result.strError))
            result = pIndex->RefreshFiles(*pPaths, progress, pCancel);
        total.bSucceeded = result.bSucceeded;
        total.bCancelled = result.bCancelled;
        total.nFilesIndexed += result.nFilesIndexed;
        total.nFilesRemoved += result.nFilesRemoved;
        total.nFilesSkipped += result.nFilesSkipped;
        total.strError = result.strError;
    }
    return total;
}

bool CHelpSearchSource::Search(const std::string& strQuery, int nLimit, const SearchScope& scope, SearchResult& result,
    std::string& strError, const std::atomic<bool>* pCancel)
{
    result = {};
    strError.clear();
    std::vector<std::pair<Place*, SearchScope>> asks;
    if (scope.bEvery) {
        if (!m_installed.strFolder.empty())
            asks.emplace_back(&m_installed, SearchScope::Every());
    } else {
        std::vector<std::string> installed;
        std::vector<std::string> opened;
        Split(scope.files, installed, opened);
        if (!installed.empty())
            asks.emplace_back(&m_installed, SearchScope::Files(std::move(installed)));
        if (!opened.empty())
            asks.emplace_back(&m_opened, SearchScope::Files(std::move(opened)));
    }
    for (auto& [pPlace, placeScope] : asks) {
        CSearchIndex* pIndex = Open(*pPlace, strError);
        SearchResult part;
        if (!pIndex || !pIndex->Search(strQuery, nLimit, placeScope, part, strError, pCancel)) {
            // Hits already gathered from the first index are dropped too: a failure never returns
            // half an answer.
            result = {};
            return false;
        }
        // Both indexes read a query alike.
        if (result.terms.empty())
            result.terms = std::move(part.terms);
        result.hits.insert(
            result.hits.end(), std::make_move_iterator(part.hits.begin()), std::make_move_iterator(part.hits.end()));
    }
    // Each index gives up to nLimit hits, so a limit of 20 can leave 40 here to cut back.
    if (asks.size() > 1)
        KeepBestHits(result.hits, nLimit);
    return true;
}
