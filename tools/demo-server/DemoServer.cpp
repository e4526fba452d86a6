/*
 * Answers GET requests with files from one root folder. The handler that ServeFolder registers
 * passes the request path through ResolveServedFile, answers 404 when that yields nothing and 403
 * when the file cannot be opened, and otherwise streams it in pieces from one open stream shared
 * with the content provider.
 */
#include "DemoServer.h"

#include "core/text/Ascii.h"
#include "platform/Platform.h"

#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include <sys/stat.h>

namespace {

std::string ContentTypeOf(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    const std::string ending = dot == std::string::npos ? std::string() : ascii::Lower(path.substr(dot + 1));
    if (ending == "txt" || ending == "ini")
        return "text/plain";
    if (ending == "htm" || ending == "html")
        return "text/html";
    if (ending == "chm")
        return "application/vnd.ms-htmlhelp";
    return "application/octet-stream";
}

} // namespace

std::string ResolveServedFile(const std::string& root, const std::string& requestPath)
{
    // The path later goes through c_str(), where a NUL would cut it short, so the name checked and
    // the name used would differ.
    if (requestPath.empty() || requestPath[0] != '/' || requestPath.find('\\') != std::string::npos
        || requestPath.find('\0') != std::string::npos)
        return {};
    // Every segment must be a plain name: no "..", no hidden entries, no empty ones.
    std::size_t start = 1;
    // With <= a trailing slash still yields one last, empty segment: "/docs/" has size 6, start
    // reaches 6, and the path is refused.
    while (start <= requestPath.size()) {
        std::size_t end = requestPath.find('/', start);
        if (end == std::string::npos)
            end = requestPath.size();
        const std::string segment = requestPath.substr(start, end - start);
        if (segment.empty() || segment[0] == '.')
            return {};
        start = end + 1;
    }
    std::string path = platform::ResolvePath(root + requestPath);
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return path;
}

void ServeFolder(httplib::Server& server, const std::string& root)
{
    // root is copied into the handler, which outlives this call.
    server.Get(".*", [root](const httplib::Request& request, httplib::Response& response) {
        const std::string path = ResolveServedFile(root, request.path);
        if (path.empty()) {
            response.status = 404;
            response.set_content("Not Found", "text/plain");
            return;
        }
        // The size of what was opened, not of what the name showed a moment ago.
        auto file = std::make_shared<std::ifstream>(path, std::ios::binary | std::ios::ate);
        // Opened at the end, the stream's position is the file size.
        const std::streamoff size = *file ? static_cast<std::streamoff>(file->tellg()) : -1;
        if (size < 0) {
            response.status = 403;
            response.set_content("Forbidden", "text/plain");
            return;
        }
        // Read piece by piece from the requested offset; ranges are cut by the library.
        response.set_content_provider(static_cast<std::size_t>(size), ContentTypeOf(path),
            [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                char buffer[64 * 1024];
                // A read that hit the end leaves fail bits set, and seekg would then do nothing.
                file->clear();
                file->seekg(static_cast<std::streamoff>(offset));
                const std::size_t wanted = std::min(length, sizeof buffer);
                file->read(buffer, static_cast<std::streamsize>(wanted));
                const std::streamsize got = file->gcount();
                // No bytes, as when the file has shrunk meanwhile, ends the transfer.
                if (got <= 0)
                    return false;
                return sink.write(buffer, static_cast<std::size_t>(got));
            });
    });
}
