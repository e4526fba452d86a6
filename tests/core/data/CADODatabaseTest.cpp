/*
 * Checks how a database object opens Jet files, what it reports when that fails and how it treats
 * the engine behind it. The fixture writes a good database to a temporary folder, and tests put
 * damaged, locked or oddly named files beside it. Where a report is compared as a whole, its
 * wording, tabs and line breaks all count. The last tests pass the constructor a factory returning
 * FixedEngine or null, so that a chosen result can be tried without depending on a file.
 */
#include "core/data/CADODatabase.h"

#include "DatabaseFixture.h"
#include "core/data/CADORecordset.h"
#include "core/data/OleDbCodes.h"

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

std::string JetString(const std::string& path)
{
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source = " + path;
}

// Fits only failures with code 80004005 from the Jet provider; the description is the part that
// varies, besides the connection string.
std::string OpenReport(const std::string& connection, const std::string& description)
{
    return "Connection String = " + connection
        + "\nCADODataBase Error\n\tCode = 80004005\n\tCode meaning = Unspecified error\n\tSource = Microsoft JET "
          "Database Engine\n\tDescription = "
        + description + "\n";
}

class CADODatabaseTest : public testing::Test
{
protected:
    // Must stay above m_strGood: members are initialised in declaration order, and the initialiser
    // below writes into this folder.
    TempDir m_dir;
    std::string m_strGood = WriteDatabase(m_dir, "good.mdb", kSuiteTables);
};

TEST_F(CADODatabaseTest, OpensTheFileReadOnlyAndCloses)
{
    CADODatabase database;
    EXPECT_FALSE(database.IsOpen());
    ASSERT_TRUE(database.OpenFile(m_strGood)) << database.GetLastErrorString();
    EXPECT_TRUE(database.IsOpen());
    EXPECT_EQ(database.GetConnectionString(), JetString(m_strGood));
    EXPECT_EQ(database.GetLastErrorString(), "");
    ASSERT_TRUE(database.GetActiveConnection());
    EXPECT_TRUE(database.GetActiveConnection()->IsOpen());

    database.Close();
    EXPECT_FALSE(database.IsOpen());
    // A closed connection opens again with its stored string.
    EXPECT_TRUE(database.Open(""));
    EXPECT_TRUE(database.IsOpen());
}

struct BadFile
{
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture; the folder and the
    // good file's path come in as arguments instead.
    std::string (*make)(const TempDir& dir, const std::string& good);
    const char* description; // %s: the path
};

// Replaces just the first %s; a pattern without one comes back unchanged.
std::string Format(const char* pattern, const std::string& path)
{
    std::string text = pattern;
    const auto pos = text.find("%s");
    return pos == std::string::npos ? text : text.replace(pos, 2, path);
}

