/*
 * Turns the character references in a stretch of text into UTF-8 and copies everything else byte
 * for byte. AppendHtmlDecoded jumps from '&' to '&' and hands what follows to DecodeNumber or
 * DecodeName. Both share one contract: on success they append the character and move pos past the
 * reference; on failure they leave pos and out untouched, so the caller can write the '&' itself.
 * Names are looked up by binary search in two sorted lists, which are built on first use and not
 * changed afterwards.
 */
#include "core/html/HtmlEntities.h"

#include "core/html/HtmlChars.h"
#include "core/text/Utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using html::HexValue;

// The name is stored without '&' and ';' and its case counts: "Auml" and "auml" are different
// entries. The views point at string literals, so copying entries between lists is cheap and
// leaves nothing dangling.
struct NamedReference
{
    std::string_view name;
    std::uint32_t cp;
};

// U+00A0 to U+00FF in order: the references that HTML5 also takes without ';'.
constexpr std::array<std::string_view, 96> kLatin1 = { "nbsp", "iexcl", "cent", "pound", "curren", "yen", "brvbar",
    "sect", "uml", "copy", "ordf", "laquo", "not", "shy", "reg", "macr", "deg", "plusmn", "sup2", "sup3", "acute",
    "micro", "para", "middot", "cedil", "sup1", "ordm", "raquo", "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc", "Atilde", "Auml", "Aring", "AElig", "Ccedil", "Egrave", "Eacute", "Ecirc", "Euml", "Igrave",
    "Iacute", "Icirc", "Iuml", "ETH", "Ntilde", "Ograve", "Oacute", "Ocirc", "Otilde", "Ouml", "times", "Oslash",
    "Ugrave", "Uacute", "Ucirc", "Uuml", "Yacute", "THORN", "szlig", "agrave", "aacute", "acirc", "atilde", "auml",
    "aring", "aelig", "ccedil", "egrave", "eacute", "ecirc", "euml", "igrave", "iacute", "icirc", "iuml", "eth",
    "ntilde", "ograve", "oacute", "ocirc", "otilde", "ouml", "divide", "oslash", "ugrave", "uacute", "ucirc", "uuml",
    "yacute", "thorn", "yuml" };

// The markup characters, also without ';' (upper-case forms as HTML5 has them).
constexpr NamedReference kLegacyOther[] = { { "amp", 38 }, { "lt", 60 }, { "gt", 62 }, { "quot", 34 }, { "AMP", 38 },
    { "LT", 60 }, { "GT", 62 }, { "QUOT", 34 }, { "COPY", 169 }, { "REG", 174 } };

