#pragma once

// Character references of HTML text ("&amp;", "&#228;", "&#xE4;", "&auml"), decoded after
// the HTML5 rules that matter for help pages: the named references of HTML 4 (and &apos;),
// the Latin-1 ones also without ';' (in attribute values only when no letter, digit or '='
// follows), numbers 0x80-0x9F read as Windows-1252, and nothing that is not a character
// (0, surrogates, beyond U+10FFFF) but U+FFFD. Anything else stays as written.

#include <string>
#include <string_view>

// Appends text with its references decoded to out.
void AppendHtmlDecoded(std::string_view text, bool bInAttribute, std::string& out);
