/*
 * Checks how the text of help files is brought from legacy code pages to UTF-8. The first tests
 * cover the choice of a charset: from the language id, from a charset label, and from a
 * declaration or byte order mark in a page. The next ones cover decoding itself, then the
 * functions that join both, where a declaration comes first, valid multi-byte UTF-8 second and the
 * help file's code page last. Titles, encoding back for comparison and arbitrary bytes follow.
 */
#include "core/html/CodePage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(CodePageTest, LanguagesHaveTheirWindowsCodePage)
{
    // The low ten bits of an id hold the language and the bits above them the variant. 0x081A and
    // 0x0C1A share the language 0x1A and differ only in the variant, yet one needs CP1250 and the
    // other CP1251, so a lookup by language alone is not enough; the Chinese rows show the same.
    // Ids that are unknown, or whose language has no code page, fall back to CP1252.
    const struct
    {
        std::uint32_t dwLcid;
        const char* codePage;
    } cases[] = {
        { 0x0407, "CP1252" }, // German
        { 0x0409, "CP1252" }, // English (US)
        { 0x0809, "CP1252" }, // English (UK)
        { 0x040C, "CP1252" }, // French
        { 0x0405, "CP1250" }, // Czech
        { 0x0415, "CP1250" }, // Polish
        { 0x040E, "CP1250" }, // Hungarian
        { 0x0419, "CP1251" }, // Russian
        { 0x0422, "CP1251" }, // Ukrainian
        { 0x0402, "CP1251" }, // Bulgarian
        { 0x0408, "CP1253" }, // Greek
        { 0x041F, "CP1254" }, // Turkish
        { 0x040D, "CP1255" }, // Hebrew
        { 0x0401, "CP1256" }, // Arabic (Saudi Arabia)
        { 0x0C01, "CP1256" }, // Arabic (Egypt)
        { 0x0429, "CP1256" }, // Persian
        { 0x0425, "CP1257" }, // Estonian
        { 0x0426, "CP1257" }, // Latvian
        { 0x0427, "CP1257" }, // Lithuanian
        { 0x042A, "CP1258" }, // Vietnamese
        { 0x041E, "CP874" }, // Thai
        { 0x0411, "CP932" }, // Japanese
        { 0x0412, "CP949" }, // Korean
        { 0x0804, "CP936" }, // Chinese (PRC)
        { 0x1004, "CP936" }, // Chinese (Singapore)
        { 0x0004, "CP936" }, // Chinese (Simplified, neutral)
        { 0x0404, "CP950" }, // Chinese (Taiwan)
        { 0x0C04, "CP950" }, // Chinese (Hong Kong)
        { 0x1404, "CP950" }, // Chinese (Macao)
        { 0x7C04, "CP950" }, // Chinese (Traditional, neutral)
        { 0x041A, "CP1250" }, // Croatian
        { 0x081A, "CP1250" }, // Serbian (Latin, Serbia and Montenegro)
        { 0x0C1A, "CP1251" }, // Serbian (Cyrillic, Serbia and Montenegro)
        { 0x141A, "CP1250" }, // Bosnian (Latin)
        { 0x201A, "CP1251" }, // Bosnian (Cyrillic)
        { 0x241A, "CP1250" }, // Serbian (Latin, Serbia)
        { 0x281A, "CP1251" }, // Serbian (Cyrillic, Serbia)
        { 0x042C, "CP1254" }, // Azeri (Latin)
        { 0x082C, "CP1251" }, // Azeri (Cyrillic)
        { 0x0443, "CP1254" }, // Uzbek (Latin)
        { 0x0843, "CP1251" }, // Uzbek (Cyrillic)
        { 0x0450, "CP1251" }, // Mongolian (Cyrillic)
        { 0x043F, "CP1251" }, // Kazakh
        { 0x0424, "CP1250" }, // Slovenian
        { 0x0436, "CP1252" }, // Afrikaans
        { 0x042B, "CP1252" }, // Armenian: Unicode only
        { 0x0439, "CP1252" }, // Hindi: Unicode only
        { 0, "CP1252" }, // none named
        { 0x03FF, "CP1252" }, // no such language
        { 0xFFFFFFFF, "CP1252" },
    };
    for (const auto& c : cases) {
        // The trace prints the id in decimal: 0x0407 shows up as 1031.
        SCOPED_TRACE(c.dwLcid);
        EXPECT_EQ(CodePageForLcid(c.dwLcid), c.codePage);
    }
}

