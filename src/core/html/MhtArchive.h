#pragma once

// Web archives (.mht, .mhtml) inside help files: a MIME message (RFC 2557), usually
// multipart/related, whose first HTML part is the page and whose other parts are its
// pictures and style sheets, each in quoted-printable, base64 or as written. Browsers show
// such archives only from local files, so the viewer serves the page itself. The archive
// is outside input: every header and part is read within the bytes there, nested parts at
// most a few levels deep, and damaged input gives whatever parts could be read.

#include <string>
#include <string_view>
#include <vector>

struct MhtPart
{
    std::string strType; // "text/html": lower case, without parameters; "text/plain" when none
    std::string strCharset; // the charset parameter as written; empty when none
    std::string strLocation; // Content-Location, as written
    std::string strContentId; // Content-ID without its angle brackets
    std::string bytes; // decoded from its transfer encoding
};

struct MhtArchive
{
    std::vector<MhtPart> parts; // nested multiparts flattened, in order
    // The page: the part the root's start parameter names, else the first text/html part;
    // parts.size() when there is none.
    std::size_t nPage = 0;
};

// ".mht" or ".mhtml", in any case.
bool IsMhtPath(std::string_view strPath);
MhtArchive ReadMhtArchive(std::string_view bytes);
// Replaces an archive's bytes by those of its page; strCharset gets the charset its part
// names (as written, empty when none). False, with bytes unchanged, when it holds no page.
bool TakeMhtPage(std::string& bytes, std::string& strCharset);
