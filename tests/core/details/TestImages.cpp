/*
 * Builds the byte images and the process state that the version-reader tests run on. A block made
 * with CVersionBlockWriter is wrapped in a hand-laid PE or ELF file, and the offsets of the fields
 * written on the way are handed back so that a test can overwrite one of them. Real PE files come
 * from running the MinGW tools in a work folder and keeping the result in a cache. ScopedEnv
 * changes the environment of the whole process for as long as the object lives.
 */
#include "TestImages.h"
#include "support/ChildProcess.h"

#include "versionblock/CVersionBlockWriter.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

// The English table has only two of the ten German names, so a name can be found in one table and
// missed in the other. Each version half packs two 16-bit numbers: 0x00490000 is 73.0.
Bytes MakeSampleBlock()
{
    CVersionBlockWriter writer;
    VS_FIXEDFILEINFO& fixed = writer.FixedInfo();
    fixed.dwFileVersionMS = 0x00020009;
    fixed.dwFileVersionLS = 0x00490000;
    fixed.dwProductVersionMS = 0x00020009;
    fixed.dwProductVersionLS = 0x00000001;
    fixed.dwFileFlags = 0x0B;
    fixed.dwFileOS = 0x40004;
    fixed.dwFileType = 2;
    writer.AddString("040904b0", "CompanyName", "Test Works Ltd");
    writer.AddString("040904b0", "ProductName", "Checker");
    const char* const german[][2] = {
        { "Comments", "Für Prüfzwecke" },
        { "CompanyName", "Prüfwerk GmbH" },
        { "FileDescription", "Prüfbibliothek" },
        { "InternalName", "pruef" },
        { "LegalCopyright", "© 2017 Prüfwerk" },
        { "LegalTrademarks", "Prüfwerk™" },
        { "OriginalFilename", "pruef.dll" },
        { "PrivateBuild", "Privat" },
        { "ProductName", "Prüfer 😀" },
        { "SpecialBuild", "Sonder" },
    };
    for (const auto& [key, value] : german)
        writer.AddString("040704b0", key, value);
    writer.AddTranslation(0x0407, 0x04B0);
    writer.AddTranslation(0x0409, 0x04B0);
    return writer.Build();
}

