/*
 * Finds the charset of a help file's bytes and converts them to UTF-8, or converts UTF-8 back into
 * a code page. For text, a declared charset comes first (byte order mark, XML declaration, meta
 * element), then a test for valid UTF-8, then the code page given by the caller. DecodeToUtf8 then
 * picks the decoder: UTF-8 and UTF-16 are handled by code of the program, most single-byte
 * charsets by tables built with iconv and kept for later calls, the rest by iconv itself. Names go
 * through CharsetForLabel first, so a caller may pass a page's label or an iconv name.
 */
#include "core/html/CodePage.h"

#include "core/html/CHtmlTokenizer.h"
#include "core/html/HtmlChars.h"
#include "core/text/Ascii.h"
#include "core/text/Utf8.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include <iconv.h>

namespace {

// iconv_open's failure value.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1); // NOLINT(performance-no-int-to-ptr)

using html::IsBlank;
using html::Trim;

// Primary language (the LCID's low 10 bits) -> ANSI code page, for the languages whose code
// page does not depend on the sub-language. Languages Windows writes only in Unicode are
// absent (they fall back to 1252, as unknown ones do).
struct LanguageCodePage
{
    std::uint16_t wLanguage;
    std::uint16_t wCodePage;
};

// Searched from the top for the first match. Languages whose code page depends on the sub-language
// are answered by the switch in CodePageNumberForLcid before this table is read, so a row for one
// of them would have no effect.
constexpr LanguageCodePage kLanguages[] = {
    { 0x01, 1256 }, // Arabic
    { 0x02, 1251 }, // Bulgarian
    { 0x03, 1252 }, // Catalan
    { 0x05, 1250 }, // Czech
    { 0x06, 1252 }, // Danish
    { 0x07, 1252 }, // German
    { 0x08, 1253 }, // Greek
    { 0x09, 1252 }, // English
    { 0x0A, 1252 }, // Spanish
    { 0x0B, 1252 }, // Finnish
    { 0x0C, 1252 }, // French
    { 0x0D, 1255 }, // Hebrew
    { 0x0E, 1250 }, // Hungarian
    { 0x0F, 1252 }, // Icelandic
    { 0x10, 1252 }, // Italian
    { 0x11, 932 }, // Japanese
    { 0x12, 949 }, // Korean
    { 0x13, 1252 }, // Dutch
    { 0x14, 1252 }, // Norwegian
    { 0x15, 1250 }, // Polish
    { 0x16, 1252 }, // Portuguese
    { 0x17, 1252 }, // Romansh
    { 0x18, 1250 }, // Romanian
    { 0x19, 1251 }, // Russian
    { 0x1B, 1250 }, // Slovak
    { 0x1C, 1250 }, // Albanian
    { 0x1D, 1252 }, // Swedish
    { 0x1E, 874 }, // Thai
    { 0x1F, 1254 }, // Turkish
    { 0x20, 1256 }, // Urdu
    { 0x21, 1252 }, // Indonesian
    { 0x22, 1251 }, // Ukrainian
    { 0x23, 1251 }, // Belarusian
    { 0x24, 1250 }, // Slovenian
    { 0x25, 1257 }, // Estonian
    { 0x26, 1257 }, // Latvian
    { 0x27, 1257 }, // Lithuanian
    { 0x28, 1251 }, // Tajik
    { 0x29, 1256 }, // Persian
    { 0x2A, 1258 }, // Vietnamese
    { 0x2D, 1252 }, // Basque
    { 0x2E, 1252 }, // Sorbian
    { 0x2F, 1251 }, // Macedonian
    { 0x32, 1252 }, // Tswana
    { 0x34, 1252 }, // Xhosa
    { 0x35, 1252 }, // Zulu
    { 0x36, 1252 }, // Afrikaans
    { 0x38, 1252 }, // Faroese
    { 0x3B, 1252 }, // Sami
    { 0x3C, 1252 }, // Irish
    { 0x3E, 1252 }, // Malay
    { 0x3F, 1251 }, // Kazakh
    { 0x40, 1251 }, // Kyrgyz
    { 0x41, 1252 }, // Swahili
    { 0x42, 1250 }, // Turkmen
    { 0x44, 1251 }, // Tatar
    { 0x52, 1252 }, // Welsh
    { 0x56, 1252 }, // Galician
    { 0x62, 1252 }, // Frisian
    { 0x64, 1252 }, // Filipino
    { 0x67, 1252 }, // Fulah
    { 0x68, 1252 }, // Hausa
    { 0x6A, 1252 }, // Yoruba
    { 0x6B, 1252 }, // Quechua
    { 0x6C, 1252 }, // Sesotho sa Leboa
    { 0x6D, 1251 }, // Bashkir
    { 0x6E, 1252 }, // Luxembourgish
    { 0x6F, 1252 }, // Greenlandic
    { 0x70, 1252 }, // Igbo
    { 0x7A, 1252 }, // Mapudungun
    { 0x7C, 1252 }, // Mohawk
    { 0x7E, 1252 }, // Breton
    { 0x80, 1256 }, // Uyghur
    { 0x82, 1252 }, // Occitan
    { 0x83, 1252 }, // Corsican
    { 0x84, 1252 }, // Alsatian
    { 0x85, 1251 }, // Sakha
    { 0x86, 1252 }, // K'iche'
    { 0x87, 1252 }, // Kinyarwanda
    { 0x88, 1252 }, // Wolof
    { 0x8C, 1256 }, // Dari
    { 0x91, 1252 }, // Scottish Gaelic
    { 0x92, 1256 }, // Central Kurdish
};

// Splits the LCID into language and sub-language and lets the special cases go before the table.
// 0x0419 has language 0x19 and sub-language 1, matches no case and finds 1251 in the table.
unsigned CodePageNumberForLcid(std::uint32_t dwLcid)
{
    const unsigned language = dwLcid & 0x3FF;
    // The six bits above the language: 0x0C1A gives language 0x1A and sub-language 3, one of the
    // Cyrillic variants below.
    const unsigned sub = (dwLcid >> 10) & 0x3F;
    switch (language) {
    case 0x04: // Chinese: Taiwan, Hong Kong, Macao and the neutral Traditional write Big5
        // 0x0404 has sub-language 1 and gives 950; 0x0804 has sub-language 2 and gives 936, as
        // does any sub-language not named here.
        return (sub == 0x01 || sub == 0x03 || sub == 0x05 || sub == 0x1F) ? 950 : 936;
    case 0x1A: // Croatian, Serbian and Bosnian: the Cyrillic variants
        return (sub == 0x03 || sub == 0x07 || sub == 0x08 || sub == 0x0A || sub == 0x0C || sub == 0x19 || sub == 0x1B)
            ? 1251
            : 1250;
    case 0x2C: // Azeri: Latin 0x042C, 0x782C; Cyrillic 0x082C, 0x742C
        return (sub == 0x02 || sub == 0x1D) ? 1251 : 1254;
    case 0x43: // Uzbek: Latin 0x0443, 0x7C43; Cyrillic 0x0843, 0x7843
        return (sub == 0x02 || sub == 0x1E) ? 1251 : 1254;
    case 0x50: // Mongolian in Cyrillic; the traditional script has no ANSI code page
        return sub == 0x02 ? 1252 : 1251;
    case 0x46: // Punjabi in Arabic script (Pakistan)
    case 0x59: // Sindhi (Pakistan)
        return sub == 0x02 ? 1256 : 1252;
    case 0x5D: // Inuktitut (Latin)
    case 0x5F: // Tamazight (Latin)
        return 1252;
    default:
        break;
    }
    for (const LanguageCodePage& entry : kLanguages) {
        if (entry.wLanguage == language)
            return entry.wCodePage;
    }
    return 1252;
}

// A charset label as pages write it -> the iconv name of what Windows (and browsers, after
// the WHATWG Encoding Standard) decode it as. The names of the result are labels too, so
// that DecodeToUtf8 takes either.
struct Label
{
    // Must be in lower case: CharsetForLabel lowers the page's label and then compares exactly.
    std::string_view label;
    // Must be spelled as in kSingleByte and in the comparisons with "UTF-8" and "UTF-16LE", which
    // are exact; another spelling would lead to a different decoder.
    std::string_view charset;
};

// Several labels lead to a wider charset than they name, such as gb2312 to CP936 and euc-kr to
// CP949, so that pages using the additional characters still decode. Plain "utf-16" is taken as
// little-endian.
constexpr Label kLabels[] = {
    { "utf-8", "UTF-8" },
    { "utf8", "UTF-8" },
    { "unicode-1-1-utf-8", "UTF-8" },
    { "x-unicode20utf8", "UTF-8" },
    { "unicode11utf8", "UTF-8" },
    { "unicode20utf8", "UTF-8" },
    // Latin-1 and ASCII pages are Windows-1252 in every browser.
    { "iso-8859-1", "CP1252" },
    { "iso8859-1", "CP1252" },
    { "iso88591", "CP1252" },
    { "iso_8859-1", "CP1252" },
    { "iso_8859-1:1987", "CP1252" },
    { "latin1", "CP1252" },
    { "l1", "CP1252" },
    { "cp819", "CP1252" },
    { "ibm819", "CP1252" },
    { "iso-ir-100", "CP1252" },
    { "csisolatin1", "CP1252" },
    { "us-ascii", "CP1252" },
    { "ascii", "CP1252" },
    { "ansi_x3.4-1968", "CP1252" },
    { "x-user-defined", "CP1252" },
    { "windows-1252", "CP1252" },
    { "x-cp1252", "CP1252" },
    { "cp1252", "CP1252" },
    { "windows-1250", "CP1250" },
    { "x-cp1250", "CP1250" },
    { "cp1250", "CP1250" },
    { "windows-1251", "CP1251" },
    { "x-cp1251", "CP1251" },
    { "cp1251", "CP1251" },
    { "windows-1253", "CP1253" },
    { "x-cp1253", "CP1253" },
    { "cp1253", "CP1253" },
    { "windows-1254", "CP1254" },
    { "x-cp1254", "CP1254" },
    { "cp1254", "CP1254" },
    { "iso-8859-9", "CP1254" },
    { "iso8859-9", "CP1254" },
    { "iso_8859-9", "CP1254" },
    { "latin5", "CP1254" },
    { "l5", "CP1254" },
    { "windows-1255", "CP1255" },
    { "x-cp1255", "CP1255" },
    { "cp1255", "CP1255" },
    { "windows-1256", "CP1256" },
    { "x-cp1256", "CP1256" },
    { "cp1256", "CP1256" },
    { "windows-1257", "CP1257" },
    { "x-cp1257", "CP1257" },
    { "cp1257", "CP1257" },
    { "windows-1258", "CP1258" },
    { "x-cp1258", "CP1258" },
    { "cp1258", "CP1258" },
    { "windows-874", "CP874" },
    { "cp874", "CP874" },
    { "dos-874", "CP874" },
    { "tis-620", "CP874" },
    { "iso-8859-11", "CP874" },
    { "iso8859-11", "CP874" },
    { "shift_jis", "CP932" },
    { "shift-jis", "CP932" },
    { "sjis", "CP932" },
    { "x-sjis", "CP932" },
    { "ms_kanji", "CP932" },
    { "csshiftjis", "CP932" },
    { "windows-31j", "CP932" },
    { "ms932", "CP932" },
    { "cp932", "CP932" },
    { "euc-jp", "EUC-JP" },
    { "x-euc-jp", "EUC-JP" },
    { "cseucpkdfmtjapanese", "EUC-JP" },
    { "iso-2022-jp", "ISO-2022-JP" },
    { "csiso2022jp", "ISO-2022-JP" },
    { "gb2312", "CP936" },
    { "gbk", "CP936" },
    { "x-gbk", "CP936" },
    { "cp936", "CP936" },
    { "ms936", "CP936" },
    { "windows-936", "CP936" },
    { "chinese", "CP936" },
    { "csgb2312", "CP936" },
    { "csiso58gb231280", "CP936" },
    { "gb_2312", "CP936" },
    { "gb_2312-80", "CP936" },
    { "iso-ir-58", "CP936" },
    { "euc-cn", "CP936" },
    { "gb18030", "GB18030" },
    { "euc-kr", "CP949" },
    { "ks_c_5601-1987", "CP949" },
    { "ks_c_5601-1989", "CP949" },
    { "ksc5601", "CP949" },
    { "ksc_5601", "CP949" },
    { "korean", "CP949" },
    { "csksc56011987", "CP949" },
    { "iso-ir-149", "CP949" },
    { "cseuckr", "CP949" },
    { "windows-949", "CP949" },
    { "cp949", "CP949" },
    { "uhc", "CP949" },
    { "big5", "CP950" },
    { "big5-hkscs", "CP950" },
    { "cn-big5", "CP950" },
    { "csbig5", "CP950" },
    { "x-x-big5", "CP950" },
    { "cp950", "CP950" },
    { "windows-950", "CP950" },
    { "iso-8859-2", "ISO-8859-2" },
    { "iso8859-2", "ISO-8859-2" },
    { "iso_8859-2", "ISO-8859-2" },
    { "latin2", "ISO-8859-2" },
    { "l2", "ISO-8859-2" },
    { "iso-8859-3", "ISO-8859-3" },
    { "latin3", "ISO-8859-3" },
    { "iso-8859-4", "ISO-8859-4" },
    { "latin4", "ISO-8859-4" },
    { "iso-8859-5", "ISO-8859-5" },
    { "iso8859-5", "ISO-8859-5" },
    { "cyrillic", "ISO-8859-5" },
    { "iso-8859-6", "ISO-8859-6" },
    { "arabic", "ISO-8859-6" },
    { "iso-8859-7", "ISO-8859-7" },
    { "iso8859-7", "ISO-8859-7" },
    { "greek", "ISO-8859-7" },
    { "iso-8859-8", "ISO-8859-8" },
    { "iso-8859-8-i", "ISO-8859-8" },
    { "hebrew", "ISO-8859-8" },
    { "iso-8859-10", "ISO-8859-10" },
    { "iso-8859-13", "ISO-8859-13" },
    { "iso-8859-14", "ISO-8859-14" },
    { "iso-8859-15", "ISO-8859-15" },
    { "iso8859-15", "ISO-8859-15" },
    { "latin9", "ISO-8859-15" },
    { "l9", "ISO-8859-15" },
    { "iso-8859-16", "ISO-8859-16" },
    { "koi8-r", "KOI8-R" },
    { "koi8", "KOI8-R" },
    { "koi", "KOI8-R" },
    { "cskoi8r", "KOI8-R" },
    { "koi8-u", "KOI8-U" },
    { "koi8-ru", "KOI8-U" },
    { "ibm866", "CP866" },
    { "cp866", "CP866" },
    { "866", "CP866" },
    { "csibm866", "CP866" },
    { "macintosh", "MACINTOSH" },
    { "mac", "MACINTOSH" },
    { "x-mac-roman", "MACINTOSH" },
    { "x-mac-cyrillic", "MAC-CYRILLIC" },
    { "x-mac-ukrainian", "MAC-CYRILLIC" },
    { "mac-cyrillic", "MAC-CYRILLIC" },
    { "utf-16le", "UTF-16LE" },
    { "utf-16", "UTF-16LE" },
    { "unicode", "UTF-16LE" },
    { "ucs-2", "UTF-16LE" },
    { "csunicode", "UTF-16LE" },
    { "unicodefeff", "UTF-16LE" },
    { "utf-16be", "UTF-16BE" },
    { "unicodefffe", "UTF-16BE" },
};

// Charsets whose bytes each stand for one character: decoded by a table, not by iconv.
constexpr std::string_view kSingleByte[]
    = { "CP1250", "CP1251", "CP1252", "CP1253", "CP1254", "CP1256", "CP1257", "CP874", "ISO-8859-2", "ISO-8859-3",
          "ISO-8859-4", "ISO-8859-5", "ISO-8859-6", "ISO-8859-7", "ISO-8859-8", "ISO-8859-10", "ISO-8859-13",
          "ISO-8859-14", "ISO-8859-15", "ISO-8859-16", "KOI8-R", "KOI8-U", "CP866", "MACINTOSH", "MAC-CYRILLIC" };

// The "extract a character encoding from a meta element" algorithm: charset=value in a
// content attribute.
std::string_view CharsetFromContent(std::string_view content)
{
    // In "text/html; charset=windows-1251" the word is found at 11, the '=' at 18, and the value
    // runs from 19 to the end. The result is a view into content and lives no longer than it.
    for (std::size_t pos = 0;;) {
        std::size_t at = std::string_view::npos;
        // Written as a sum because content.size() - 7 would wrap around for a content shorter than
        // the word.
        for (std::size_t i = pos; i + 7 <= content.size(); ++i) {
            if (ascii::EqualsNoCase(content.substr(i, 7), "charset")) {
                at = i;
                break;
            }
        }
        if (at == std::string_view::npos)
            return {};
        std::size_t i = at + 7;
        while (i < content.size() && IsBlank(content[i]))
            ++i;
        if (i >= content.size() || content[i] != '=') {
            // The word without a '=' is no declaration; the search goes on behind it, so "charset
            // charset=gbk" still gives gbk. Starting again at the same place would loop forever.
            pos = at + 7;
            continue;
        }
        ++i;
        while (i < content.size() && IsBlank(content[i]))
            ++i;
        if (i >= content.size())
            return {};
        if (content[i] == '"' || content[i] == '\'') {
            // A quoted value needs a closing quote of the same kind; without it there is no
            // charset at all rather than a guess at where it ends.
            const std::size_t close = content.find(content[i], i + 1);
            if (close == std::string_view::npos)
                return {};
            return content.substr(i + 1, close - i - 1);
        }
        // An unquoted value ends at a blank or semicolon: "gbk; x" gives "gbk". It may be empty,
        // which CharsetForLabel then does not know.
        std::size_t end = i;
        while (end < content.size() && !IsBlank(content[end]) && content[end] != ';')
            ++end;
        return content.substr(i, end - i);
    }
}

// <?xml version="1.0" encoding="..."?> at the very start.
std::string_view XmlDeclarationEncoding(std::string_view html)
{
    // Compared at position 0, so even a blank before the declaration makes it count for nothing.
    if (html.compare(0, 5, "<?xml") != 0)
        return {};
    // Cuts the text at the end of the declaration, so that the word "encoding" further down the
    // page is not taken for it. Without "?>" the end is npos and the whole text is searched.
    const std::size_t end = html.find("?>");
    const std::string_view declaration = html.substr(0, end);
    const std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return {};
    std::size_t i = at + 8;
    while (i < declaration.size() && IsBlank(declaration[i]))
        ++i;
    if (i >= declaration.size() || declaration[i] != '=')
        return {};
    ++i;
    while (i < declaration.size() && IsBlank(declaration[i]))
        ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
        return {};
    const std::size_t close = declaration.find(declaration[i], i + 1);
    return close == std::string_view::npos ? std::string_view() : declaration.substr(i + 1, close - i - 1);
}

// ---- decoding ----

void AppendReplacement(std::string& out)
{
    // U+FFFD, the replacement character, in UTF-8.
    out += "\xEF\xBF\xBD";
}

// Length of the valid UTF-8 sequence at text[pos], or 0; *pBad gets the length of the
// maximal invalid part to replace by one U+FFFD (as the WHATWG decoder does).
std::size_t ValidUtf8Length(std::string_view text, std::size_t pos, std::size_t& bad)
{
    // Reads without a bounds check: pos must lie inside text, and the loop below tests each
    // further position before it reads there.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    std::size_t length = 0;
    // The range allowed for the next byte. Some lead bytes narrow it for the second byte; after
    // that the full range of continuation bytes applies again.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only begin an overlong form of an ASCII
    // character.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After 0xE0 a second byte below 0xA0 would be overlong; after 0xED one above 0x9F would
        // encode a surrogate.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // After 0xF0 a second byte below 0x90 would be overlong; after 0xF4 one above 0x8F would
        // pass U+10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        bad = 1;
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (pos + k >= text.size()) {
            bad = k;
            return 0;
        }
        const unsigned char next = byte(pos + k);
        if (next < low || next > high) {
            // The bytes accepted so far form the invalid part, and the offending one is read anew.
            // In E2 82 41 the third byte fails at k = 2: two bytes become one U+FFFD and the 'A'
            // survives.
            bad = k;
            return 0;
        }
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

// Length of the leading part of text that is valid UTF-8.
std::size_t ValidUtf8Prefix(std::string_view text)
{
    std::size_t pos = 0;
    const std::size_t size = text.size();
    while (pos < size) {
        // Eight ASCII bytes at a time.
        while (pos + 8 <= size) {
            std::uint64_t block;
            // Copied instead of read through a cast pointer, since the position need not be
            // aligned for a 64-bit access.
            std::memcpy(&block, text.data() + pos, 8);
            // Tests the top bit of all eight bytes together, which works in either byte order.
            // When one is set, the code below advances singly to the byte that has it.
            if (block & 0x8080808080808080ull)
                break;
            pos += 8;
        }
        if (pos >= size)
            break;
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        std::size_t bad = 0;
        const std::size_t length = ValidUtf8Length(text, pos, bad);
        if (length == 0)
            return pos;
        pos += length;
    }
    return size;
}

// Drops a byte order mark, returns valid text as a plain copy, and otherwise alternates between
// valid runs and replacements. "a", FF, "b" gives a run of 1, one U+FFFD for the bad byte, then
// another run of 1.
std::string DecodeUtf8(std::string_view bytes)
{
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.remove_prefix(3);
    std::size_t valid = ValidUtf8Prefix(bytes);
    if (valid == bytes.size())
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 16);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        out.append(bytes.data() + pos, valid);
        pos += valid;
        if (pos >= bytes.size())
            break;
        std::size_t bad = 1;
        // Called for the length of the bad part alone. ValidUtf8Prefix stopped at this position,
        // so the sequence is invalid and bad is at least 1, which keeps the loop moving.
        ValidUtf8Length(bytes, pos, bad);
        AppendReplacement(out);
        pos += bad;
        valid = ValidUtf8Prefix(bytes.substr(pos));
    }
    return out;
}

