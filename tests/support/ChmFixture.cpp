/*
 * Makes help files for tests by running chmcmd on a generated project, and then reads or alters
 * the compiled bytes directly. ReadChmLayout finds the directory and content offsets; the two
 * ForEach walkers use that layout to visit directory chunks and entries, and the damaging and
 * rewriting functions build on them. In-place edits keep the byte count unchanged, so the offsets
 * stored elsewhere in the file still point to the right places. Problems are reported with
 * ADD_FAILURE, which does not stop the test, so callers must also check for an empty string or
 * false.
 */
#include "support/ChmFixture.h"

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <iconv.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Returns the first executable match in PATH order, or an empty string. An empty PATH element
// means the current directory, hence the ".".
std::string FindInPath(const std::string& strName)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + strName;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Pads to at least four digits: 1033 becomes "0x0409". Even a full 32-bit value takes only 11
// bytes with its terminator, so the buffer is large enough.
std::string HexLcid(std::uint32_t dwLcid)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(dwLcid));
    return text;
}

// Goes from the last byte down, so the first byte ends up lowest: 54 00 00 00 gives 0x54. There is
// no range check here; callers must make sure that nAt + nSize lies within bytes, and nSize must
// not exceed 8.
std::uint64_t ReadLe(const std::string& bytes, std::size_t nAt, int nSize)
{
    std::uint64_t value = 0;
    for (int i = nSize - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[nAt + static_cast<std::size_t>(i)]);
    return value;
}