// Grows the vector with zeros when the field ends past it, so a caller that must keep the size has
// to check the offset first. Bits above the width are dropped: 0x00004550 in 4 bytes becomes 50 45
// 00 00.
void PutLE(Bytes& bytes, std::size_t offset, std::uint64_t value, std::size_t width)
{
    if (bytes.size() < offset + width)
        bytes.resize(offset + width);
    for (std::size_t i = 0; i < width; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutBE(Bytes& bytes, std::size_t offset, std::uint64_t value, std::size_t width)
{
    if (bytes.size() < offset + width)
        bytes.resize(offset + width);
    for (std::size_t i = 0; i < width; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
}

std::uint64_t GetLE(const Bytes& bytes, std::size_t offset, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= std::uint64_t(bytes.at(offset + i)) << (8 * i);
    return value;
}

// Widens an ASCII key to UTF-16LE and adds the terminator, so that CompanyNam does not match
// CompanyName. The search moves in steps of 2 because keys start at even offsets. Callers subtract
// from the result to reach the node header, so there the key must be present.
std::size_t FindKey(const Bytes& block, const std::string& key)
{
    Bytes pattern;
    for (char c : key) {
        pattern.push_back(static_cast<std::uint8_t>(c));
        pattern.push_back(0);
    }
    pattern.push_back(0);
    pattern.push_back(0);
    for (std::size_t i = 0; i + pattern.size() <= block.size(); i += 2) {
        if (std::memcmp(block.data() + i, pattern.data(), pattern.size()) == 0)
            return i;
    }
    return std::string::npos;
}

// Header fields that are not written here, such as the alignments, stay zero. All headers fit into
// the first 0x200 bytes: for PE32+ the optional header starts at 0x58 and the section header at
// 0x58 + 240 = 0x148.
Bytes MakePeImage(const Bytes& block, bool pe32Plus, PeLayout* pLayout)
{
    PeLayout layout;
    Bytes image(0x200, 0);
    image[0] = 'M';
    image[1] = 'Z';
    layout.nSignature = 0x40;
    PutLE(image, layout.nPeOffsetField, layout.nSignature, 4);
    PutLE(image, layout.nSignature, 0x00004550, 4);
    const std::size_t coff = layout.nSignature + 4;
    const std::size_t optionalSize = pe32Plus ? 240 : 224;
    PutLE(image, coff, pe32Plus ? 0x8664 : 0x14C, 2);
    layout.nSectionCount = coff + 2;
    PutLE(image, layout.nSectionCount, 1, 2);
    layout.nOptionalSize = coff + 16;
    PutLE(image, layout.nOptionalSize, optionalSize, 2);
    PutLE(image, coff + 18, 0x2022, 2); // executable, large address aware, DLL
    const std::size_t optional = coff + 20;
    layout.nMagic = optional;
    PutLE(image, optional, pe32Plus ? 0x20B : 0x10B, 2);
    layout.nDirectoryCount = optional + (pe32Plus ? 108 : 92);
    PutLE(image, layout.nDirectoryCount, 16, 4);
    // The resource directory is entry 2 of the data directories, so two entries of 8 bytes are
    // skipped after the 4-byte count.
    layout.nResourceRva = layout.nDirectoryCount + 4 + 2 * 8;

    const std::uint32_t rva = 0x1000;
    const std::size_t raw = 0x200;
    layout.nResources = raw;
    // Three directories of one entry each, the data entry, then the block.
    Bytes rsrc(0x58, 0);
    PutLE(rsrc, 0x0E, 1, 2);
    layout.nLevel1Entry = raw + 0x10;
    PutLE(rsrc, 0x10, 16, 4);
    // The high bit marks an offset to another directory rather than to a data entry. Offsets in
    // the tree count from the start of the resource section, here 0x18 for the second directory.
    PutLE(rsrc, 0x14, 0x80000000 | 0x18, 4);
    PutLE(rsrc, 0x18 + 0x0E, 1, 2);
    layout.nLevel2Entry = raw + 0x28;
    PutLE(rsrc, 0x28, 1, 4);
    PutLE(rsrc, 0x2C, 0x80000000 | 0x30, 4);
    PutLE(rsrc, 0x30 + 0x0E, 1, 2);
    layout.nLevel3Entry = raw + 0x40;
    PutLE(rsrc, 0x40, 0x0409, 4);
    PutLE(rsrc, 0x44, 0x48, 4);
    layout.nDataEntry = raw + 0x48;
    // Unlike the entries above, the data entry holds an RVA: 0x1058 lies 0x58 into the section and
    // so at file offset 0x258.
    PutLE(rsrc, 0x48, rva + 0x58, 4);
    PutLE(rsrc, 0x4C, block.size(), 4);
    layout.nBlock = raw + 0x58;
    rsrc.insert(rsrc.end(), block.begin(), block.end());
    const std::size_t rawSize = (rsrc.size() + 0x1FF) & ~std::size_t(0x1FF);

    // The directory size and the section's virtual size take the length before padding, so the
    // resize must come after these writes.
    PutLE(image, layout.nResourceRva, rva, 4);
    PutLE(image, layout.nResourceRva + 4, rsrc.size(), 4);
    layout.nSection = optional + optionalSize;
    std::memcpy(image.data() + layout.nSection, ".rsrc", 5);
    PutLE(image, layout.nSection + 8, rsrc.size(), 4);
    PutLE(image, layout.nSection + 12, rva, 4);
    PutLE(image, layout.nSection + 16, rawSize, 4);
    PutLE(image, layout.nSection + 20, raw, 4);
    PutLE(image, layout.nSection + 36, 0x40000040, 4);

    rsrc.resize(rawSize, 0);
    image.insert(image.end(), rsrc.begin(), rsrc.end());
    if (pLayout)
        *pLayout = layout;
    return image;
}

Bytes MakeElfImage(const Bytes& block, bool is64, bool bigEndian, ElfLayout* pLayout, const std::string& sectionName)
{
    auto put = [bigEndian](Bytes& bytes, std::size_t offset, std::uint64_t value, std::size_t width) {
        bigEndian ? PutBE(bytes, offset, value, width) : PutLE(bytes, offset, value, width);
    };
    ElfLayout layout;
    const std::size_t headerSize = is64 ? 64 : 52;
    layout.nEntrySize = is64 ? 64 : 40;
    Bytes image(headerSize, 0);
    image[0] = 0x7F;
    image[1] = 'E';
    image[2] = 'L';
    image[3] = 'F';
    image[4] = is64 ? 2 : 1;
    image[5] = bigEndian ? 2 : 1;
    image[6] = 1;
    put(image, 16, 1, 2); // a relocatable file
    put(image, 18, is64 ? 62 : 3, 2);
    put(image, 20, 1, 4);
    layout.nSectionTableField = is64 ? 0x28 : 0x20;
    layout.nEntrySizeField = is64 ? 0x3A : 0x2E;
    layout.nCountField = layout.nEntrySizeField + 2;
    layout.nNameIndexField = layout.nEntrySizeField + 4;
    put(image, is64 ? 0x34 : 0x28, headerSize, 2);

    layout.nBlock = image.size();
    image.insert(image.end(), block.begin(), block.end());
    const std::size_t names = image.size();
    // The explicit length 1 is needed because a bare "\0" literal would give an empty string. With
    // the default section name of 16 characters the names start at 1 and at 2 + 16 = 18.
    const std::string table
        = std::string("\0", 1) + sectionName + std::string("\0", 1) + ".shstrtab" + std::string("\0", 1);
    image.insert(image.end(), table.begin(), table.end());
    while (image.size() % 8 != 0)
        image.push_back(0);
    layout.nSectionTable = image.size();
    image.resize(image.size() + 3 * layout.nEntrySize, 0);

    put(image, layout.nSectionTableField, layout.nSectionTable, is64 ? 8 : 4);
    put(image, layout.nEntrySizeField, layout.nEntrySize, 2);
    put(image, layout.nCountField, 3, 2);
    put(image, layout.nNameIndexField, 2, 2);
    struct Section
    {
        std::uint32_t name, type;
        std::size_t offset, size;
    };
    const Section sections[] = {
        { 1, 1, layout.nBlock, block.size() }, // PROGBITS
        { std::uint32_t(2 + sectionName.size()), 3, names, table.size() }, // STRTAB
    };
    // Entry 0 stays all zero as the null section that ELF requires. Name and type sit at the same
    // offsets in both classes; offset and size move because the 64-bit header has wider flags and
    // address fields before them.
    for (int i = 1; i <= 2; ++i) {
        const Section& s = sections[i - 1];
        put(image, ElfSectionField(layout, i, 0), s.name, 4);
        put(image, ElfSectionField(layout, i, 4), s.type, 4);
        put(image, ElfSectionField(layout, i, is64 ? 24 : 16), s.offset, is64 ? 8 : 4);
        put(image, ElfSectionField(layout, i, is64 ? 32 : 20), s.size, is64 ? 8 : 4);
    }
    if (pLayout)
        *pLayout = layout;
    return image;
}

std::size_t ElfSectionField(const ElfLayout& layout, int index, std::size_t field)
{
    return layout.nSectionTable + std::size_t(index) * layout.nEntrySize + field;
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The path goes through /proc/self, so it works only in this process and while the object lives. A
// program started with exec has another self and no longer holds the descriptor.
MemoryFile::MemoryFile()
{
    m_fd = ::memfd_create("t7-image", MFD_CLOEXEC);
    m_strPath = "/proc/self/fd/" + std::to_string(m_fd);
}

MemoryFile::~MemoryFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void MemoryFile::Write(const Bytes& bytes)
{
    Write(bytes.data(), bytes.size());
}

// Cutting the file to 0 first keeps the tail of a longer earlier image from staying behind. A
// short write throws just like a failed one.
void MemoryFile::Write(const std::uint8_t* pBytes, std::size_t size)
{
    if (::ftruncate(m_fd, 0) != 0 || ::pwrite(m_fd, pBytes, size, 0) != static_cast<ssize_t>(size))
        throw std::runtime_error("cannot write the memory file");
}

bool RunProgram(const std::vector<std::string>& argv, std::string& log)
{
    ChildProcess child;
    if (!child.Start(argv)) {
        log += argv[0] + ": cannot be started\n";
        return false;
    }
    const ChildResult result = child.Wait();
    log += argv[0] + ": " + result.out + result.err;
    return result.exitCode == 0;
}

bool HasProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

namespace {

constexpr const char* kWindres = "x86_64-w64-mingw32-windres";
constexpr const char* kLinker = "x86_64-w64-mingw32-ld";
constexpr const char* kAssembler = "x86_64-w64-mingw32-as";
constexpr const char* kObjcopy = "x86_64-w64-mingw32-objcopy";

} // namespace

bool HasMingwTools()
{
    return HasProgram(kWindres) && HasProgram(kLinker) && HasProgram(kAssembler) && HasProgram(kObjcopy)
        && HasProgram("cpp");
}

std::optional<std::string> BuildPeFromRc(const std::string& name, const std::string& rc, PeKind kind, std::string& log)
{
    namespace fs = std::filesystem;
    const char* const suffix = kind == PeKind::Exe64 ? ".exe" : kind == PeKind::Dll32 ? "32.dll" : ".dll";
    const std::string cache = std::string(T7_BINARY_DIR) + "/tests/pe-fixtures";
    // Name, text and kind make the file name, but the build steps below do not, so after a change
    // to those the kept files must be deleted for it to show.
    const std::string target = cache + "/" + name + "-" + std::to_string(std::hash<std::string>()(rc)) + suffix;
    if (fs::exists(target))
        return target;

    // Made in a folder of its own and renamed into place, so that parallel tests never see a half file.
    std::error_code error;
    fs::create_directories(cache, error);
    std::string work = cache + "/work-XXXXXX";
    if (!::mkdtemp(work.data())) {
        log += "cannot create a folder below " + cache + "\n";
        return std::nullopt;
    }
    struct Cleanup
    {
        std::string path;
        ~Cleanup()
        {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } cleanup { work };

    const std::string base = work + "/" + name;
    std::ofstream(base + ".rc") << rc;
    // The text is UTF-8 (code page 65001); cpp stands in for the MinGW compiler's preprocessor.
    if (!RunProgram({ kWindres, "--preprocessor=cpp", "-c", "65001", "-i", base + ".rc", "-o", base + ".res.o" }, log))
        return std::nullopt;
    const std::string built = base + suffix;
    if (kind == PeKind::Exe64) {
        std::ofstream(base + ".s") << ".text\n.globl _start\n_start:\n    ret\n";
        if (!RunProgram({ kAssembler, base + ".s", "-o", base + ".start.o" }, log)
            || !RunProgram({ kLinker, "-e", "_start", base + ".start.o", base + ".res.o", "-o", built }, log))
            return std::nullopt;
    } else {
        // A resource-only DLL has no code to start, hence entry 0. For Dll32 this output has
        // another name than built, so objcopy reads one file and writes another.
        if (!RunProgram({ kLinker, "--dll", "-e", "0", base + ".res.o", "-o", base + ".dll" }, log))
            return std::nullopt;
        // The 64-bit linker has no 32-bit scripts; objcopy rewrites the image as PE32.
        if (kind == PeKind::Dll32 && !RunProgram({ kObjcopy, "-O", "pei-i386", base + ".dll", built }, log))
            return std::nullopt;
    }
    // Replaces an existing target in one step. If two processes build the same file at once, the
    // later one puts its complete copy over the first.
    fs::rename(built, target, error);
    if (error) {
        log += "cannot move " + built + " to " + target + ": " + error.message() + "\n";
        return std::nullopt;
    }
    return target;
}

// std::tm counts years from 1900 and months from 0, so March 2017 becomes 117 and 2. timegm
// ignores TZ, which keeps the result the same inside a ScopedEnv.
std::time_t UtcTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return ::timegm(&tm);
}

// The old value is copied before setenv, which may invalidate the pointer from getenv. m_old stays
// empty when the variable was not set, so the destructor can tell that from a variable set to an
// empty text.
ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value)
    : m_strName(name)
{
    if (const char* old = std::getenv(name))
        m_old = old;
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
    ::tzset();
}

// Objects for the same variable must go in reverse order of creation, as nested scopes do, or the
// wrong value would remain.
ScopedEnv::~ScopedEnv()
{
    if (m_old)
        ::setenv(m_strName.c_str(), m_old->c_str(), 1);
    else
        ::unsetenv(m_strName.c_str());
    ::tzset();
}