std::string DecodeUtf16(std::string_view bytes, bool bBigEndian)
{
    // Rounds down, so an odd last byte is no part of any unit; it becomes one U+FFFD at the end.
    const std::size_t units = bytes.size() / 2;
    std::string out = utf::Utf16ToUtf8(units, [&](std::size_t i) {
        const auto b0 = static_cast<unsigned char>(bytes[2 * i]);
        const auto b1 = static_cast<unsigned char>(bytes[2 * i + 1]);
        // The bytes 41 04 give 0x0441 in little-endian order and 0x4104 in big-endian order.
        return static_cast<std::uint32_t>(bBigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
    });
    if (bytes.size() % 2 != 0)
        AppendReplacement(out);
    return out;
}

// A single-byte charset's 128 upper characters in UTF-8 (at most 3 bytes each).
struct ByteTable
{
    // Zero-filled behind shorter characters, because DecodeSingleByte copies all three bytes and
    // then advances by the length.
    std::array<std::array<char, 3>, 128> utf8 {};
    std::array<unsigned char, 128> length {};
};

// Built once per charset with iconv, one byte at a time; nullptr when iconv lacks it.
const ByteTable* SingleByteTable(const std::string& charset)
{
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<ByteTable>> tables;
    // Held while a table is built as well, so two threads asking for the same charset do not build
    // it twice.
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = tables.find(charset);
    // The entry may hold a null pointer: a charset that iconv lacks is remembered too and not
    // tried again.
    if (found != tables.end())
        return found->second.get();
    std::unique_ptr<ByteTable> table;
    const iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd != kNoConverter) {
        table = std::make_unique<ByteTable>();
        for (unsigned i = 0; i < 128; ++i) {
            char in = static_cast<char>(0x80 + i);
            char outBytes[8];
            char* pIn = &in;
            char* pOut = outBytes;
            std::size_t inLeft = 1;
            std::size_t outLeft = sizeof outBytes;
            // Puts the converter back into its initial state, so that a byte that failed or was
            // held back does not affect the next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            const std::size_t result = iconv(cd, &pIn, &inLeft, &pOut, &outLeft);
            const auto produced = static_cast<std::size_t>(pOut - outBytes);
            // A byte without a character, one that yields nothing by itself, or a result too long
            // for the table becomes U+FFFD, so each entry has a length from 1 to 3.
            if (result == static_cast<std::size_t>(-1) || inLeft != 0 || produced == 0 || produced > 3) {
                std::memcpy(table->utf8[i].data(), "\xEF\xBF\xBD", 3);
                table->length[i] = 3;
            } else {
                std::memcpy(table->utf8[i].data(), outBytes, produced);
                table->length[i] = static_cast<unsigned char>(produced);
            }
        }
        iconv_close(cd);
    }
    // Taken before the move, which leaves table empty. The map owns the object and nothing here
    // removes entries, so the pointer stays good for later calls.
    const ByteTable* pTable = table.get();
    tables.emplace(charset, std::move(table));
    return pTable;
}

