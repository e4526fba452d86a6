#include "core/catalogue/HelpDownload.h"

#include "core/catalogue/CChecksumList.h"
#include "core/catalogue/CHelpCatalogue.h"
#include "core/catalogue/HelpFileCheck.h"
#include "core/catalogue/HelpFileOperations.h"
#include "core/catalogue/HelpKeys.h"
#include "core/data/CTextLookup.h"
#include "core/download/DownloadNames.h"
#include "core/download/DownloadSetup.h"
#include "core/download/ParseURL.h"

#include <memory>

namespace {

// A shorter first line is no address, however it looks.
constexpr std::size_t kMinBaseLength = 10;

// The folder's SHA256SUMS, fetched into the installed folder under a hidden name (a list
// of the user's own there stays), read and deleted again: a list is the server's word for
// this run only. checksums stays null when the server has
// none (the fetch failed); a list that came but cannot be read is kept with its problem,
// so that no file is taken unchecked.
HelpDownloadStep FetchChecksums(const std::string& base, const std::string& installedFolder,
    const DownloadTransfer& transfer, std::shared_ptr<const CChecksumList>& checksums)
{
    HelpDownloadStep step;
    step.bChecksums = true;
    step.strName = CChecksumList::kFileName;
    step.request.strCaption = MakeDownloadCaption(step.strName);
    step.request.strUrl = HelpFileAddress(base, step.strName);
    step.request.strTargetPath = JoinPath(installedFolder, "." + step.strName);
    DeleteHelpFile(step.request.strTargetPath);
    step.outcome = transfer(step);
    if (step.outcome == TransferOutcome::Done) {
        auto list = std::make_shared<CChecksumList>();
        list->ParseFile(step.request.strTargetPath);
        checksums = std::move(list);
    }
    DeleteHelpFile(step.request.strTargetPath);
    return step;
}

} // namespace

std::string HelpFileAddress(const std::string& base, const std::string& name)
{
    return !base.empty() && base.back() == '/' ? base + name : base + "/" + name;
}

std::string MakeDownloadCaption(const std::string& what)
{
    return "Download " + what + " ..";
}

std::string ReadDownloadBase(const std::string& indexPath, const CTextLookup& texts)
{
    std::string line = indexPath.empty() ? std::string() : ReadFirstLine(indexPath);
    if (line.size() > kMinBaseLength)
        return line;
    return texts.GetSystemText(kDownloadBaseUrlValue, 1);
}

std::vector<HelpDownloadStep> DownloadHelpFiles(const CTextLookup& texts, const std::vector<int>& keys,
    const std::string& installedFolder, const DownloadTransfer& transfer)
{
    std::vector<HelpDownloadStep> steps;
    bool aborted = false;
    RemoveOldSideFiles(installedFolder);

    HelpDownloadStep index;
    index.bIndex = true;
    index.strName = texts.GetSystemText(kDownloadIndexNameValue, 1);
    index.request.strUrl = texts.GetSystemText(kDownloadIndexUrlValue, 1);
    // The caption is shown: a password in the address is not.
    index.request.strCaption = MakeDownloadCaption(RedactUrlPassword(index.request.strUrl));
    index.request.strTargetPath = JoinPath(installedFolder, index.strName);
    index.bRefused = !IsSafeFileName(index.strName);
    if (!index.bRefused) {
        DeleteHelpFile(index.request.strTargetPath);
        index.outcome = transfer(index);
        aborted = index.outcome == TransferOutcome::Aborted;
    }
    const std::string indexPath = index.bRefused ? std::string() : index.request.strTargetPath;
    steps.push_back(index);

    const CHelpCatalogue catalogue(texts);
    std::string base;
    bool haveBase = false;
    std::shared_ptr<const CChecksumList> checksums;
    for (const int key : keys) {
        HelpDownloadStep step;
        step.key = key;
        int n = 0;
        int v = 0;
        SplitHelpKey(key, n, v);
        step.strName = catalogue.GetHelpFileName(n, v);
        step.bRefused = !IsSafeFileName(step.strName);
        if (!step.bRefused) {
            if (!haveBase) {
                base = ReadDownloadBase(indexPath, texts);
                haveBase = true;
                if (!aborted) {
                    HelpDownloadStep list = FetchChecksums(base, installedFolder, transfer, checksums);
                    aborted = list.outcome == TransferOutcome::Aborted;
                    steps.push_back(std::move(list));
                }
            }
            step.request.strCaption = MakeDownloadCaption(step.strName);
            step.request.strUrl = HelpFileAddress(base, step.strName);
            step.request.strTargetPath = JoinPath(installedFolder, step.strName);
            step.request.check = DownloadedHelpFileCheck(checksums, step.strName);
            if (!aborted) {
                step.outcome = transfer(step);
                aborted = step.outcome == TransferOutcome::Aborted;
            }
        }
        steps.push_back(step);
    }
    return steps;
}