// The directory's variable-length numbers: seven bits a byte, most significant first.
bool ReadEncInt(const std::string& bytes, std::size_t& nAt, std::size_t nEnd, std::uint64_t& value)
{
    // The high bit says that another byte follows: 0x81 0x00 gives (1 << 7) | 0 = 128. The result
    // is false if nEnd comes first or ten bytes pass without a final one. nAt has moved on even
    // then, so a caller cannot carry on after a failure.
    value = 0;
    for (int i = 0; i < 10 && nAt < nEnd; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[nAt++]);
        value = (value << 7) | (byte & 0x7F);
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

constexpr std::size_t kItspHeaderSize = 0x54;
constexpr std::size_t kPmglHeaderSize = 0x14;

// Calls fn(chunkOffset, chunkSize) for every listing chunk of the directory.
template <typename Fn> void ForEachListingChunk(const std::string& bytes, const ChmLayout& layout, Fn fn)
{
    const std::size_t nDir = layout.nDirectoryOffset;
    // The minimum size guarantees that the header fields read below lie inside the directory. A
    // file that fails these checks simply yields no chunks, and callers notice that nothing was
    // found.
    if (layout.nDirectorySize < kItspHeaderSize || nDir + layout.nDirectorySize > bytes.size()
        || bytes.compare(nDir, 4, "ITSP") != 0)
        return;
    const std::size_t nChunkSize = ReadLe(bytes, nDir + 0x10, 4);
    const std::size_t nHeader = ReadLe(bytes, nDir + 0x08, 4);
    // A chunk size of at least the chunk header also keeps the loop moving, and keeps nChunkSize -
    // kPmglHeaderSize from wrapping below zero here and in the callbacks.
    if (nChunkSize < kPmglHeaderSize || nHeader > layout.nDirectorySize)
        return;
    for (std::size_t nChunk = nDir + nHeader; nChunk + nChunkSize <= nDir + layout.nDirectorySize;
         nChunk += nChunkSize) {
        // Other kinds of chunk can sit between the listing ones, so they are stepped over rather
        // than ending the walk.
        if (bytes.compare(nChunk, 4, "PMGL") == 0)
            fn(nChunk, nChunkSize);
    }
}

// Calls fn(name, section, offset, length) for every entry of the directory.
template <typename Fn> void ForEachDirectoryEntry(const std::string& bytes, const ChmLayout& layout, Fn fn)
{
    ForEachListingChunk(bytes, layout, [&](std::size_t nChunk, std::size_t nChunkSize) {
        // The count at offset 4 is the unused tail of the chunk. With a chunk of 0x1000 bytes and
        // 0xE00 unused, entries run from 0x14 up to 0x200.
        const std::size_t nFree = ReadLe(bytes, nChunk + 4, 4);
        if (nFree > nChunkSize - kPmglHeaderSize)
            return;
        const std::size_t nEnd = nChunk + nChunkSize - nFree;
        std::size_t nAt = nChunk + kPmglHeaderSize;
        while (nAt < nEnd) {
            std::uint64_t nNameLength = 0;
            std::uint64_t nSection = 0;
            std::uint64_t nOffset = 0;
            std::uint64_t nLength = 0;
            // Comparing with the remaining space, rather than adding to nAt, cannot overflow on a
            // huge length. The return leaves just this callback: the rest of the chunk is dropped
            // and the walk goes on with the next one.
            if (!ReadEncInt(bytes, nAt, nEnd, nNameLength) || nNameLength > nEnd - nAt)
                return;
            const std::string strName = bytes.substr(nAt, nNameLength);
            nAt += nNameLength;
            if (!ReadEncInt(bytes, nAt, nEnd, nSection) || !ReadEncInt(bytes, nAt, nEnd, nOffset)
                || !ReadEncInt(bytes, nAt, nEnd, nLength))
                return;
            fn(strName, nSection, nOffset, nLength);
        }
    });
}

// The standard fixes the sequence mt19937 gives for a seed, so the same size and seed yield the
// same bytes on each run and a failure can be repeated.
std::string Noise(std::size_t nSize, unsigned nSeed)
{
    std::mt19937 random(nSeed);
    std::string noise(nSize, '\0');
    for (char& c : noise)
        c = static_cast<char>(random() & 0xFF);
    return noise;
}

bool WriteBytes(const std::string& strPath, const std::string& bytes)
{
    std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

// Writes the recipe's files and a project.hhp into a folder of their own, runs chmcmd on it and
// returns the path of the compiled file. The folder name contains strName, so several files can be
// built in one TempDir without mixing their sources.
std::string BuildChm(const TempDir& dir, const ChmRecipe& recipe, const std::string& strName)
{
    const std::string strChmcmd = FindInPath("chmcmd");
    if (strChmcmd.empty()) {
        ADD_FAILURE() << "chmcmd is not installed; it makes the test help files (apt-get install fp-utils)";
        return {};
    }
    const std::string strProject = dir.MakeDir("chm-project-" + strName);
    const std::string strOut = dir.Path(strName);

    std::string hhp = "[OPTIONS]\r\nCompatibility=1.1 or later\r\nCompiled file=" + strOut + "\r\n";
    // Contents and index are optional: an empty text leaves out both the option here and the file
    // written further down. The two conditions must stay in step, or the project would name a file
    // that does not exist.
    if (!recipe.strContents.empty())
        hhp += "Contents file=" + recipe.strContentsName + "\r\n";
    if (!recipe.strIndex.empty())
        hhp += "Index file=" + recipe.strIndexName + "\r\n";
    if (!recipe.strDefaultTopic.empty())
        hhp += "Default topic=" + recipe.strDefaultTopic + "\r\n";
    hhp += "Display compile progress=No\r\n";
    hhp += std::string("Full-text search=") + (recipe.bFullTextSearch ? "Yes" : "No") + "\r\n";
    hhp += "Language=" + HexLcid(recipe.dwLcid) + "\r\n";
    if (!recipe.strTitle.empty())
        hhp += "Title=" + recipe.strTitle + "\r\n";
    // These go in verbatim while the [OPTIONS] section is still open, so each extra option has to
    // be a full line of its own. Whole extra sections belong in strSections, which is added after
    // the file list.
    hhp += recipe.strOptions;
    hhp += "\r\n[FILES]\r\n";
    for (const auto* list : { &recipe.pages, &recipe.extraFiles }) {
        for (const auto& [strPath, bytes] : *list) {
            dir.Write("chm-project-" + strName + "/" + strPath, bytes);
            hhp += strPath + "\r\n";
        }
    }
    if (!recipe.strSections.empty())
        hhp += "\r\n" + recipe.strSections;
    if (!recipe.strContents.empty())
        dir.Write("chm-project-" + strName + "/" + recipe.strContentsName, recipe.strContents);
    if (!recipe.strIndex.empty())
        dir.Write("chm-project-" + strName + "/" + recipe.strIndexName, recipe.strIndex);
    const std::string strHhp = dir.Write("chm-project-" + strName + "/project.hhp", hhp);

    // Without --no-html-scan chmcmd adds whatever the pages link to, which would make the
    // listing depend on the pages' text.
    const ChildResult result = ChildProcess::Run({ strChmcmd, "--no-html-scan", "--verbosity", "1", strHhp });
    std::error_code ec;
    // The order matters: file_size sets ec, which is tested after it. For a missing file it
    // returns the largest value rather than 0, so the size test alone would let that through.
    if (result.exitCode != 0 || fs::file_size(strOut, ec) == 0 || ec) {
        ADD_FAILURE() << "chmcmd failed for " << strProject << " (exit " << result.exitCode << "):\n"
                      << result.out << result.err;
        return {};
    }
    return strOut;
}

// Gives a small recipe that tests can use as it is or adjust before BuildChm. The page links,
// contents and index refer to the paths listed here, so renaming a page means changing those too.
ChmRecipe SimpleChmRecipe()
{
    // A transparent 1x1 GIF.
    static const unsigned char kGif[] = { 0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00,
        0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B };
    ChmRecipe recipe;
    recipe.strTitle = "Simple help";
    recipe.strDefaultTopic = "index.htm";
    recipe.pages = {
        { "index.htm",
            "<html><head><title>Start</title><link rel=\"stylesheet\" href=\"style.css\"></head>"
            "<body><h1>Start</h1><p>Welcome.</p><img src=\"images/dot.gif\"><a href=\"sub/second.htm\">Next</a>"
            "</body></html>" },
        { "sub/second.htm", "<html><head><title>Second</title></head><body><p>Second page.</p></body></html>" },
    };
    // The html scan is off in BuildChm, so the style sheet and image that the pages use get in
    // only by being listed.
    recipe.extraFiles = {
        { "style.css", "body { font-family: sans-serif; }\n" },
        { "images/dot.gif", std::string(reinterpret_cast<const char*>(kGif), sizeof kGif) },
    };
    // Two entries here against one in the index, with different names, so a test can tell which of
    // the two lists it is looking at.
    recipe.strContents = "<html><body><ul>\r\n"
                         "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Start\">"
                         "<param name=\"Local\" value=\"index.htm\"></object>\r\n"
                         "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Second\">"
                         "<param name=\"Local\" value=\"sub/second.htm\"></object>\r\n"
                         "</ul></body></html>\r\n";
    recipe.strIndex = "<html><body><ul>\r\n"
                      "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"welcome\">"
                      "<param name=\"Local\" value=\"index.htm\"></object>\r\n"
                      "</ul></body></html>\r\n";
    return recipe;
}

// Nothing ties this list to the enum, so a new kind of damage must be added here by hand as well
// as to the switches in ChmDamageName and MakeDamagedChm.
std::vector<ChmDamage> AllChmDamages()
{
    return { ChmDamage::Truncated, ChmDamage::ZeroBytes, ChmDamage::Directory, ChmDamage::RandomBytes,
        ChmDamage::SignatureThenRandom, ChmDamage::CompressedContent, ChmDamage::DirectoryChunks };
}

const char* ChmDamageName(ChmDamage damage)
{
    switch (damage) {
    case ChmDamage::Truncated:
        return "Truncated";
    case ChmDamage::ZeroBytes:
        return "ZeroBytes";
    case ChmDamage::Directory:
        return "Directory";
    case ChmDamage::RandomBytes:
        return "RandomBytes";
    case ChmDamage::SignatureThenRandom:
        return "SignatureThenRandom";
    case ChmDamage::CompressedContent:
        return "CompressedContent";
    case ChmDamage::DirectoryChunks:
        return "DirectoryChunks";
    }
    // Reached only by a value that matches no case. With no default label, a compiler can warn
    // when an enumerator is not handled.
    return "?";
}

ChmLayout ReadChmLayout(const std::string& bytes)
{
    ChmLayout layout;
    // 0x58 bytes cover the last field read unconditionally, the 8-byte directory size at 0x50. A
    // shorter or differently signed file gives the default layout.
    if (bytes.size() < 0x58 || bytes.compare(0, 4, "ITSF") != 0)
        return layout;
    const std::uint64_t nVersion = ReadLe(bytes, 0x04, 4);
    layout.nDirectoryOffset = ReadLe(bytes, 0x48, 8);
    layout.nDirectorySize = ReadLe(bytes, 0x50, 8);
    // From version 3 on, the header stores where the content begins. Otherwise it is taken to
    // follow the directory: a directory at 0x60 of 0x1000 bytes puts the content at 0x1060.
    if (nVersion >= 3 && bytes.size() >= 0x60)
        layout.nContentOffset = ReadLe(bytes, 0x58, 8);
    else
        layout.nContentOffset = layout.nDirectoryOffset + layout.nDirectorySize;
    // Subtracting from the file size, once the offset is known to fit, avoids a sum that could
    // wrap. It must come before the walk below, which adds these two values.
    if (layout.nDirectoryOffset > bytes.size() || layout.nDirectorySize > bytes.size() - layout.nDirectoryOffset) {
        layout = {};
        return layout;
    }

    static const std::string kCompressed = "::DataSpace/Storage/MSCompressed/Content";
    ForEachDirectoryEntry(bytes, layout,
        [&](const std::string& strName, std::uint64_t nSection, std::uint64_t nOffset, std::uint64_t nLength) {
            // Section 0 holds data stored without compression, with offsets counted from the
            // content start. The compressed stream is itself stored as such an object, so its
            // place in the file can be computed directly.
            if (strName == kCompressed && nSection == 0) {
                layout.nCompressedOffset = layout.nContentOffset + nOffset;
                layout.nCompressedSize = nLength;
            }
        });
    // A range outside the file is reset to size 0, which MakeDamagedChm reads as having no
    // compressed content.
    if (layout.nCompressedOffset > bytes.size() || layout.nCompressedSize > bytes.size() - layout.nCompressedOffset) {
        layout.nCompressedOffset = 0;
        layout.nCompressedSize = 0;
    }
    return layout;
}

// Derives a damaged copy from a good file, which is only read. Each random kind has its own seed,
// so the result is the same every time.
std::string MakeDamagedChm(const TempDir& dir, const std::string& strGood, ChmDamage damage, const std::string& strName)
{
    const std::string strOut = dir.Path(strName);
    const std::string good = ReadWholeFile(strGood);
    const ChmLayout layout = ReadChmLayout(good);
    std::string bytes;
    switch (damage) {
    case ChmDamage::Directory:
        // Here the damage is that the path names a folder, so no bytes are written.
        return dir.MakeDir(strName);
    case ChmDamage::ZeroBytes:
        break;
    case ChmDamage::Truncated:
        // Past the headers and directory, in the middle of the compressed pages.
        bytes = good.substr(
            0, layout.nCompressedSize ? layout.nCompressedOffset + layout.nCompressedSize / 2 : good.size() / 2);
        break;
    case ChmDamage::RandomBytes:
        bytes = Noise(good.size(), 1);
        // Noise could by chance start with the signature, which would turn this into the
        // SignatureThenRandom case.
        if (bytes.compare(0, 4, "ITSF") == 0)
            bytes[0] = 'X';
        break;
    case ChmDamage::SignatureThenRandom:
        bytes = "ITSF" + Noise(good.size() - 4, 2);
        break;
    case ChmDamage::CompressedContent:
        if (layout.nCompressedSize == 0) {
            ADD_FAILURE() << strGood << " has no compressed content to damage";
            return {};
        }
        bytes = good;
        // The noise is exactly as long as what it replaces, so the headers and directory still
        // describe the file correctly and the fault shows up only when pages are unpacked.
        bytes.replace(layout.nCompressedOffset, layout.nCompressedSize, Noise(layout.nCompressedSize, 3));
        break;
    case ChmDamage::DirectoryChunks: {
        bytes = good;
        bool bAny = false;
        ForEachListingChunk(good, layout, [&](std::size_t nChunk, std::size_t nChunkSize) {
            const std::size_t nSize = nChunkSize - kPmglHeaderSize;
            // The chunk header survives, so a reader still accepts the chunk and meets the noise
            // in its entries. Adding the chunk's offset to the seed gives the chunks different
            // noise.
            bytes.replace(nChunk + kPmglHeaderSize, nSize, Noise(nSize, 4 + static_cast<unsigned>(nChunk)));
            bAny = true;
        });
        if (!bAny) {
            ADD_FAILURE() << strGood << " has no directory chunks to damage";
            return {};
        }
        break;
    }
    }
    if (!WriteBytes(strOut, bytes)) {
        ADD_FAILURE() << "cannot write " << strOut;
        return {};
    }
    return strOut;
}

bool RewriteChmRecordText(
    const std::string& strPath, const std::string& strRecord, const std::string& strFrom, const std::string& strTo)
{
    // The directory records fixed offsets and lengths, so the text can shrink with padding but
    // cannot grow.
    if (strTo.size() > strFrom.size()) {
        ADD_FAILURE() << "the new text must not be longer than the old one";
        return false;
    }
    std::string bytes = ReadWholeFile(strPath);
    const ChmLayout layout = ReadChmLayout(bytes);
    std::uint64_t nStart = 0;
    std::uint64_t nSize = 0;
    ForEachDirectoryEntry(bytes, layout,
        [&](const std::string& strName, std::uint64_t nSection, std::uint64_t nOffset, std::uint64_t nLength) {
            if (strName == strRecord && nSection == 0) {
                nStart = layout.nContentOffset + nOffset;
                nSize = nLength;
            }
        });
    if (nSize == 0 || nStart > bytes.size() || nSize > bytes.size() - nStart) {
        ADD_FAILURE() << strPath << " has no uncompressed " << strRecord;
        return false;
    }
    // The search itself runs to the end of the file, so the next test rejects a match that ends
    // beyond the record. Only the first occurrence is changed.
    const std::size_t nAt = bytes.find(strFrom, nStart);
    if (nAt == std::string::npos || nAt + strFrom.size() > nStart + nSize) {
        ADD_FAILURE() << strRecord << " of " << strPath << " does not hold " << strFrom;
        return false;
    }
    std::string replacement = strTo;
    // Zero bytes fill the gap: replacing "Simple" with "Help" writes "Help" and two zeros.
    replacement.resize(strFrom.size(), '\0');
    bytes.replace(nAt, strFrom.size(), replacement);
    if (!WriteBytes(strPath, bytes)) {
        ADD_FAILURE() << "cannot write " << strPath;
        return false;
    }
    return true;
}

// Changes the name in the directory listing only; the object's data and any links to it stay as
// they were. Equal length keeps every following entry in place.
bool RewriteChmObjectName(const std::string& strPath, const std::string& strFrom, const std::string& strTo)
{
    if (strTo.size() != strFrom.size() || strFrom.empty() || strFrom.size() > 0x7F) {
        ADD_FAILURE() << "the new name must be as long as the old one, and shorter than 128 bytes";
        return false;
    }
    std::string bytes = ReadWholeFile(strPath);
    const ChmLayout layout = ReadChmLayout(bytes);
    // An entry starts with its name's length, one byte below 128.
    const std::string entry = static_cast<char>(strFrom.size()) + strFrom;
    std::size_t nFound = std::string::npos;
    ForEachListingChunk(bytes, layout, [&](std::size_t nChunk, std::size_t nChunkSize) {
        const std::size_t nAt = bytes.find(entry, nChunk + kPmglHeaderSize);
        // find may run on into later chunks, so a match counts only if it ends inside this one.
        // The first hit is kept.
        if (nFound == std::string::npos && nAt != std::string::npos && nAt + entry.size() <= nChunk + nChunkSize)
            nFound = nAt;
    });
    if (nFound == std::string::npos) {
        ADD_FAILURE() << strPath << " has no object " << strFrom;
        return false;
    }
    // The + 1 skips the length byte, which stays valid because the sizes are equal.
    bytes.replace(nFound + 1, strTo.size(), strTo);
    if (!WriteBytes(strPath, bytes)) {
        ADD_FAILURE() << "cannot write " << strPath;
        return false;
    }
    return true;
}

std::string EncodeInCodePage(const std::string& utf8, const char* pCodePage)
{
    iconv_t cd = ::iconv_open(pCodePage, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "iconv knows no " << pCodePage;
        return {};
    }
    // iconv lowers nOut by what it writes, so the final resize keeps only the used part: 2 input
    // bytes give a buffer of 20, and one byte written leaves 19, hence a length of 1. If a
    // character cannot be converted, the failure is recorded and the text up to that point is
    // returned.
    std::string out(utf8.size() * 2 + 16, '\0');
    char* pIn = const_cast<char*>(utf8.data());
    std::size_t nIn = utf8.size();
    char* pOut = out.data();
    std::size_t nOut = out.size();
    if (::iconv(cd, &pIn, &nIn, &pOut, &nOut) == static_cast<std::size_t>(-1))
        ADD_FAILURE() << utf8 << " cannot be written in " << pCodePage;
    ::iconv_close(cd);
    out.resize(out.size() - nOut);
    return out;
}

// Builds text for a recipe's strContents or strIndex from name and target pairs, as one flat list
// in the given order. Both strings go in as they are, so they must already be valid inside a
// quoted attribute. No entries give an empty list.
std::string SitemapOf(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string text = "<html><body><ul>\r\n";
    for (const auto& [strName, strLocal] : entries)
        text += "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"" + strName
            + "\"><param name=\"Local\" value=\"" + strLocal + "\"></object>\r\n";
    return text + "</ul></body></html>\r\n";
}