std::string DecodeSingleByte(std::string_view bytes, const ByteTable& table)
{
    std::string out;
    // Three bytes for each input byte is the most a table entry can give, so the loop needs no
    // check for space, not even for the fixed three-byte copy.
    out.resize(bytes.size() * 3);
    char* pOut = out.data();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            *pOut++ = c;
        } else {
            const unsigned i = byte - 0x80u;
            std::memcpy(pOut, table.utf8[i].data(), 3);
            pOut += table.length[i];
        }
    }
    out.resize(static_cast<std::size_t>(pOut - out.data()));
    return out;
}

// Multi-byte and stateful charsets through iconv in large steps; a byte it cannot read
// becomes U+FFFD and decoding goes on after it.
std::string DecodeWithIconv(std::string_view bytes, iconv_t cd)
{
    std::string out;
    // A first guess that the loop doubles when needed. The 16 extra bytes keep the size above
    // zero, without which doubling would not help.
    out.resize(bytes.size() * 2 + 16);
    std::size_t used = 0;
    // iconv takes a pointer to non-const characters, though it does not write to its input.
    char* pIn = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    const auto grow = [&] { out.resize(out.size() * 2); };
    while (inLeft > 0) {
        char* pOut = out.data() + used;
        std::size_t outLeft = out.size() - used;
        // iconv moves the pointers over what it has converted even when it then fails, so each
        // pass goes on where the last one stopped.
        const std::size_t result = iconv(cd, &pIn, &inLeft, &pOut, &outLeft);
        const int error = errno;
        // Kept as an offset because growing may move the buffer; pOut is set anew from it on each
        // pass.
        used = static_cast<std::size_t>(pOut - out.data());
        if (result != static_cast<std::size_t>(-1))
            continue;
        // The output is full but the input is fine: more room, then the same position again, with
        // no replacement.
        if (error == E2BIG) {
            grow();
            continue;
        }
        if (out.size() - used < 3)
            grow();
        std::memcpy(out.data() + used, "\xEF\xBF\xBD", 3);
        used += 3;
        // Skips a single byte after an invalid sequence, so that a valid character right behind a
        // stray lead byte is still read.
        if (error == EILSEQ && inLeft > 1) {
            ++pIn;
            --inLeft;
        } else {
            inLeft = 0; // an incomplete sequence at the end, or an error iconv should not give
        }
    }
    // Stateful charsets may hold a last character back (CP1258) or end in a shift state.
    for (int attempt = 0; attempt < 8; ++attempt) {
        char* pOut = out.data() + used;
        std::size_t outLeft = out.size() - used;
        const std::size_t result = iconv(cd, nullptr, nullptr, &pOut, &outLeft);
        const int error = errno;
        used = static_cast<std::size_t>(pOut - out.data());
        if (result != static_cast<std::size_t>(-1) || error != E2BIG)
            break;
        grow();
    }
    out.resize(used);
    return out;
}

} // namespace

