// The configuration file when its folder cannot take a new copy of it: a full or a
// read-only file system. The write is dropped and the old file stays as it was.

#include "core/app/CIniFile.h"

#include "support/ScopedTmpfs.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Fault
{
    const char* name;
    std::function<bool(ScopedTmpfs&)> apply;
    std::vector<std::string> entries; // of the folder afterwards
};

TEST(CIniFileFaultTest, AConfigurationThatCannotBeReplacedStaysIntact)
{
    const std::string before = "[SYSTEM]\r\nLANG=1\r\n[DIR]\r\nHELPSOURCE=/media/cdrom/Documentation\r\n";
    const Fault faults[] = {
        { "full",
            [](ScopedTmpfs& fs) {
                fs.Fill("filler");
                return true;
            },
            { "filler", "trovent.ini" } },
        { "read-only", [](ScopedTmpfs& fs) { return fs.SetReadOnly(true); }, { "trovent.ini" } },
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        ScopedTmpfs folder(32 * 1024);
        T7_REQUIRE_TMPFS(folder);
        TempDir dir;
        ASSERT_TRUE(fs::copy_file(dir.Write("trovent.ini", before), folder.Path("trovent.ini")));
        ASSERT_TRUE(fault.apply(folder));

        CIniFile ini;
        ini.m_strFileName = folder.Path("trovent.ini");
        ini.WriteString("DIR", "HELPSOURCE", "/home/user/help/" + std::string(100, 'x'));
        ini.WriteString("T7HELPER", "CD0", "/media/cdrom/");

        EXPECT_EQ(ReadWholeFile(ini.m_strFileName), before);
        EXPECT_EQ(FolderEntries(folder.Path()), fault.entries) << "temporary file left";
        EXPECT_EQ(ini.ReadString("DIR", "HELPSOURCE", ""), "/media/cdrom/Documentation");
        EXPECT_EQ(ini.ReadInt("SYSTEM", "LANG", 9), 1);
    }
}

} // namespace