TEST(CodePageTest, LabelsAreReadAsBrowsersReadThem)
{
    // Case and blanks around a label do not matter. Several labels give a wider charset than they
    // name, as iso-8859-1 gives CP1252 and gb2312 gives CP936. A label that is not known gives an
    // empty string and not a default, so the caller can tell it apart and go on looking.
    const struct
    {
        const char* label;
        const char* charset;
    } cases[] = {
        { "utf-8", "UTF-8" },
        { " UTF8 ", "UTF-8" },
        { "iso-8859-1", "CP1252" },
        { "ISO_8859-1", "CP1252" },
        { "us-ascii", "CP1252" },
        { "latin1", "CP1252" },
        { "windows-1252", "CP1252" },
        { "Windows-1250", "CP1250" },
        { "windows-1251", "CP1251" },
        { "iso-8859-9", "CP1254" },
        { "tis-620", "CP874" },
        { "Shift_JIS", "CP932" },
        { "x-sjis", "CP932" },
        { "windows-31j", "CP932" },
        { "gb2312", "CP936" },
        { "GBK", "CP936" },
        { "gb18030", "GB18030" },
        { "euc-kr", "CP949" },
        { "ks_c_5601-1987", "CP949" },
        { "big5", "CP950" },
        { "euc-jp", "EUC-JP" },
        { "koi8-r", "KOI8-R" },
        { "iso-8859-2", "ISO-8859-2" },
        { "iso-8859-15", "ISO-8859-15" },
        { "utf-16", "UTF-16LE" },
        { "no-such-charset", "" },
        { "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CharsetForLabel(c.label), c.charset);
    }
}

TEST(CodePageTest, DeclaredCharsetIsFoundAsBrowsersPrescan)
{
    // A byte order mark beats a meta tag, and so does an XML declaration that names a charset.
    // Markup that can be read byte by byte cannot be UTF-16, so that label in a meta tag counts as
    // UTF-8. In the row "beyond the prescan" the meta tag starts after 6 + 5000 bytes, past the
    // part that is searched.
    const struct
    {
        const char* name;
        // A std::string, because the UTF-16 rows contain zero bytes: they pass the length 6, since
        // a plain C string would end at the first zero.
        std::string html;
        // Empty when the page declares nothing usable.
        const char* charset;
    } cases[] = {
        { "meta charset", "<html><head><meta charset=\"utf-8\"><title>x</title>", "UTF-8" },
        { "meta charset unquoted", "<META CHARSET=windows-1251>", "CP1251" },
        { "http-equiv", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">", "CP1252" },
        { "http-equiv upper case, content first",
            "<META CONTENT=\"text/html; CHARSET=Shift_JIS\" HTTP-EQUIV=\"content-type\">", "CP932" },
        { "http-equiv quoted charset", "<meta http-equiv=content-type content='text/html;charset=\"gb2312\"'>",
            "CP936" },
        { "blanks around =", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset = big5 \">", "CP950" },
        { "content without http-equiv", "<meta content=\"text/html; charset=koi8-r\">", "" },
        { "other http-equiv", "<meta http-equiv=\"refresh\" content=\"0; charset=koi8-r\">", "" },
        { "unknown label skipped", "<meta charset=\"x-klingon\"><meta charset=\"euc-kr\">", "CP949" },
        { "in a comment", "<!-- <meta charset=\"utf-8\"> --><p>", "" },
        { "in a script", "<script>document.write('<meta charset=utf-8>')</script>", "" },
        { "in another tag's attribute", "<a title='<meta charset=utf-8>'>x</a>", "" },
        { "first one wins", "<meta charset=\"windows-1250\"><meta charset=\"utf-8\">", "CP1250" },
        { "utf-16 in markup is UTF-8", "<meta charset=\"utf-16\">", "UTF-8" },
        { "UTF-8 byte order mark", "\xEF\xBB\xBF<meta charset=\"windows-1251\">", "UTF-8" },
        { "UTF-16LE byte order mark", std::string("\xFF\xFE<\0h\0", 6), "UTF-16LE" },
        { "UTF-16BE byte order mark", std::string("\xFE\xFF\0<\0h", 6), "UTF-16BE" },
        { "XML declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><html>", "CP1252" },
        { "XML declaration, meta ignored when it names one",
            "<?xml version='1.0' encoding='utf-8'?><meta charset=\"windows-1251\">", "UTF-8" },
        { "none",
            "<html><head><title>Hilfe</title></head><body>Gr\xF6\xDF"
            "e</body></html>",
            "" },
        { "empty", "", "" },
        { "beyond the prescan", "<html>" + std::string(5000, ' ') + "<meta charset=\"utf-8\">", "" },
        { "cut-off tag", "<meta charset=\"utf-8", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeclaredCharset(c.html), c.charset);
    }
}

TEST(CodePageTest, DecodesTheCodePagesOfHelpFiles)
{
    const struct
    {
        const char* name;
        // Keep the split literals, such as "\xDF" followed by "e", apart: a hex escape takes in
        // all hex digits that follow it, so joined they would be read as the single escape \xDFe.
        std::string bytes;
        const char* charset;
        // Bad input becomes U+FFFD and decoding goes on. In the bad UTF-8 row E2 82 is the start
        // of a valid sequence and gives one mark, while ED A0 80 can never begin one and gives
        // three, one for each byte. In CP932 the pair 85 40 gives a mark and then @, so the second
        // byte is not swallowed. The UTF-16LE units D83D DE00 join to U+1F600, while a surrogate
        // alone gives a mark.
        std::string utf8;
    } cases[] = {
        { "German in 1252",
            "Gr\xF6\xDF"
            "e \xE4ndern, \xDC"
            "bersicht \x80 \x84x\x93",
            "CP1252", "Größe ändern, Übersicht € „x“" },
        { "Russian in 1251", "\xD1\xEF\xF0\xE0\xE2\xEA\xE0 \xCF\xF0\xE8\xE2\xE5\xF2", "CP1251", "Справка Привет" },
        { "Japanese in 932, second bytes 0x5C", "\x95\x5C\x83\x5C\x94\x5C\x83\x77\x83\x8B\x83\x76", "CP932",
            "表ソ能ヘルプ" },
        { "Japanese in 932 with bad bytes",
            "\x95\x5C\x85\x40"
            "A\xFF\x82\xA0\x82",
            "CP932", "表\uFFFD@A\uFFFDあ\uFFFD" },
        { "Simplified Chinese in 936", "\xC4\xBF\xC2\xBC", "CP936", "目录" },
        { "Traditional Chinese in 950", "\xBB\xA1\xA9\xFA", "CP950", "說明" },
        { "Korean in 949", "\xB5\xB5\xBF\xF2\xB8\xBB", "CP949", "도움말" },
        { "Greek in 1253", "\xC2\xEF\xDE\xE8\xE5\xE9\xE1", "CP1253", "Βοήθεια" },
        { "Polish in 1250", "Pomoc \xB9\xEA\xB3", "CP1250", "Pomoc ąęł" },
        { "a label as charset",
            "Gr\xF6\xDF"
            "e",
            "iso-8859-1", "Größe" },
        { "unknown charset is 1252",
            "Gr\xF6\xDF"
            "e",
            "x-klingon", "Größe" },
        { "no charset is 1252", "\xE4", "", "ä" },
        { "valid UTF-8", "Größe ändern 表 \xF0\x9F\x98\x80", "UTF-8", "Größe ändern 表 \xF0\x9F\x98\x80" },
        { "UTF-8 byte order mark dropped", "\xEF\xBB\xBFHilfe", "UTF-8", "Hilfe" },
        { "bad UTF-8",
            "a\xFF"
            "b\xC3"
            "c\xE2\x82"
            "d\xED\xA0\x80"
            "e\xC0\xAF"
            "f\xF4\x90\x80\x80",
            "UTF-8", "a\uFFFDb\uFFFDc\uFFFDd\uFFFD\uFFFD\uFFFDe\uFFFD\uFFFDf\uFFFD\uFFFD\uFFFD\uFFFD" },
        { "UTF-8 cut at the end", "ab\xE4\xB8", "UTF-8", "ab\uFFFD" },
        { "UTF-16LE", std::string("\xFF\xFEH\0\xE4\0=\xD8\0\xDE", 10), "UTF-16LE", "Hä\xF0\x9F\x98\x80" },
        { "UTF-16BE, odd length", std::string("\0H\0\xE4\0", 5), "UTF-16BE", "Hä\uFFFD" },
        { "lone surrogate",
            std::string("\0\xD8"
                        "a\0",
                4),
            "UTF-16LE", "\uFFFDa" },
        { "empty", "", "CP932", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty or unknown charset is no error here: the bytes are read as CP1252.
        EXPECT_EQ(DecodeToUtf8(c.bytes, c.charset), c.utf8);
    }
}

// A page that declares its own charset is read in it, not in the help file's code page.
TEST(CodePageTest, APageDeclarationWinsOverTheLanguage)
{
    const std::string page
        = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
          "</head><body>\xD1\xEF\xF0\xE0\xE2\xEA\xE0</body></html>";
    // German, so CP1252, which differs from the CP1251 the page declares; with equal code pages
    // the test could not show which one was used.
    const std::string fromLanguage = CodePageForLcid(0x0407);
    const std::string declared = DeclaredCharset(page);
    ASSERT_EQ(declared, "CP1251");
    const std::string text = DecodeHelpText(page, fromLanguage);
    EXPECT_NE(text.find("<body>Справка</body>"), std::string::npos);
    // The counter-check: read as CP1252 the same bytes begin with Ñï, so the Cyrillic word above
    // can only come from the declaration.
    EXPECT_EQ(DecodeToUtf8(page, fromLanguage).find("Справка"), std::string::npos);
    // Without a declaration the language decides.
    EXPECT_EQ(DecodeHelpText("<p>\xD1\xEF\xF0\xE0\xE2\xEA\xE0</p>", CodePageForLcid(0x0419)), "<p>Справка</p>");
}

// A page that declares nothing is read as browsers read it: UTF-8 when its bytes are valid
// UTF-8 with multi-byte sequences, else the help file's code page; a declaration wins.
TEST(CodePageTest, APageThatDeclaresNothingIsUtf8WhenItsBytesSaySo)
{
    // The page is judged as a whole. With a single stray E9 it is read as CP1252 throughout, and
    // the é stored as C3 A9 comes out as Ã©. ED A0 80 is a surrogate and not valid UTF-8, so
    // CP1252 turns it into í, a no-break space and €. A page of plain ASCII would read the same
    // either way and reports the code page.
    const struct
    {
        const char* name;
        std::string bytes;
        const char* codePage;
        // What HelpTextCharset must name; the string after it is what DecodeHelpText must return.
        const char* charset;
        std::string utf8;
    } cases[] = {
        { "ASCII only: the code page", "<p>Temperature</p>", "CP1252", "CP1252", "<p>Temperature</p>" },
        { "UTF-8, French", "<title>Température</title>", "CP1252", "UTF-8", "<title>Température</title>" },
        { "UTF-8, Greek", "<p>Θερμοκρασία</p>", "CP1253", "UTF-8", "<p>Θερμοκρασία</p>" },
        { "UTF-8, Russian", "<p>Температура</p>", "CP1251", "UTF-8", "<p>Температура</p>" },
        { "UTF-8, Japanese", "<p>温度</p>", "CP932", "UTF-8", "<p>温度</p>" },
        { "UTF-8 with a byte order mark", "\xEF\xBB\xBF<p>é</p>", "CP1251", "UTF-8", "<p>é</p>" },
        { "cp1252: not UTF-8",
            "<p>Temp\xE9rature Gr\xF6\xDF"
            "e</p>",
            "CP1252", "CP1252", "<p>Température Größe</p>" },
        { "cp1251: not UTF-8", "<p>\xD1\xEF\xF0\xE0\xE2\xEA\xE0</p>", "CP1251", "CP1251", "<p>Справка</p>" },
        { "cp932: not UTF-8", "<p>\x89\xB7\x93\x78</p>", "CP932", "CP932", "<p>温度</p>" },
        // One bad byte in otherwise valid UTF-8: the page is not UTF-8.
        { "UTF-8 with one cp1252 byte", "<p>Température \xE9t\xE9</p>", "CP1252", "CP1252", "<p>TempÃ©rature été</p>" },
        { "UTF-8 cut in a character", "<p>Temp\xC3", "CP1252", "CP1252", "<p>TempÃ" },
        { "a surrogate is no UTF-8", "<p>\xED\xA0\x80</p>", "CP1252", "CP1252", "<p>í\xC2\xA0€</p>" },
        { "an overlong form is no UTF-8", "<p>\xC0\xAF</p>", "CP1252", "CP1252", "<p>À¯</p>" },
        // The rare cp1252 text whose bytes are valid UTF-8 (a capital with an accent before a
        // symbol) reads as UTF-8, as in browsers.
        { "cp1252 that is valid UTF-8", "<p>\xC3\xA9</p>", "CP1252", "UTF-8", "<p>é</p>" },
        { "meta charset wins", "<meta charset=\"windows-1251\"><p>\xD1\xEF\xF0\xE0\xE2\xEA\xE0</p>", "CP1252", "CP1251",
            "<meta charset=\"windows-1251\"><p>Справка</p>" },
        { "meta charset wins over UTF-8 bytes", "<meta charset=\"iso-8859-1\"><p>é</p>", "CP1251", "CP1252",
            "<meta charset=\"iso-8859-1\"><p>Ã©</p>" },
        { "http-equiv wins", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><p>é</p>",
            "CP1251", "UTF-8", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><p>é</p>" },
        { "empty", "", "CP932", "CP932", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both functions get the same input, so the charset that is reported and the one used for
        // decoding cannot drift apart unnoticed.
        EXPECT_EQ(HelpTextCharset(c.bytes, c.codePage), c.charset);
        EXPECT_EQ(DecodeHelpText(c.bytes, c.codePage), c.utf8);
    }
}

// A help file's title is short: in the double-byte code pages a word is valid UTF-8 too
// often to tell, so only single-byte code pages take UTF-8 titles.
TEST(CodePageTest, TitlesAreUtf8OnlyWhereThatIsSafeToTell)
{
    // E0 followed by a blank is not valid UTF-8, so the second title is read in CP1252, while the
    // first one holds valid sequences and is taken as UTF-8. The bytes C4 BF C2 BC would pass as
    // UTF-8 too, but CP936 is a double-byte code page and wins.
    const struct
    {
        std::string bytes;
        const char* codePage;
        std::string utf8;
    } cases[] = {
        { "Aide à la température", "CP1252", "Aide à la température" },
        { "Aide \xE0 la temp\xE9rature", "CP1252", "Aide à la température" },
        { "Справка", "CP1251", "Справка" },
        { "\xD1\xEF\xF0\xE0\xE2\xEA\xE0", "CP1251", "Справка" },
        { "\xC4\xBF\xC2\xBC", "CP936", "目录" }, // also valid UTF-8 ("Ŀ¼")
        { "\x83\x77\x83\x8B\x83\x76", "CP932", "ヘルプ" },
        { "Help", "CP932", "Help" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(DecodeHelpName(c.bytes, c.codePage), c.utf8);
    }
}

TEST(CodePageTest, TextIsWrittenInACodePageForComparing)
{
    // An empty result stands both for text that the charset cannot hold and for an unknown
    // charset. This differs from decoding, where an unknown charset falls back to CP1252: even
    // "abc" gives nothing here. Labels such as windows-1252 are accepted as well as the CP names.
    const struct
    {
        std::string utf8;
        const char* charset;
        std::string bytes;
    } cases[] = {
        { "目录.hhc", "CP936", "\xC4\xBF\xC2\xBC.hhc" },
        { "表示.htm", "CP932", "\x95\x5C\x8E\xA6.htm" },
        { "Größe", "windows-1252",
            "Gr\xF6\xDF"
            "e" },
        { "abc", "UTF-8", "abc" },
        { "目录", "CP1252", "" }, // cannot be written in it
        { "abc", "x-klingon", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8 + " " + c.charset);
        EXPECT_EQ(EncodeFromUtf8(c.utf8, c.charset), c.bytes);
    }
}

// Every byte string decodes to valid UTF-8 in every charset, whatever it holds.
TEST(CodePageTest, AnyBytesGiveValidUtf8)
{
    std::string all;
    // The counters are int because a char could not reach 256 and the loop would not end.
    for (int i = 0; i < 256; ++i) {
        // Steps of 7 keep the input small: 37 second bytes for each of the 256 first bytes, 9472
        // pairs or 18944 bytes in all.
        for (int j = 0; j < 256; j += 7)
            all += { static_cast<char>(i), static_cast<char>(j) };
    }
    for (const char* charset : { "UTF-8", "CP1252", "CP1255", "CP1258", "CP932", "CP936", "GB18030", "CP949", "CP950",
             "EUC-JP", "ISO-2022-JP", "UTF-16LE", "UTF-16BE", "KOI8-R" }) {
        SCOPED_TRACE(charset);
        const std::string text = DecodeToUtf8(all, charset);
        // Without this an empty result would pass the next check without proving anything.
        EXPECT_FALSE(text.empty());
        // Decoding valid UTF-8 as UTF-8 gives it back unchanged, while a bad sequence would turn
        // into U+FFFD and make the two strings differ.
        EXPECT_EQ(DecodeToUtf8(text, "UTF-8"), text) << "not valid UTF-8";
    }
}

} // namespace