TEST_F(CADODatabaseTest, BadFilesFailWithAReportAndNoOutput)
{
    const BadFile cases[] = {
        { "missing", [](const TempDir& dir, const std::string&) { return dir.Path("missing.mdb"); },
            "Could not find file '%s'." },
        { "text file",
            [](const TempDir& dir, const std::string&) { return dir.Write("text.mdb", "[SYSTEM]\nLANG=1\n"); },
            "Unrecognized database format '%s'." },
        { "empty", [](const TempDir& dir, const std::string&) { return dir.Write("empty.mdb", ""); },
            "Unrecognized database format '%s'." },
        { "zero-filled",
            [](const TempDir& dir, const std::string&) { return dir.Write("zero.mdb", std::string(65536, '\0')); },
            "Unrecognized database format '%s'." },
        { "truncated to its header",
            [](const TempDir& dir, const std::string& good) {
                // Jet 4 pages have 4096 bytes, so 6000 keeps the first page whole and 1904 bytes
                // of the second.
                return dir.Write("short.mdb", ReadWholeFile(good).substr(0, 6000));
            },
            "Unrecognized database format '%s'." },
        { "catalogue page wiped",
            [](const TempDir& dir, const std::string& good) {
                std::string bytes = ReadWholeFile(good);
                // Clears the third page, offsets 8192 to 12287, and leaves the file size as it
                // was. The good file must have at least 12288 bytes, or the end iterator would run
                // past the string.
                std::fill(bytes.begin() + 8192, bytes.begin() + 12288, '\0');
                return dir.Write("wiped.mdb", bytes);
            },
            "Unrecognized database format '%s'." },
        { "folder", [](const TempDir& dir, const std::string&) { return dir.MakeDir("folder.mdb"); },
            "'%s' is not a valid path.  Make sure that the path name is spelled correctly and that you are connected "
            "to the server on which the file resides." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.make(m_dir, m_strGood);
        CADODatabase database;
        // gtest allows one stderr capture at a time, so it has to be fetched before the next case
        // starts another. The empty result shows that the failure is told through the object
        // alone.
        CaptureStderr();
        EXPECT_FALSE(database.OpenFile(path));
        EXPECT_FALSE(database.IsOpen());
        EXPECT_EQ(GetCapturedStderr(), "");
        EXPECT_EQ(database.GetLastErrorCode(), oledb::E_FAIL);
        EXPECT_EQ(database.GetErrorDescription(), Format(c.description, path));
        EXPECT_EQ(database.GetLastErrorString(), OpenReport(JetString(path), Format(c.description, path)));

        // Every query on it fails with the recordset's report.
        CADORecordset recordset(database);
        // The recordset reports the closed connection under its own code, 800a0e7d, not the
        // 80004005 that made the open fail.
        EXPECT_FALSE(recordset.Open("SELECT * FROM [T7SYS] WHERE ID = 8001 ORDER BY ID"));
        EXPECT_EQ(recordset.GetLastErrorString(),
            "Query = SELECT * FROM [T7SYS] WHERE ID = 8001 ORDER BY ID\nCADORecordset Error\n\tCode = 800a0e7d\n\t"
            "Code meaning = Unknown error 0x800A0E7D\n\tSource = ADODB.Recordset\n\tDescription = The connection "
            "cannot be used to perform this operation. It is either closed or invalid in this context.\n");
    }
}

TEST_F(CADODatabaseTest, UnreadableFileIsReported)
{
    // Permission bits do not keep root from reading, so the open below would succeed and the test
    // would fail.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const std::string path = m_dir.Write("locked.mdb", ReadWholeFile(m_strGood));
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    CADODatabase database;
    EXPECT_FALSE(database.OpenFile(path));
    EXPECT_EQ(database.GetErrorDescription(),
        "The Microsoft Jet database engine cannot open the file '" + path
            + "'.  It is already opened exclusively by another user, or you need permission to view its data.");
}

struct ConnectionCase
{
    const char* name;
    std::string connection;
    bool bOpens;
    std::uint32_t dwCode;
    const char* source;
};

TEST_F(CADODatabaseTest, ConnectionStringsOfTheJetAndAceProviders)
{
    // The ace entry mixes in lower case, blanks around the equals signs and a blank before the
    // semicolon, none of which may keep the provider or the file from being found.
    const ConnectionCase cases[] = {
        { "jet", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + m_strGood, true, 0, "" },
        { "ace", "provider = microsoft.ace.oledb.12.0 ; data source = " + m_strGood + " ;Persist Security Info=False",
            true, 0, "" },
        { "quoted", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"" + m_strGood + "\";Mode=Read", true, 0, "" },
        { "ace, missing", "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + m_dir.Path("nope.mdb"), false,
            oledb::E_FAIL, "Microsoft Office Access Database Engine" },
        { "other provider", "Provider=SQLOLEDB;Data Source=" + m_strGood, false, oledb::ADO_E_PROVIDERNOTFOUND,
            "ADODB.Connection" },
        { "no provider", "Data Source=" + m_strGood, false, oledb::E_FAIL,
            "Microsoft OLE DB Provider for ODBC Drivers" },
        { "no data source", "Provider=Microsoft.Jet.OLEDB.4.0", false, oledb::E_FAIL, "Microsoft JET Database Engine" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CADODatabase database;
        EXPECT_EQ(database.Open(c.connection, "Admin", ""), c.bOpens) << database.GetLastErrorString();
        EXPECT_EQ(database.IsOpen(), c.bOpens);
        EXPECT_EQ(database.GetConnectionString(), c.connection);
        if (!c.bOpens) {
            EXPECT_EQ(database.GetLastErrorCode(), c.dwCode);
            // The leading tab and closing line break make the whole source line match, so a longer
            // name with the same beginning does not pass.
            EXPECT_NE(
                database.GetLastErrorString().find("\n\tSource = " + std::string(c.source) + "\n"), std::string::npos)
                << database.GetLastErrorString();
        }
    }
}

TEST_F(CADODatabaseTest, PathsWithSemicolonsAreQuoted)
{
    // A bare semicolon would end the Data Source value after the a, so OpenFile has to put the
    // path in quotes.
    const std::string path = WriteDatabase(m_dir, "a;b.mdb", kSuiteTables);
    CADODatabase database;
    EXPECT_TRUE(database.OpenFile(path)) << database.GetLastErrorString();
    EXPECT_EQ(database.GetConnectionString(), JetString("\"" + path + "\""));
}

TEST_F(CADODatabaseTest, FileNameMatchesWithoutRegardToCase)
{
    CADODatabase database;
    EXPECT_TRUE(database.OpenFile(m_dir.Path("GOOD.MDB"))) << database.GetLastErrorString();
}

TEST_F(CADODatabaseTest, AReportReplacesThePreviousOne)
{
    CADODatabase database;
    EXPECT_FALSE(database.OpenFile(m_dir.Path("first.mdb")));
    EXPECT_FALSE(database.Open("Provider=Nothing"));
    EXPECT_EQ(database.GetLastErrorCode(), oledb::ADO_E_PROVIDERNOTFOUND);
    // rfind with position 0 tests for a prefix: the new report starts the text instead of
    // following the one about first.mdb.
    EXPECT_EQ(database.GetLastErrorString().rfind("Connection String = Provider=Nothing\n", 0), 0u);
    // Success leaves the last report in place.
    EXPECT_TRUE(database.OpenFile(m_strGood));
    // Judge an open by its return value or IsOpen, since an old error code survives a later
    // success.
    EXPECT_EQ(database.GetLastErrorCode(), oledb::ADO_E_PROVIDERNOTFOUND);
}

// An engine that answers Open with a fixed code.
class FixedEngine final : public IDatabaseEngine
{
public:
    explicit FixedEngine(std::uint32_t dwCode)
        : m_dwCode(dwCode)
    {
    }
    std::uint32_t Open(const std::string&, EngineError& error) override
    {
        // Leaves the source unset on failure, which is what the (null) in the expected report
        // comes from. Success codes leave the error untouched.
        if (!oledb::Succeeded(m_dwCode)) {
            error.dwCode = m_dwCode;
            error.description = "refused";
        }
        return m_dwCode;
    }
    bool Select(const SelectStatement&, EngineResult& result, EngineError&) override
    {
        result.columns = { "ID", "Name" };
        result.rows = { { { false, "1" }, { false, "one" } } };
        return true;
    }
    void Close() override { }
    // Answers true even after a refused Open, so the refusal test does not ask for it.
    bool IsOpen() const override { return true; }

private:
    std::uint32_t m_dwCode;
};

TEST_F(CADODatabaseTest, ASuccessCodeOtherThanPlainSuccessGivesFalseWithoutReport)
{
    // The top bit of 0x00040EC0 is clear, so it counts as success, yet it is not 0: OpenFile
    // returns false but no error is recorded.
    CADODatabase database([] { return std::make_unique<FixedEngine>(0x00040EC0); });
    EXPECT_FALSE(database.OpenFile("/x.mdb"));
    EXPECT_EQ(database.GetLastErrorString(), "");
    EXPECT_EQ(database.GetLastErrorCode(), 0u);
    // The connection did open, with a warning.
    EXPECT_TRUE(database.IsOpen());
}

TEST_F(CADODatabaseTest, AFailedEngineKeepsItsSourceNull)
{
    CADODatabase database([] { return std::make_unique<FixedEngine>(0x80004005); });
    EXPECT_FALSE(database.OpenFile("/x.mdb"));
    EXPECT_EQ(database.GetLastErrorString(),
        "Connection String = Provider=Microsoft.Jet.OLEDB.4.0;Data Source = /x.mdb\nCADODataBase Error\n\tCode = "
        "80004005\n\tCode meaning = Unspecified error\n\tSource = (null)\n\tDescription = refused\n");
}

TEST_F(CADODatabaseTest, WithoutAConnectionObjectEveryOpenFails)
{
    // The factory yields no engine, so the database has no connection to hand out, and opening
    // even the good file fails with E_POINTER.
    CADODatabase database([] { return std::unique_ptr<IDatabaseEngine>(); });
    EXPECT_FALSE(database.GetActiveConnection());
    EXPECT_FALSE(database.OpenFile(m_strGood));
    EXPECT_FALSE(database.IsOpen());
    EXPECT_EQ(database.GetLastErrorCode(), oledb::E_POINTER);
    EXPECT_EQ(database.GetErrorDescription(), "");
    EXPECT_EQ(database.GetLastErrorString(),
        "Connection String = " + JetString(m_strGood)
            + "\nCADODataBase Error\n\tCode = 80004003\n\tCode meaning = Invalid pointer\n\tSource = (null)\n\t"
              "Description = (null)\n");
    CADORecordset recordset(database);
    EXPECT_FALSE(recordset.Open("SELECT * FROM T"));
    EXPECT_EQ(recordset.GetLastErrorCode(), oledb::E_POINTER);
}

} // namespace