std::string CodePageForLcid(std::uint32_t dwLcid)
{
    return "CP" + std::to_string(CodePageNumberForLcid(dwLcid));
}

std::string CharsetForLabel(std::string_view label)
{
    // " Shift_JIS " becomes "shift_jis" and so CP932. An unknown label gives an empty string, and
    // each caller chooses its own fallback.
    const std::string lower = ascii::Lower(std::string(Trim(label)));
    for (const Label& entry : kLabels) {
        if (entry.label == lower)
            return std::string(entry.charset);
    }
    return {};
}

std::string DeclaredCharset(std::string_view html)
{
    // Byte order marks come before anything the page says in its markup, because they show how its
    // bytes really are laid out.
    if (html.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return "UTF-8";
    if (html.compare(0, 2, "\xFF\xFE") == 0)
        return "UTF-16LE";
    if (html.compare(0, 2, "\xFE\xFF") == 0)
        return "UTF-16BE";
    // Browsers look at the first 1024 bytes; help pages put long comments first, so more.
    constexpr std::size_t kPrescan = 4096;
    // A tag that the limit cuts in two is dropped by the tokenizer, so a meta element counts only
    // when it ends within this part.
    html = html.substr(0, kPrescan);
    if (const std::string_view xml = XmlDeclarationEncoding(html); !xml.empty()) {
        std::string charset = CharsetForLabel(xml);
        // The declaration was readable byte by byte, which UTF-16 text would not be. A name that
        // is not known falls through to the meta elements.
        if (charset == "UTF-16LE" || charset == "UTF-16BE")
            return "UTF-8";
        if (!charset.empty())
            return charset;
    }
    CHtmlTokenizer tokenizer(html);
    for (CHtmlTokenizer::Token token; (token = tokenizer.Next()) != CHtmlTokenizer::Token::End;) {
        if (token != CHtmlTokenizer::Token::StartTag)
            continue;
        const std::string& tag = tokenizer.TagName();
        if (tag == "script" || tag == "style" || tag == "title" || tag == "textarea") {
            // Must come right after the start tag. Without it, a "<meta" inside a script's string
            // or a title would be read as a real element.
            tokenizer.RawTextUntilEndTag();
            continue;
        }
        if (tag != "meta")
            continue;
        std::string charset;
        if (const std::string* value = tokenizer.Attribute("charset")) {
            // A charset attribute settles this element even when its label is unknown: http-equiv
            // is then not looked at, and the search moves on to the next meta.
            charset = CharsetForLabel(*value);
        } else {
            const std::string* equiv = tokenizer.Attribute("http-equiv");
            const std::string* content = tokenizer.Attribute("content");
            if (equiv && content && ascii::EqualsNoCase(Trim(*equiv), "content-type"))
                charset = CharsetForLabel(CharsetFromContent(*content));
        }
        // A page whose markup was readable as ASCII is not UTF-16: browsers take UTF-8.
        if (charset == "UTF-16LE" || charset == "UTF-16BE")
            return "UTF-8";
        if (!charset.empty())
            return charset;
    }
    return {};
}

std::string DecodeToUtf8(std::string_view bytes, const std::string& strCharset)
{
    // Labels as pages write them, or iconv names ("UTF-16LE" from a byte order mark).
    std::string charset = CharsetForLabel(strCharset);
    // A name the label table lacks is left to iconv, trimmed and in ASCII capitals: "cp437" is
    // tried as "CP437".
    if (charset.empty()) {
        charset = std::string(Trim(strCharset));
        for (char& c : charset)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    if (charset == "UTF-16LE" || charset == "UTF-16BE") {
        // A byte order mark wins over the name.
        bool bBig = charset == "UTF-16BE";
        if (bytes.compare(0, 2, "\xFE\xFF") == 0 || bytes.compare(0, 2, "\xFF\xFE") == 0) {
            // One of the two marks was just found, so the first byte alone tells the order. The
            // mark is removed and does not show up as a character in the text.
            bBig = bytes[0] == '\xFE';
            bytes.remove_prefix(2);
        }
        return DecodeUtf16(bytes, bBig);
    }
    // A name that is empty or all blanks is read as Windows-1252, the same fallback as for unknown
    // languages.
    if (charset.empty())
        charset = "CP1252";
    if (charset == "UTF-8")
        return DecodeUtf8(bytes);
    // CP1255 and CP1258 are not in the list and go to iconv below, which may join a letter with
    // the mark that follows it; a table of single bytes cannot.
    for (const std::string_view single : kSingleByte) {
        if (single == charset) {
            if (const ByteTable* table = SingleByteTable(charset))
                return DecodeSingleByte(bytes, *table);
            break;
        }
    }
    const iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == kNoConverter) {
        // For a charset that iconv does not know, text in Windows-1252 is better than none: its
        // ASCII part stays readable. Should iconv lack that too, the UTF-8 decoder needs no
        // converter.
        const ByteTable* table = SingleByteTable("CP1252");
        return table ? DecodeSingleByte(bytes, *table) : DecodeUtf8(bytes);
    }
    std::string out = DecodeWithIconv(bytes, cd);
    iconv_close(cd);
    return out;
}

std::string UndeclaredCharset(std::string_view bytes, const std::string& strCodePage)
{
    const bool bMultiByte = std::any_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
    // Text with bytes above 0x7F that is valid UTF-8 throughout is hardly anything else. D0 9F
    // passes, while CF F0, two letters in CP1251, fails at the second byte and keeps the code
    // page. Pure ASCII keeps it as well.
    return bMultiByte && ValidUtf8Prefix(bytes) == bytes.size() ? "UTF-8" : strCodePage;
}

std::string HelpTextCharset(std::string_view bytes, const std::string& strCodePage)
{
    std::string strDeclared = DeclaredCharset(bytes);
    return strDeclared.empty() ? UndeclaredCharset(bytes, strCodePage) : strDeclared;
}

std::string DecodeHelpText(std::string_view bytes, const std::string& strCodePage)
{
    return DecodeToUtf8(bytes, HelpTextCharset(bytes, strCodePage));
}

std::string DecodeHelpName(std::string_view bytes, const std::string& strCodePage)
{
    const std::string charset = ascii::Lower(strCodePage);
    // No UTF-8 test for these code pages, since a name is short and a pair of its bytes can be
    // valid UTF-8 by chance: C4 A3 is one character in CP936 and also a well-formed two-byte
    // sequence.
    const bool bDoubleByte = charset == "cp932" || charset == "cp936" || charset == "cp949" || charset == "cp950";
    return DecodeToUtf8(bytes, bDoubleByte ? strCodePage : UndeclaredCharset(bytes, strCodePage));
}

// All or nothing, unlike decoding: when iconv reports a character it cannot convert, the result is
// empty instead of holding a replacement. Empty input gives an empty result too, so a caller
// cannot tell the two apart from the result alone.
std::string EncodeFromUtf8(std::string_view utf8, const std::string& strCharset)
{
    std::string charset = CharsetForLabel(strCharset);
    if (charset.empty())
        charset = std::string(Trim(strCharset));
    // Returned as it is, without a check that the text is valid.
    if (charset == "UTF-8")
        return std::string(utf8);
    const iconv_t cd = iconv_open(charset.c_str(), "UTF-8");
    if (cd == kNoConverter)
        return {};
    // There is no loop that grows this buffer, so it is sized generously at the start; if it were
    // still too small, the call would fail and the result be empty.
    std::string out(utf8.size() * 4 + 16, '\0');
    char* pIn = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* pOut = out.data();
    std::size_t outLeft = out.size();
    const std::size_t result = iconv(cd, &pIn, &inLeft, &pOut, &outLeft);
    // The flush writes a held-back character or a final shift sequence. After a failed conversion
    // it is skipped and the error carried over.
    const std::size_t flushed
        = result == static_cast<std::size_t>(-1) ? result : iconv(cd, nullptr, nullptr, &pOut, &outLeft);
    iconv_close(cd);
    if (result == static_cast<std::size_t>(-1) || flushed == static_cast<std::size_t>(-1) || inLeft != 0)
        return {};
    // outLeft counts the bytes that stayed unused after both calls, so this cuts the buffer to
    // what was written.
    out.resize(out.size() - outLeft);
    return out;
}
