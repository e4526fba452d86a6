#pragma once

// Help files (.chm) made at test time: a recipe in code becomes a project for chmcmd (Debian
// package fp-utils), whose output is the file the test reads. Texts go in as bytes, so a
// test writes its pages, contents and title in whatever code page it is about. Beside it,
// the damaged variants a reader has to survive.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TempDir;

struct ChmRecipe
{
    // Object path inside the help file ("index.htm", "sub/page.htm") -> bytes. Pages and
    // extra files go in alike; extra files are CSS, images and the like.
    std::vector<std::pair<std::string, std::string>> pages;
    std::vector<std::pair<std::string, std::string>> extraFiles;
    std::string strContents; // .hhc text; empty: no contents file
    std::string strIndex; // .hhk text; empty: no index file
    std::string strContentsName = "toc.hhc";
    std::string strIndexName = "index.hhk";
    std::string strDefaultTopic; // "index.htm"; empty: none
    std::string strTitle; // in the help file's code page
    std::uint32_t dwLcid = 0x0409;
    bool bFullTextSearch = false;
    std::string strOptions; // more [OPTIONS] lines, CRLF-ended ("Default Window=main\r\n")
    std::string strSections; // more sections after [FILES]: [WINDOWS], [MAP], [ALIAS]
};

// Compiles recipe into dir/strName and returns its path. When chmcmd is missing or fails, the
// test fails with the reason and the result is empty: callers ASSERT_FALSE(path.empty()).
std::string BuildChm(const TempDir& dir, const ChmRecipe& recipe, const std::string& strName = "help.chm");

// A small help file with two pages, CSS, an image, contents and index, for tests that need
// any real one.
ChmRecipe SimpleChmRecipe();

enum class ChmDamage {
    Truncated, // cut in the middle of its content
    ZeroBytes,
    Directory, // a folder named like the help file
    RandomBytes, // no signature at all
    SignatureThenRandom, // "ITSF", then noise: passes a signature check
    CompressedContent, // a real file whose LZX-compressed section is overwritten with noise
    DirectoryChunks, // a real file whose directory chunks (names, offsets) are overwritten
};

// Every kind, for tables.
std::vector<ChmDamage> AllChmDamages();
const char* ChmDamageName(ChmDamage damage);

// Writes the damaged variant of the good help file strGood as dir/strName (a folder for
// Directory) and returns its path; empty, with a test failure, when strGood lacks the part
// to damage.
std::string MakeDamagedChm(
    const TempDir& dir, const std::string& strGood, ChmDamage damage, const std::string& strName);

// Where the parts of a help file lie, read from its headers; for tests that damage or check
// one part. Zero sizes when the file is not laid out as expected.
struct ChmLayout
{
    std::uint64_t nDirectoryOffset = 0;
    std::uint64_t nDirectorySize = 0;
    std::uint64_t nContentOffset = 0; // where section 0 begins
    std::uint64_t nCompressedOffset = 0; // absolute offset of the MSCompressed content
    std::uint64_t nCompressedSize = 0;
};
ChmLayout ReadChmLayout(const std::string& bytes);

// Rewrites a text inside an uncompressed record of a help file ("/#SYSTEM") in place: strTo,
// padded with NUL bytes to the length of strFrom, so that the record keeps its layout and a
// NUL-terminated entry reads as strTo. For names a help compiler writes in another charset
// than the directory's. False, with a test failure, when the record lacks strFrom.
bool RewriteChmRecordText(
    const std::string& strPath, const std::string& strRecord, const std::string& strFrom, const std::string& strTo);

// Renames an object of a help file in its directory, in place: strTo must be as long as
// strFrom ("/aa/x.htm" -> "/../x.htm"), so that the directory keeps its layout. For names a
// reader must refuse, which no help compiler writes. The object's bytes stay where they
// are, so its new name reads them. False, with a test failure, when there is no such object.
bool RewriteChmObjectName(const std::string& strPath, const std::string& strFrom, const std::string& strTo);

// UTF-8 text in a code page ("CP936"), as a help compiler copies it from a project written
// in it; the test fails when the text cannot be written in it.
std::string EncodeInCodePage(const std::string& utf8, const char* pCodePage);
// A contents or index file with one entry for each (name, local) pair.
std::string SitemapOf(const std::vector<std::pair<std::string, std::string>>& entries);
