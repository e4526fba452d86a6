/*
 * Ties finished downloads to their validators through a text note that is read afresh on each
 * call, so no state is held between calls. KeepFinishedValidator reads the old lines, filters
 * them, adds the new one and replaces the note as a whole; FindKeptValidator reads the same lines
 * and believes one only while its file still matches. Both build on ReadNote, which skips a
 * malformed line by itself and keeps the rest usable.
 */
#include "core/download/DownloadValidators.h"

#include "core/download/CDownloadFile.h"
#include "platform/Platform.h"

#include <optional>
#include <string_view>
#include <vector>

namespace {

// Far more lines than a folder of help files needs.
constexpr std::size_t kMaxNoteSize = 4 * 1024 * 1024;

// One line of the note: what the file looked like when it was noted, and its validator. strName
// has no folder, since the note lies beside the file.
struct NoteLine
{
    std::string strName;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::uint64_t inode = 0;
    std::string strValidator;
};

// "docs/a.chm" gives "docs", a bare "a.chm" gives "." and "/a.chm" gives "/": a slash at position
// 0 is kept, as cutting it would leave an empty folder.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string NotePathFor(const std::string& path)
{
    return FolderOf(path) + "/" + kValidatorNoteName;
}

// A tab separates fields and a line break ends a line, so a name holding one could not be read
// back; such a file gets no line.
bool IsNoteName(std::string_view name)
{
    return !name.empty() && name.find_first_of("\t\r\n") == std::string_view::npos;
}

// Takes plain digits only: "120" grows as 1, 12, 120, while "-5", " 5" and an empty field give
// nullopt.
std::optional<std::int64_t> ParseNumber(std::string_view text)
{
    if (text.empty() || text.size() > 19)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "name TAB size TAB seconds TAB nanoseconds TAB inode TAB validator"; nullopt for anything else.
std::optional<NoteLine> ParseLine(std::string_view text)
{
    std::vector<std::string_view> fields;
    // Splits at each tab and keeps empty fields; the round that finds no tab pushes the rest and
    // ends the loop. A tab inside the validator would make a seventh field, and the count below
    // then refuses the line.
    for (std::size_t start = 0;;) {
        const std::size_t tab = text.find('\t', start);
        fields.push_back(text.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            break;
        start = tab + 1;
    }
    if (fields.size() != 6 || !IsNoteName(fields[0]))
        return std::nullopt;
    NoteLine line;
    line.strName = std::string(fields[0]);
    const auto size = ParseNumber(fields[1]);
    const auto seconds = ParseNumber(fields[2]);
    const auto nanoseconds = ParseNumber(fields[3]);
    const auto inode = ParseNumber(fields[4]);
    line.strValidator = std::string(fields[5]);
    // The note can be edited by hand, so its validator must pass the same test as one about to be
    // written.
    if (!size || !seconds || !nanoseconds || !inode || !CDownloadFile::IsUsableValidator(line.strValidator))
        return std::nullopt;
    line.size = static_cast<std::uint64_t>(*size);
    line.modifiedSeconds = *seconds;
    line.modifiedNanoseconds = *nanoseconds;
    line.inode = static_cast<std::uint64_t>(*inode);
    return line;
}

std::vector<NoteLine> ReadNote(const std::string& notePath)
{
    std::vector<NoteLine> lines;
    // Anything but a regular file counts as no note, and so does a failed read: callers see an
    // empty list either way.
    const auto status = platform::LinkStatusOf(notePath);
    std::string text;
    if (!status || status->kind != platform::FileStatus::Kind::Regular
        || !platform::ReadFile(notePath, text, kMaxNoteSize))
        return lines;
    for (std::size_t start = 0; start < text.size();) {
        // A last line without a line break makes find return npos; min turns that into the text's
        // length, so the line is still parsed and start then lies past the end.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (auto line = ParseLine(std::string_view(text).substr(start, end - start)))
            lines.push_back(std::move(*line));
        start = end + 1;
    }
    return lines;
}

// Whether the file at path is still the one the line was written for.
bool Matches(const NoteLine& line, const std::string& path)
{
    // The inode catches a replacement that has the same size and time as the old file.
    const auto status = platform::LinkStatusOf(path);
    return status && status->kind == platform::FileStatus::Kind::Regular && status->size == line.size
        && status->modifiedSeconds == line.modifiedSeconds && status->modifiedNanoseconds == line.modifiedNanoseconds
        && status->inode == line.inode;
}

// ParseLine takes fields by position, so the order here and there must change together.
std::string LineText(const NoteLine& line)
{
    return line.strName + "\t" + std::to_string(line.size) + "\t" + std::to_string(line.modifiedSeconds) + "\t"
        + std::to_string(line.modifiedNanoseconds) + "\t" + std::to_string(line.inode) + "\t" + line.strValidator
        + "\n";
}

} // namespace

void KeepFinishedValidator(const std::string& path, const std::string& validator)
{
    const std::string folder = FolderOf(path);
    const std::string name = NameOf(path);
    const std::string notePath = NotePathFor(path);
    const std::vector<NoteLine> old = ReadNote(notePath);
    const bool keep = IsNoteName(name) && CDownloadFile::IsUsableValidator(validator);
    if (old.empty() && !keep)
        return; // nothing to forget, nothing to note
    std::string text;
    // Lines of files that are gone or replaced since are dropped as the note is rewritten.
    for (const NoteLine& line : old) {
        // The file's own old line is dropped in any case: that is how an empty validator forgets
        // it, and why noting a file again does not leave two lines.
        if (line.strName != name && Matches(line, folder + "/" + line.strName))
            text += LineText(line);
    }
    if (keep) {
        // The figures are read now, so the file must already be in its final place when this
        // function is called.
        const auto status = platform::LinkStatusOf(path);
        if (status && status->kind == platform::FileStatus::Kind::Regular)
            text += LineText(
                { name, status->size, status->modifiedSeconds, status->modifiedNanoseconds, status->inode, validator });
    }
    std::string error;
    // With no line left the note itself goes, instead of staying behind empty.
    if (text.empty())
        platform::RemoveFile(notePath);
    else
        platform::WriteFileReplacing(notePath, text, error);
}

std::string FindKeptValidator(const std::string& path)
{
    const std::string name = NameOf(path);
    for (const NoteLine& line : ReadNote(NotePathFor(path))) {
        // The first line of that name decides; if it no longer matches, later ones are not tried.
        if (line.strName == name)
            return Matches(line, path) ? line.strValidator : std::string();
    }
    return {};
}