// The rest of HTML 4's references, which need their ';'.
constexpr NamedReference kOther[] = { { "apos", 39 }, { "OElig", 338 }, { "oelig", 339 }, { "Scaron", 352 },
    { "scaron", 353 }, { "Yuml", 376 }, { "fnof", 402 }, { "circ", 710 }, { "tilde", 732 }, { "Alpha", 913 },
    { "Beta", 914 }, { "Gamma", 915 }, { "Delta", 916 }, { "Epsilon", 917 }, { "Zeta", 918 }, { "Eta", 919 },
    { "Theta", 920 }, { "Iota", 921 }, { "Kappa", 922 }, { "Lambda", 923 }, { "Mu", 924 }, { "Nu", 925 }, { "Xi", 926 },
    { "Omicron", 927 }, { "Pi", 928 }, { "Rho", 929 }, { "Sigma", 931 }, { "Tau", 932 }, { "Upsilon", 933 },
    { "Phi", 934 }, { "Chi", 935 }, { "Psi", 936 }, { "Omega", 937 }, { "alpha", 945 }, { "beta", 946 },
    { "gamma", 947 }, { "delta", 948 }, { "epsilon", 949 }, { "zeta", 950 }, { "eta", 951 }, { "theta", 952 },
    { "iota", 953 }, { "kappa", 954 }, { "lambda", 955 }, { "mu", 956 }, { "nu", 957 }, { "xi", 958 },
    { "omicron", 959 }, { "pi", 960 }, { "rho", 961 }, { "sigmaf", 962 }, { "sigma", 963 }, { "tau", 964 },
    { "upsilon", 965 }, { "phi", 966 }, { "chi", 967 }, { "psi", 968 }, { "omega", 969 }, { "thetasym", 977 },
    { "upsih", 978 }, { "piv", 982 }, { "ensp", 8194 }, { "emsp", 8195 }, { "thinsp", 8201 }, { "zwnj", 8204 },
    { "zwj", 8205 }, { "lrm", 8206 }, { "rlm", 8207 }, { "ndash", 8211 }, { "mdash", 8212 }, { "lsquo", 8216 },
    { "rsquo", 8217 }, { "sbquo", 8218 }, { "ldquo", 8220 }, { "rdquo", 8221 }, { "bdquo", 8222 }, { "dagger", 8224 },
    { "Dagger", 8225 }, { "bull", 8226 }, { "hellip", 8230 }, { "permil", 8240 }, { "prime", 8242 }, { "Prime", 8243 },
    { "lsaquo", 8249 }, { "rsaquo", 8250 }, { "oline", 8254 }, { "frasl", 8260 }, { "euro", 8364 }, { "image", 8465 },
    { "weierp", 8472 }, { "real", 8476 }, { "trade", 8482 }, { "alefsym", 8501 }, { "larr", 8592 }, { "uarr", 8593 },
    { "rarr", 8594 }, { "darr", 8595 }, { "harr", 8596 }, { "crarr", 8629 }, { "lArr", 8656 }, { "uArr", 8657 },
    { "rArr", 8658 }, { "dArr", 8659 }, { "hArr", 8660 }, { "forall", 8704 }, { "part", 8706 }, { "exist", 8707 },
    { "empty", 8709 }, { "nabla", 8711 }, { "isin", 8712 }, { "notin", 8713 }, { "ni", 8715 }, { "prod", 8719 },
    { "sum", 8721 }, { "minus", 8722 }, { "lowast", 8727 }, { "radic", 8730 }, { "prop", 8733 }, { "infin", 8734 },
    { "ang", 8736 }, { "and", 8743 }, { "or", 8744 }, { "cap", 8745 }, { "cup", 8746 }, { "int", 8747 },
    { "there4", 8756 }, { "sim", 8764 }, { "cong", 8773 }, { "asymp", 8776 }, { "ne", 8800 }, { "equiv", 8801 },
    { "le", 8804 }, { "ge", 8805 }, { "sub", 8834 }, { "sup", 8835 }, { "nsub", 8836 }, { "sube", 8838 },
    { "supe", 8839 }, { "oplus", 8853 }, { "otimes", 8855 }, { "perp", 8869 }, { "sdot", 8901 }, { "lceil", 8968 },
    { "rceil", 8969 }, { "lfloor", 8970 }, { "rfloor", 8971 }, { "lang", 10216 }, { "rang", 10217 }, { "loz", 9674 },
    { "spades", 9824 }, { "clubs", 9827 }, { "hearts", 9829 }, { "diams", 9830 } };

// HTML5's reading of &#128; to &#159;: the Windows-1252 characters (0: keep the number).
constexpr std::uint16_t kC1AsWindows1252[32] = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
    0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC,
    0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };

// Two lists because the rule differs: a name followed by ';' may be any in all, while one without
// it must be in legacy. Every legacy entry is in all too.
struct Table
{
    std::vector<NamedReference> all; // sorted by name
    std::vector<NamedReference> legacy; // sorted by name
};

// The function-local static is built once, on the first call, and C++ makes that initialization
// thread-safe. Find hands out pointers into these vectors, so they must stay unmodified after
// this.
const Table& References()
{
    static const Table table = [] {
        Table t;
        // The position gives the code point, so the order of kLatin1 matters: "copy" at index 9
        // becomes 0xA0 + 9 = 0xA9. An entry added or dropped in the middle would shift all that
        // follow.
        for (std::size_t i = 0; i < kLatin1.size(); ++i)
            t.legacy.push_back({ kLatin1[i], static_cast<std::uint32_t>(0xA0 + i) });
        t.legacy.insert(t.legacy.end(), std::begin(kLegacyOther), std::end(kLegacyOther));
        // Copied before kOther is added, which keeps names that need their ';' out of legacy.
        t.all = t.legacy;
        t.all.insert(t.all.end(), std::begin(kOther), std::end(kOther));
        // Must order the names just as the comparison in Find does, or the binary search misses
        // entries.
        const auto byName = [](const NamedReference& a, const NamedReference& b) { return a.name < b.name; };
        std::sort(t.all.begin(), t.all.end(), byName);
        std::sort(t.legacy.begin(), t.legacy.end(), byName);
        return t;
    }();
    return table;
}

// The list must be sorted by name. lower_bound gives the first entry not less than name, which may
// be a different one ("cop" lands on "copy"), hence the equality test. Null when absent.
const NamedReference* Find(const std::vector<NamedReference>& list, std::string_view name)
{
    const auto it = std::lower_bound(list.begin(), list.end(), name,
        [](const NamedReference& entry, std::string_view key) { return entry.name < key; });
    return it != list.end() && it->name == name ? &*it : nullptr;
}

