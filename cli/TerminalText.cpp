/*
 * Replaces what a terminal would act on, one UTF-8 sequence at a time, and passes the rest
 * through.
 */
#include "TerminalText.h"

#include "core/text/Utf8.h"

bool IsTerminalControl(std::uint32_t code)
{
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || (code >= 0x202A && code <= 0x202E)
        || (code >= 0x2066 && code <= 0x2069);
}

std::size_t Utf8SequenceAt(std::string_view text, std::size_t pos, std::uint32_t& code)
{
    std::size_t length = 0;
    if (!utf::DecodeUtf8At(text, pos, code, length))
        return 0;
    // The smallest code point for each sequence length, indexed by that length: U+002F in two
    // bytes is below 0x80 and gives 0.
    constexpr std::uint32_t kSmallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

std::string TerminalSafe(std::string_view text, char replacement)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t code = 0;
        std::size_t length = Utf8SequenceAt(text, i, code);
        // A byte outside valid UTF-8 is judged alone by its value: 0x9B is replaced, 0xE9 stays.
        if (length == 0) {
            length = 1;
            code = static_cast<unsigned char>(text[i]);
        }
        if (IsTerminalControl(code))
            out += replacement;
        else
            out.append(text, i, length);
        i += length;
    }
    return out;
}
