#include "CPublishCommand.h"

#include "core/catalogue/HelpPublication.h"
#include "platform/Platform.h"

#include <cerrno>
#include <cstring>

const CliCommandHelp CPublishCommand::kHelp = {
    R"(  publish <source> <folder> --base-url URL
                         publish the help files of the source folder that the catalogue
                         names in the folder, for a web server that serves it at URL: with
                         the index file (first line: URL) and SHA256SUMS of them, each file
                         put in place whole over an older publication, the list last
)",
    R"(  --base-url URL   publish: the address at which the web server serves the folder
)",
};

int CPublishCommand::Run()
{
    const std::string& base = *m_options.m_strBaseUrl;
    if (const std::string why = WhyNotABaseUrl(base); !why.empty()) {
        Error("--base-url " + base + " cannot be the index file's first line: " + why);
        return kExitUsage;
    }
    if (!OpenDatabase())
        return kExitNoDatabase;
    const std::string& source = m_options.m_items[0];
    const std::string& folder = m_options.m_items[1];
    if (!platform::IsFolder(source)) {
        Error("the source is not a folder: " + source);
        return kExitNoSource;
    }
    if (platform::PathExists(folder) && !platform::IsFolder(folder)) {
        Error("the folder to publish in is not a folder: " + folder);
        return kExitFailed;
    }
    if (base.back() == '/')
        Warning("the address ends in '/': workstations ask for " + base + "/<file>, with two slashes");

    const HelpPublication publication = PublishHelpFiles(m_session.Texts(), source, folder, base, &m_interrupt);
    if (publication.bNothingToPublish) {
        Error("the source holds none of the catalogue's help files, and nothing was published: " + source);
        return kExitFailed;
    }
    std::size_t done = 0;
    std::size_t total = 0;
    bool stopped = false;
    for (const PublishedFile& file : publication.files) {
        if (file.error == EINTR && m_interrupt) {
            stopped = true;
            continue;
        }
        switch (file.kind) {
        case PublishedFile::Kind::HelpFile:
            ++total;
            if (file.ok) {
                ++done;
                Line("Published " + file.strPath);
            } else {
                Failure(file.strName, "not published: " + file.strReason);
            }
            break;
        case PublishedFile::Kind::Kept:
            if (file.ok)
                Line("Kept " + file.strPath + " (not in the source; listed as it is)");
            else
                Failure(file.strName, "not in the source, and " + file.strReason);
            break;
        case PublishedFile::Kind::Index:
            if (file.ok)
                Line("Wrote " + file.strPath + " (first line: " + base + ")");
            else
                Failure(file.strName, "the index file was not written: " + file.strReason);
            break;
        }
    }
    if (publication.bChecksumsWritten)
        Line("Wrote " + publication.strChecksumsPath + " (" + Plural(publication.nListed, "file") + ")");
    else if (!publication.strChecksumsError.empty())
        Failure(publication.strChecksumsPath, "not written: " + publication.strChecksumsError);
    if (stopped || m_interrupt) {
        return Interrupted(publication.bChecksumsWritten
                ? "the files not yet published are as they were; SHA256SUMS names the folder as it is"
                : "nothing was published; the folder is as it was");
    }
    return Finish(done, total, "Published");
}
