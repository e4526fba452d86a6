/*
 * Writes to disk the folder tree that the window benchmarks run on and points the program at it.
 * MakeInstallation writes the database first and stops there if that fails; the logos, help files,
 * settings and mount table follow, and the entry count comes last. ReadInstallation gets that
 * count back from the root folder alone, so one process can write the tree and another measure on
 * it. UseInstallation writes nothing: it sets the platform overrides of the calling process.
 */
#include "BenchInstallation.h"

#include "../data/SuiteDatabase.h"
#include "CJet4Writer.h"
#include "platform/Platform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace bench {

namespace {

void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// A 24-bit bitmap of width x height in one colour.
std::string Bitmap(int width, int height)
{
    // A bitmap's rows are padded to a multiple of four bytes: 241 pixels take 723 bytes, stored as
    // 724.
    const int stride = (width * 3 + 3) & ~3;
    const int imageSize = stride * height;
    std::string bmp(static_cast<std::size_t>(54 + imageSize), '\0');
    // Low byte first, as the format wants, whatever the machine's own order.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, static_cast<std::uint32_t>(bmp.size()));
    // The pixels start after the 14-byte file header and the 40-byte information header.
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    bmp[26] = 1;
    bmp[28] = 24;
    put32(34, static_cast<std::uint32_t>(imageSize));
    // Only the first byte of a pixel, its blue, is set. The ramp starts again every 64 columns: x
    // = 63 gives 252, x = 64 gives 256, cut to 0.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bmp[static_cast<std::size_t>(54 + y * stride + x * 3)] = static_cast<char>(x * 4);
    return bmp;
}

std::string EntriesFile(const std::string& root)
{
    return root + "/entries";
}

} // namespace

std::string Installation::EntryName(int n)
{
    return "Help document number " + std::to_string(n);
}

std::string Installation::BaseName(int n)
{
    return "T7H" + std::to_string(n);
}

const char* Installation::VariantLabel(int v)
{
    return v == 0 ? "German" : "English";
}

bool MakeInstallation(const Installation& installation)
{
    // The last number is included: 20000 entries run from 11 to 20010.
    const int last = kFirstEntry + installation.entries - 1;
    const std::string d = SuiteDatabaseDescription(kFirstEntry, installation.entries);
    const std::string& root = installation.root;
    fs::create_directories(installation.InstalledDir());
    fs::create_directories(installation.DataDir() + "/BMP");
    fs::create_directories(installation.SourceDir());
    fs::create_directories(root + "/common");
    std::string error;
    if (!jet4::WriteDescription(d, installation.DataDir() + "/TRVT_T7MGR.mdb", error)) {
        std::fprintf(stderr, "cannot write the database: %s\n", error.c_str());
        return false;
    }
    WriteFile(installation.DataDir() + "/BMP/MV.BMP", Bitmap(240, 50));
    WriteFile(installation.DataDir() + "/BMP/TRVTLOGO0.bmp", Bitmap(220, 50));
    WriteFile(installation.SourceDir() + "/T7I10T10.chm", "marker");
    for (int n = kFirstEntry; n <= last; ++n) {
        const std::string base = Installation::BaseName(n);
        for (const char* ending : { ".chm", "_eng.chm" }) {
            WriteFile(installation.SourceDir() + "/" + base + ending, "help");
            // With 20000 entries, numbers 11 to 510 are installed too; below 40 entries it is
            // still one.
            if (n < kFirstEntry + installation.InstalledEntries())
                WriteFile(installation.InstalledDir() + "/" + base + ending, "help");
        }
    }
    WriteFile(installation.DataDir() + "/trovent.ini",
        "[SYSTEM]\r\nLANG=1\r\n[DIR]\r\nHELPSOURCE=" + installation.SourceDir() + "\r\n");
    WriteFile(root + "/mountinfo", "");
    // ReadInstallation takes its count from here.
    WriteFile(EntriesFile(root), std::to_string(installation.entries) + "\n");
    return true;
}

Installation ReadInstallation(const std::string& root)
{
    Installation installation { root, 0 };
    // Without the file the extraction fails and entries keeps its 0.
    std::ifstream(EntriesFile(root)) >> installation.entries;
    return installation;
}

void UseInstallation(const Installation& installation)
{
    platform::OverrideProgramPath(installation.root + "/Tools/T7Helper");
    platform::OverrideCommonDataRoot(std::optional<std::string> { installation.root + "/common" });
    platform::OverrideMountTable(installation.root + "/mountinfo");
}

double StatusKb(const std::string& path, const std::string& key)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // The key must start the line and include its colon, since atof reads on right behind it,
        // skips blanks and stops at the unit.
        if (line.rfind(key, 0) == 0)
            return std::atof(line.c_str() + key.size());
    }
    return 0;
}

} // namespace bench
