/*
 * Writes the objects of one help file below a folder. The file is located, opened and listed, the
 * folder is prepared, and each name is turned into a relative path; then a single ReadObjects call
 * hands the contents to a callback that writes them. Trouble with opening, listing or preparing
 * ends the run before any object is written, while trouble with one object is reported and the
 * others go on.
 */
#include "CExtractCommand.h"

#include "CExtractFolder.h"
#include "core/help/ChmHost.h"

#include <vector>

const CliCommandHelp CExtractCommand::kHelp = {
    R"(  extract <file> <dir>   write every file of the help file (pages, pictures, style
                         sheets, contents and index; not the reader's own records) below
                         dir with its path, as hh -decompile does. dir and the folders
                         below it are made as needed; a file there is replaced unless it
                         is read-only. A name that would leave dir (.., a symbolic link in
                         dir) is refused and named; the rest is still written
)",
};

int CExtractCommand::Run()
{
    const std::string& file = m_options.m_items[0];
    const std::string path = LocateHelpFile(file, "not extracted");
    if (path.empty())
        return kExitFailed;

    CChmHost host;
    int handle = -1;
    std::string error;
    std::vector<ChmObject> objects;
    if (host.Open(path, handle, error) != ChmStatus::Ok || host.ListObjects(handle, objects, error) != ChmStatus::Ok) {
        Failure(file, "not extracted: " + error);
        return kExitFailed;
    }
    CExtractFolder folder(m_options.m_items[1]);
    if (!folder.Prepare(error)) {
        Failure(file, "not extracted: " + error);
        return kExitFailed;
    }

    // The names are looked at before anything is read: a refused one is never asked for.
    std::vector<std::string> names; // as the reader is asked for them
    std::vector<std::string> relatives;
    // names, relatives and taken grow together, so one index fits all three; a refused object is
    // in none of them. These pointers lead into objects, which must not change from here on.
    std::vector<const ChmObject*> taken;
    for (const ChmObject& object : objects) {
        std::string refusal;
        std::string relative = CExtractFolder::RelativePathOf(object.strPath, refusal);
        if (relative.empty()) {
            Failure(object.strPath, "refused: " + refusal);
            continue;
        }
        names.push_back("/" + relative);
        relatives.push_back(std::move(relative));
        taken.push_back(&object);
    }

    std::size_t done = 0;
    const auto extract = [&](std::size_t index, ChmStatus objectStatus, std::string& bytes) {
        if (m_interrupt)
            return false;
        const std::string& name = taken[index]->strPath;
        std::string reason;
        if (objectStatus != ChmStatus::Ok) {
            // With a status other than Ok, bytes is used as the text of the error, not as
            // contents.
            Failure(name, "not extracted: " + bytes);
        } else if (const auto outcome = folder.Write(relatives[index], bytes, reason);
                   outcome == CExtractFolder::Outcome::Done) {
            ++done;
        } else {
            Failure(name, (outcome == CExtractFolder::Outcome::Refused ? "refused: " : "not extracted: ") + reason);
        }
        return !m_interrupt;
    };
    const ChmStatus status = host.ReadObjects(handle, names, extract, error);
    // The interrupt is looked at before status, so that a stopped run is reported as stopped and
    // not as a failed read.
    if (m_interrupt)
        return Interrupted(Plural(done, "file") + " of " + std::to_string(objects.size())
            + " extracted, each of them whole; the rest are not");
    if (status != ChmStatus::Ok)
        Failure(file, "not all extracted: " + error);
    // The total counts refused names too: ten objects with one refused and nine written give 9 of
    // 10.
    Line("Extracted " + std::to_string(done) + " of " + Plural(objects.size(), "file") + " into " + folder.Folder());
    return ExitCode();
}
