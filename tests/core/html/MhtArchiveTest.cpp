/*
 * Checks how a web archive is taken apart into MIME parts and how the page among them is picked.
 * One realistic archive is read in full detail, then a table runs small archives of many shapes
 * through ReadMhtArchive, for the number of parts, and through TakeMhtPage, for the page's bytes
 * and charset. A last test bounds the nesting. Bytes are expected as decoded from their transfer
 * encoding but not converted from their charset, which is handed back beside them.
 */
#include "core/html/MhtArchive.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A web archive as browsers and word processors save one: the page in quoted-printable
// with a charset, a picture in base64, CRLF line ends.
std::string SavedArchive()
{
    // The delimiter lines carry two hyphens more than the boundary in the header, and the last one
    // ends in another two. The line break right before a delimiter belongs to the delimiter, so of
    // the two after the page's closing tag the page keeps one.
    return "From: <Saved by a browser>\r\n"
           "Subject: Temperature\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/related;\r\n"
           "\ttype=\"text/html\";\r\n"
           "\tboundary=\"----=_NextPart_000_0000_01D2\"\r\n"
           "\r\n"
           "This is a multi-part message in MIME format.\r\n"
           "\r\n"
           "------=_NextPart_000_0000_01D2\r\n"
           "Content-Type: text/html;\r\n"
           "\tcharset=\"windows-1252\"\r\n"
           "Content-Transfer-Encoding: quoted-printable\r\n"
           "Content-Location: file:///C:/Docs/temperature.htm\r\n"
           "\r\n"
           "<html><head><title>Temp=E9rature</title></head><body><p class=3D\"x\">Une longue =\r\n"
           "ligne coup=E9e.</p><img src=3D\"temperature_files/image001.gif\"></body></html>\r\n"
           "\r\n"
           "------=_NextPart_000_0000_01D2\r\n"
           "Content-Type: image/gif\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "Content-Location: file:///C:/Docs/temperature_files/image001.gif\r\n"
           "\r\n"
           "R0lG\r\nODlh\r\n"
           "\r\n"
           "------=_NextPart_000_0000_01D2--\r\n";
}

TEST(MhtArchiveTest, ReadsThePageAndThePartsOfASavedArchive)
{
    const MhtArchive archive = ReadMhtArchive(SavedArchive());
    // The preamble ahead of the first delimiter counts as no part. ASSERT ends the test on a
    // mismatch, as parts 0 and 1 are indexed below.
    ASSERT_EQ(archive.parts.size(), 2u);
    ASSERT_EQ(archive.nPage, 0u);
    const MhtPart& page = archive.parts[0];
    EXPECT_EQ(page.strType, "text/html");
    EXPECT_EQ(page.strCharset, "windows-1252");
    EXPECT_EQ(page.strLocation, "file:///C:/Docs/temperature.htm");
    // =3D becomes '=', =E9 the single byte E9, and a '=' at a line end vanishes with its line
    // break, which joins "longue " and "ligne". The byte E9 stays windows-1252; in UTF-8 the
    // letter would take two bytes.
    EXPECT_EQ(page.bytes,
        "<html><head><title>Temp\xE9rature</title></head><body><p class=\"x\">Une longue ligne coup\xE9"
        "e.</p><img src=\"temperature_files/image001.gif\"></body></html>\r\n");
    EXPECT_EQ(archive.parts[1].strType, "image/gif");
    // Base64 runs on across line breaks: R0lG gives "GIF" and ODlh gives "89a".
    EXPECT_EQ(archive.parts[1].bytes, "GIF89a");
    EXPECT_EQ(archive.parts[1].strLocation, "file:///C:/Docs/temperature_files/image001.gif");
}