// ASCII only, so a byte of a multi-byte UTF-8 character ends a name.
bool IsAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A numeric reference at text[pos] == '#'; false when no digit follows.
bool DecodeNumber(std::string_view text, std::size_t& pos, std::string& out)
{
    std::size_t i = pos + 1;
    const bool bHex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (bHex)
        ++i;
    // Remembers where the digits begin, to tell "&#;" and "&#x;" from a real number.
    const std::size_t digits = i;
    std::uint32_t value = 0;
    bool bTooLarge = false;
    for (; i < text.size(); ++i) {
        const int digit = bHex ? HexValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            break;
        // Cannot overflow: value is at most 0x10FFFF here, and 16 times that plus 15 fits 32 bits.
        value = value * (bHex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        if (value > 0x10FFFF) {
            bTooLarge = true;
            value = 0x10FFFF; // keeps the digits from overflowing; the result is U+FFFD anyway
        }
    }
    if (i == digits)
        return false;
    // The ';' is optional for numbers: "&#65 " and "&#65;" both give "A".
    if (i < text.size() && text[i] == ';')
        ++i;
    // The range test must precede the table access, since value - 0x80 is the index. "&#128;"
    // reads entry 0 and becomes U+20AC; "&#129;" finds 0 there and stays U+0081.
    if (bTooLarge || value == 0 || (value >= 0xD800 && value <= 0xDFFF))
        value = 0xFFFD;
    else if (value >= 0x80 && value <= 0x9F && kC1AsWindows1252[value - 0x80] != 0)
        value = kC1AsWindows1252[value - 0x80];
    utf::AppendUtf8(out, value);
    pos = i;
    return true;
}

// A named reference at text[pos] (just after '&'); false when none.
bool DecodeName(std::string_view text, std::size_t& pos, bool bInAttribute, std::string& out)
{
    // Length of the longest name in the tables ("thetasym"). The scan stops after one character
    // more, so a longer run matches no full name and a long word costs little. A longer name in
    // the tables needs a larger value here.
    constexpr std::size_t kLongestName = 8;
    std::size_t end = pos;
    while (end < text.size() && end - pos <= kLongestName && IsAlnum(text[end]))
        ++end;
    if (end == pos)
        return false;
    const Table& table = References();
    // The full name goes first: "&notin;" is U+2209, whereas the prefix search below would read
    // "not" and leave "in;". An unknown name falls through to that search.
    if (end < text.size() && text[end] == ';') {
        if (const NamedReference* ref = Find(table.all, text.substr(pos, end - pos))) {
            utf::AppendUtf8(out, ref->cp);
            pos = end + 1;
            return true;
        }
    }
    // Without ';': the longest legacy name that starts the run ("&notit;" is "¬it;").
    for (std::size_t length = std::min<std::size_t>(end - pos, 6); length >= 2; --length) {
        // Lengths 6 down to 2 cover the legacy names, from "frac14" to "lt".
        const NamedReference* ref = Find(table.legacy, text.substr(pos, length));
        if (!ref)
            continue;
        const std::size_t after = pos + length;
        // Keeps the query strings of links intact: "?a=1&copy=2" stays as written in an attribute,
        // but gives "©=2" in text. The longest match decides, so no shorter name is tried.
        if (bInAttribute && after < text.size() && (IsAlnum(text[after]) || text[after] == '='))
            return false;
        utf::AppendUtf8(out, ref->cp);
        pos = after;
        return true;
    }
    return false;
}

} // namespace

// out must not be the buffer that text views, as appending may reallocate it. Decoded output is
// not scanned again: "&amp;lt;" gives "&lt;", not "<".
void AppendHtmlDecoded(std::string_view text, bool bInAttribute, std::string& out)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        const void* amp = std::memchr(text.data() + pos, '&', text.size() - pos);
        const std::size_t at
            = amp ? static_cast<std::size_t>(static_cast<const char*>(amp) - text.data()) : text.size();
        out.append(text.data() + pos, at - pos);
        if (at == text.size())
            break;
        pos = at + 1;
        if (pos < text.size()) {
            if (text[pos] == '#' ? DecodeNumber(text, pos, out) : DecodeName(text, pos, bInAttribute, out))
                continue;
        }
        // No reference here, or the text ended at the '&'. pos is still just after it, so what
        // follows is read afresh: in "&&amp;" the second '&' is still decoded.
        out += '&';
    }
}
