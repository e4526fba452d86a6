#pragma once

// Text from outside the program (help-file titles and topics, file names, a server's words,
// the database's texts) on its way to a terminal. A terminal obeys more than ESC: the C1
// controls U+0080 to U+009F (U+009B is a one-character CSI, and an 8-bit terminal takes the
// lone byte 0x9B so too), and the bidirectional overrides and isolates reorder everything
// after them on the line, so that a name can show as another. Every line of t7helper-cli
// that holds such text goes through TerminalSafe; the JSON writer escapes the same
// characters.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// C0, DEL, C1, U+202A to U+202E and U+2066 to U+2069.
bool IsTerminalControl(std::uint32_t code);

// The length of the valid UTF-8 sequence at text[pos] (pos < text.size()) with its code
// point, or 0 when there is none: a stray or cut byte, an overlong form, a surrogate, a
// value beyond U+10FFFF.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t pos, std::uint32_t& code);

// Each terminal control as one replacement character; a byte that is no UTF-8 stays as it
// is unless it is one of 0x80 to 0x9F, which an 8-bit terminal takes for C1. Everything
// else is unchanged. Names take '?', which shows that something was there; running text
// (a page's title or snippet) takes ' ', as a line break in it reads.
std::string TerminalSafe(std::string_view text, char replacement = '?');