TEST(MhtArchiveTest, FindsThePageInEveryShapeOfArchive)
{
    const struct
    {
        const char* name;
        std::string archive;
        // Parts at every depth, without the multiparts that were split: the nested case gives 3
        // for its plain text, HTML and PNG.
        std::size_t nParts;
        std::string page; // empty: none
        // As the page's own header states it, empty if it states none. Not looked at when there is
        // no page.
        std::string charset;
    } cases[] = {
        { "one part, no multipart",
            "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
            "<p>Temp=C3=A9rature</p>",
            1, "<p>Température</p>", "utf-8" },
        { "line feeds only, unquoted boundary, 8bit",
            "Content-Type: multipart/related; boundary=b1\n\n--b1\nContent-Type: text/css\n\np{}\n--b1\n"
            "Content-Type: TEXT/HTML\nContent-Transfer-Encoding: 8bit\n\n<p>\xE9</p>\n--b1--\n",
            2, "<p>\xE9</p>", "" },
        { "the start parameter names the page",
            "Content-Type: multipart/related; boundary=\"b\"; start=\"<second@x>\"\r\n\r\n"
            "--b\r\nContent-Type: text/html\r\n\r\n<p>first</p>\r\n"
            "--b\r\nContent-Type: text/html\r\nContent-ID: <second@x>\r\n\r\n<p>second</p>\r\n--b--\r\n",
            2, "<p>second</p>", "" },
        { "nested alternative",
            "Content-Type: multipart/related; boundary=\"outer\"\r\n\r\n"
            "--outer\r\nContent-Type: multipart/alternative; boundary=\"inner\"\r\n\r\n"
            "--inner\r\nContent-Type: text/plain\r\n\r\nplain\r\n"
            "--inner\r\nContent-Type: text/html\r\n\r\n<p>rich</p>\r\n--inner--\r\n"
            "--outer\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n\r\niVBORw==\r\n--outer--\r\n",
            3, "<p>rich</p>", "" },
        // A boundary that begins like another one is not that one.
        { "a longer boundary inside",
            "Content-Type: multipart/related; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/html\r\n\r\n"
            "<p>a</p>\r\n--bb is text\r\n--b--\r\n",
            1, "<p>a</p>\r\n--bb is text", "" },
        { "no closing delimiter: the last part runs to the end",
            "Content-Type: multipart/related; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/html\r\n\r\n<p>cut", 1,
            "<p>cut", "" },
        { "base64 page with a charset",
            "Content-Type: multipart/related; boundary=\"b\"\r\n\r\n--b\r\n"
            "Content-Type: text/html; charset=\"koi8-r\"\r\nContent-Transfer-Encoding: BASE64\r\n\r\n"
            "PHA+\r\ndGV4dDwvcD4=\r\n--b--",
            1, "<p>text</p>", "koi8-r" },
        { "no page",
            "Content-Type: multipart/related; boundary=b\r\n\r\n--b\r\nContent-Type: image/png\r\n\r\nx\r\n--b--", 1,
            "", "" },
        { "a multipart without a boundary is one part", "Content-Type: multipart/related\r\n\r\n--b\r\n", 1, "", "" },
        { "nothing", "", 1, "", "" },
        { "a multipart without delimiters has no parts",
            "Content-Type: multipart/related; boundary=b\r\n\r\nno delimiter here\r\n-b\r\n", 0, "", "" },
        { "quoted-printable: '=' that starts nothing stays",
            "Content-Type: text/html\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\na=zz =4 b= \r\nc=", 1,
            "a=zz =4 bc", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MhtArchive archive = ReadMhtArchive(c.archive);
        EXPECT_EQ(archive.parts.size(), c.nParts);
        // TakeMhtPage works in place: bytes goes in as the archive and comes out as the page. Each
        // case hands it a copy, so that c.archive is still there to compare with.
        std::string bytes = c.archive;
        std::string charset;
        const bool bPage = TakeMhtPage(bytes, charset);
        EXPECT_EQ(bPage, !c.page.empty());
        if (bPage) {
            EXPECT_EQ(bytes, c.page);
            EXPECT_EQ(charset, c.charset);
        } else {
            // Without a page the caller's bytes must come back unchanged.
            EXPECT_EQ(bytes, c.archive);
        }
    }
}

// Nesting deeper than archives go is read as parts, not followed.
TEST(MhtArchiveTest, DeepNestingStops)
{
    std::string archive;
    // Each level declares its own boundary and opens its first part, so 1000 multiparts sit inside
    // one another and none is closed. Some names begin alike, b1 and b10 for example, and only a
    // comparison of the whole delimiter tells them apart.
    for (int i = 0; i < 1000; ++i)
        archive += "Content-Type: multipart/related; boundary=\"b" + std::to_string(i) + "\"\r\n\r\n--b"
            + std::to_string(i) + "\r\n";
    // The only HTML lies at the very bottom: a reader that followed every level would find it and
    // set nPage to 0.
    archive += "Content-Type: text/html\r\n\r\n<p>deep</p>";
    const MhtArchive result = ReadMhtArchive(archive);
    // Every level holds a single part, and a multipart that is entered adds none of its own.
    EXPECT_EQ(result.parts.size(), 1u);
    // With one part the only valid index is 0, so 1, the number of parts, means that no page was
    // found.
    EXPECT_EQ(result.nPage, 1u); // the part that stopped the nesting is no page
}

} // namespace
