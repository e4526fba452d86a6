#pragma once

// The demo's download server: answers GET requests with the files of one folder, as a
// web server would serve the suite's help files. Byte ranges are answered with 206 (so
// a download can resume); names match ignoring case, as on the suite's servers; nothing
// outside the folder can be reached.

#include <string>

namespace httplib {
class Server;
}

// Registers the handler that serves root on server.
void ServeFolder(httplib::Server& server, const std::string& root);

// The file below root for a request path, or empty when the path leaves root, names a
// hidden entry or no regular file.
std::string ResolveServedFile(const std::string& root, const std::string& requestPath);
