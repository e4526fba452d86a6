#pragma once

// The help files of a source published in a folder for a web server, so that every
// workstation of a company downloads them from it as the download list does; any web
// server, mirror or proxy cache can serve the folder. It holds the help files of the source
// that the catalogue names (each one a help file, as a download's check finds it), the index
// file named as the database names it, whose first line is the folder's address, and the
// SHA256SUMS of both. An older publication in the folder is replaced file by file, each put
// in place whole, so that a workstation downloading meanwhile gets the old file or the new
// one. The list comes last, once every file it names is in place, and names each file as
// the folder then holds it: a catalogue file of an older publication that the source lacks,
// or that could not be replaced, stays and is listed as it is. A workstation that read the
// old list just before may refuse a new file once (its digest is not the listed one); it
// never takes a file that the list it read does not vouch for.

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

class CTextLookup;

struct PublishedFile
{
    enum class Kind {
        HelpFile, // from the source
        Kept, // of an older publication, not in the source: left and listed as it is
        Index, // the index file
    };
    Kind kind = Kind::HelpFile;
    std::string strName;
    std::string strPath; // in the folder
    std::string strSource; // where a help file came from
    bool ok = false;
    // Why not, in words; a help file that could not be replaced but whose older copy stays
    // says so here too.
    std::string strReason;
    int error = 0; // errno of a failure; EINTR when it was stopped
};

struct HelpPublication
{
    // The help files in catalogue order, then the index file.
    std::vector<PublishedFile> files;
    // No help file of the catalogue is in the source, or in the folder from before: nothing
    // was written.
    bool bNothingToPublish = false;
    std::string strChecksumsPath;
    // The list was written, naming nListed files; else why not.
    bool bChecksumsWritten = false;
    std::size_t nListed = 0;
    std::string strChecksumsError;
};

// Why workstations could not use baseUrl as the first line of the index file; empty when
// they can. Workstations take a line of up to 10 characters for none.
std::string WhyNotABaseUrl(const std::string& baseUrl);

// Publishes the help files of sourceFolder in folder (made when missing, one level) with
// baseUrl, which WhyNotABaseUrl accepts. A stop flag that is set ends the copies under way
// and the run: what was not yet put in place stays as it was, and the list is written only
// when something was.
HelpPublication PublishHelpFiles(const CTextLookup& texts, const std::string& sourceFolder, const std::string& folder,
    const std::string& baseUrl, const std::atomic<bool>* stop = nullptr);
