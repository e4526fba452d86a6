#pragma once

// The download path of Copy: the index file named by the database first, whose first line
// gives the server folder, then the selected help file from that folder (the core's
// two-step download), each transfer in the download dialog. Failures are the dialog's to
// show, each fault once (both transfers run on one dialog). The rebuilt installed tree
// shows what arrived.

#include <string>

class CTextLookup;

class CHelpFileDownload final
{
public:
    CHelpFileDownload(const CTextLookup& texts, std::string dataDir);

    // Downloads the help files of key into installedFolder.
    void Run(int key, const std::string& installedFolder) const;

private:
    const CTextLookup& m_texts;
    std::string m_strDataDir;
};
