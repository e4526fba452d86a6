#include "core/download/DownloadNames.h"

#include <fstream>

namespace {

// An index line is a URL; anything longer is not one.
constexpr std::size_t kMaxLineLength = 64 * 1024;

} // namespace

std::string GetObjectFileName(const std::string& object)
{
    if (object.size() <= 1)
        return object;
    std::size_t pos = object.rfind('/');
    if (pos == std::string::npos)
        pos = object.rfind('\\');
    if (pos == std::string::npos)
        return object;
    return object.substr(pos + 1);
}

std::string ReadFirstLine(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::string line;
    char c = 0;
    while (in.get(c) && c != '\n') {
        if (line.size() >= kMaxLineLength)
            return {};
        line += c;
    }
    // A line end written as CR LF counts as one, as text mode reads it.
    if (c == '\n' && !line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}
