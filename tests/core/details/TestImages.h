#pragma once

// Files for the version-reader tests, made at test time: version blocks, small PE and ELF
// images around a block (with the offsets of their fields, so that a test can damage one),
// PE files from .rc sources by the MinGW resource compiler and linker, and a scoped
// environment variable for time-zone and locale tests.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// A block with every named text in a German/Unicode table (040704b0) and an English one,
// translations 0407/04b0 and 0409/04b0, version 2.9.73.0.
Bytes MakeSampleBlock();

// Little- or big-endian field writes into an image.
void PutLE(Bytes& bytes, std::size_t offset, std::uint64_t value, std::size_t width);
void PutBE(Bytes& bytes, std::size_t offset, std::uint64_t value, std::size_t width);
std::uint64_t GetLE(const Bytes& bytes, std::size_t offset, std::size_t width);

// Offset of the UTF-16 key of the first node with that key; npos when absent.
std::size_t FindKey(const Bytes& block, const std::string& key);

struct PeLayout
{
    std::size_t nPeOffsetField = 0x3C;
    std::size_t nSignature = 0;
    std::size_t nSectionCount = 0;
    std::size_t nOptionalSize = 0;
    std::size_t nMagic = 0;
    std::size_t nDirectoryCount = 0;
    std::size_t nResourceRva = 0;
    std::size_t nSection = 0; // the section header of .rsrc
    std::size_t nResources = 0; // file offset of the resource directory
    std::size_t nLevel1Entry = 0;
    std::size_t nLevel2Entry = 0;
    std::size_t nLevel3Entry = 0;
    std::size_t nDataEntry = 0;
    std::size_t nBlock = 0;
};

// A DLL with one section .rsrc that holds the block as RT_VERSION 1, language 0409.
Bytes MakePeImage(const Bytes& block, bool pe32Plus, PeLayout* pLayout = nullptr);

struct ElfLayout
{
    std::size_t nSectionTableField = 0;
    std::size_t nEntrySizeField = 0;
    std::size_t nCountField = 0;
    std::size_t nNameIndexField = 0;
    std::size_t nSectionTable = 0;
    std::size_t nEntrySize = 0;
    std::size_t nBlock = 0;
};

// An ELF file with sections null, .vs_version_info (the block) and .shstrtab; sectionName
// replaces the block section's name.
Bytes MakeElfImage(const Bytes& block, bool is64, bool bigEndian, ElfLayout* pLayout = nullptr,
    const std::string& sectionName = ".vs_version_info");
// Offset of field (byte offset inside a section header) of section index.
std::size_t ElfSectionField(const ElfLayout& layout, int index, std::size_t field);

void WriteBytes(const std::string& path, const Bytes& bytes);

// A file in memory (memfd) for loops that rewrite a file thousands of times: ext4 flushes
// a file that is truncated and written again, which makes real files slow here.
class MemoryFile final
{
public:
    MemoryFile();
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // A path that opens the file (/proc/self/fd/N).
    const std::string& Path() const { return m_strPath; }
    void Write(const Bytes& bytes);
    void Write(const std::uint8_t* pBytes, std::size_t size);

private:
    int m_fd = -1;
    std::string m_strPath;
};

// Runs a program found on PATH; false with its output in log when it fails.
bool RunProgram(const std::vector<std::string>& argv, std::string& log);
bool HasProgram(const std::string& name);

// Builds a PE file from .rc text: a resource-only DLL (64-bit, or turned into PE32), or an
// EXE with a one-instruction entry point. The files are kept below the build folder under
// a name made from the text, so that the test processes of one run make each only once.
// The path, or nullopt with the tools' output in log.
enum class PeKind { Dll64, Dll32, Exe64 };
std::optional<std::string> BuildPeFromRc(const std::string& name, const std::string& rc, PeKind kind, std::string& log);
bool HasMingwTools();

// The time_t of a UTC date and time.
std::time_t UtcTime(int year, int month, int day, int hour, int minute, int second);

// Sets an environment variable (or unsets it with nullopt) and re-reads the time zone;
// the old value comes back when the object goes.
class ScopedEnv final
{
public:
    ScopedEnv(const char* name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_strName;
    std::optional<std::string> m_old;
};
