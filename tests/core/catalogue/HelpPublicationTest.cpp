/*
 * Publishes a small catalogue's help files from a source folder into a publication folder and
 * checks the outcome three ways: by the returned record, by the folder's own entries and bytes,
 * and by the digests in its SHA256SUMS. The fixture writes the database and two different help
 * files into a temporary folder; a test then lays out source and older publication before it calls
 * Publish. A probe that records the renames, or makes one fail, has to exist before that call. The
 * last test needs no folder and checks which base addresses are accepted for the index file.
 */
#include "core/catalogue/HelpPublication.h"

#include "CJet4Writer.h"
#include "core/catalogue/CChecksumList.h"
#include "core/data/CADODatabase.h"
#include "core/data/CTextLookup.h"
#include "core/download/CSha256.h"
#include "support/ChmFixture.h"
#include "support/RecordingPlacementProbe.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Entries 5 (b5), 6 (a name leading out) and 7 (b7), the index file T7HELP.IDX; two help
// files made at test time, and a source folder.
class HelpPublicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Entry n sits in row 90000 + n and its V2 is the file name without extension: row 90005
        // with "b5" makes the catalogue ask for b5.chm and b5_eng.chm.
        const std::string d = "table T7SYS\ncolumn ID long\ncolumn V1 text 255\ncolumn V2 text 255\n"
                              "row 90001, \"5\", \"\"\nrow 90002, \"7\", \"\"\n"
                              "row 90005, \"Five\", \"b5\"\nrow 90006, \"Six\", \"../evil\"\n"
                              "row 90007, \"Seven\", \"b7\"\nrow 8001, \"T7HELP.IDX\", \"\"\n";
        std::string error;
        ASSERT_TRUE(jet4::WriteDescription(d, m_dir.Path("TRVT_T7MGR.mdb"), error)) << error;
        ASSERT_TRUE(m_database.OpenFile(m_dir.Path("TRVT_T7MGR.mdb")));
        ChmRecipe one = SimpleChmRecipe();
        ChmRecipe two = SimpleChmRecipe();
        // The other title makes the bytes of the two files differ, so a test can tell by content
        // alone whether it reads the old copy or the new one.
        two.strTitle = "Another";
        m_one = ReadWholeFile(BuildChm(m_dir, one, "one.chm"));
        m_two = ReadWholeFile(BuildChm(m_dir, two, "two.chm"));
        ASSERT_FALSE(m_one.empty() || m_two.empty());
        m_source = m_dir.MakeDir("src");
        // A path only: the folder is not made here, because one test checks that publishing
        // nothing does not create it.
        m_folder = m_dir.Path("pub");
    }

    // Runs the publication with the texts of the fixture's database. A null stop is a run that
    // cannot be interrupted; otherwise the flag must outlive the call.
    HelpPublication Publish(const std::atomic<bool>* stop = nullptr)
    {
        const CTextLookup texts(m_database, 1);
        return PublishHelpFiles(texts, m_source, m_folder, kBase, stop);
    }

    // The result points into publication.files, so the publication must be kept in a variable and
    // not passed as a temporary. Null means the record has no entry of that exact name, which is
    // the expected answer for a file the source lacks.
    const PublishedFile* Find(const HelpPublication& publication, const std::string& name) const
    {
        for (const PublishedFile& file : publication.files) {
            if (file.strName == name)
                return &file;
        }
        return nullptr;
    }

    // EXPECT and not ASSERT, since an ASSERT returns without a value and does not compile in a
    // function that returns one.
    CChecksumList ReadList() const
    {
        CChecksumList list;
        EXPECT_TRUE(list.ParseFile(m_folder + "/SHA256SUMS")) << list.GetProblem();
        return list;
    }

    static constexpr const char* kBase = "http://help.example/t7";
    TempDir m_dir;
    CADODatabase m_database;
    std::string m_one;
    std::string m_two;
    std::string m_source;
    std::string m_folder;
};

} // namespace

// The catalogue's help files of the source, each checked to be one; the index file with the
// address; the list of both last, once every file it names is in place.
TEST_F(HelpPublicationTest, HelpFilesFirstThenTheIndexThenTheirList)
{
    m_dir.Write("src/B5.CHM", m_one); // a disc's names match ignoring case
    m_dir.Write("src/b7_eng.chm", m_two);
    // A wanted name with the wrong content: it must be recorded with a reason, not passed over.
    // The next file is the reverse, a good help file whose name no entry has, and must not be
    // published.
    m_dir.Write("src/b7.chm", "<html>not a help file</html>");
    m_dir.Write("src/other.chm", m_one);
    RecordingPlacementProbe probe;
    const HelpPublication publication = Publish();

    ASSERT_FALSE(publication.bNothingToPublish);
    ASSERT_NE(Find(publication, "b5.chm"), nullptr);
    EXPECT_TRUE(Find(publication, "b5.chm")->ok);
    // The source path keeps the spelling on the disc, while the file is published under the
    // catalogue's spelling.
    EXPECT_EQ(Find(publication, "b5.chm")->strSource, m_source + "/B5.CHM");
    EXPECT_TRUE(Find(publication, "b7_eng.chm")->ok);
    EXPECT_FALSE(Find(publication, "b7.chm")->ok);
    EXPECT_EQ(
        Find(publication, "b7.chm")->strReason, "not a help file: it does not begin with the help-file signature ITSF");
    EXPECT_EQ(Find(publication, "../evil.chm")->strReason, "the name from the database would leave the folder");
    EXPECT_EQ(Find(publication, "T7HELP.IDX")->kind, PublishedFile::Kind::Index);
    EXPECT_EQ(Find(publication, "b5_eng.chm"), nullptr); // not in the source: nothing to say

    // The published names are the catalogue's, as workstations ask for them.
    EXPECT_EQ(
        FolderEntries(m_folder), (std::vector<std::string> { "SHA256SUMS", "T7HELP.IDX", "b5.chm", "b7_eng.chm" }));
    EXPECT_EQ(ReadWholeFile(m_folder + "/b5.chm"), m_one);
    EXPECT_EQ(ReadWholeFile(m_folder + "/T7HELP.IDX"), std::string(kBase) + "\r\n");
    const CChecksumList list = ReadList();
    EXPECT_EQ(list.DigestOf("b5.chm"), CSha256::OfBytes(m_one));
    EXPECT_EQ(list.DigestOf("b7_eng.chm"), CSha256::OfBytes(m_two));
    EXPECT_EQ(list.DigestOf("T7HELP.IDX"), CSha256::OfBytes(std::string(kBase) + "\r\n"));
    EXPECT_EQ(list.DigestOf("b7.chm"), std::nullopt);
    EXPECT_TRUE(publication.bChecksumsWritten);
    // b5.chm, b7_eng.chm and T7HELP.IDX; neither the refused files nor the list itself are
    // counted.
    EXPECT_EQ(publication.nListed, 3u);

    // Keeps the steps that begin with "rename " and cuts those 7 characters, which leaves the
    // target path.
    std::vector<std::string> renames;
    for (const std::string& step : probe.Steps()) {
        if (step.rfind("rename ", 0) == 0)
            renames.push_back(step.substr(7));
    }
    // Comparing the whole sequence also shows that b7.chm and the name leading out never got as
    // far as a rename.
    EXPECT_EQ(renames,
        (std::vector<std::string> {
            m_folder + "/b5.chm", m_folder + "/b7_eng.chm", m_folder + "/T7HELP.IDX", m_folder + "/SHA256SUMS" }));
}

// Over an older publication: each file is replaced by a rename (a reader of the old one keeps
// reading it whole), a read-only one too; one the source lacks stays and is listed as it is,
// and so does the old copy of one that could not be replaced.
TEST_F(HelpPublicationTest, AnOlderPublicationIsReplacedFileByFile)
{
    m_dir.Write("pub/b5.chm", m_two);
    // A rename needs write permission on the folder, not on the file it replaces, so mode 0444
    // must not stop the publication; writing into the file would.
    ASSERT_EQ(::chmod((m_folder + "/b5.chm").c_str(), 0444), 0);
    m_dir.Write("pub/b7.chm", m_two);
    m_dir.Write("pub/b7_eng.chm", m_two);
    m_dir.Write("pub/SHA256SUMS", "the old list\n");
    m_dir.Write("src/b5.chm", m_one);
    m_dir.Write("src/b7_eng.chm", m_one);
    // Opened before the publication, the descriptor stays with the old file after the name has
    // passed to the new one.
    const int reader = ::open((m_folder + "/b5.chm").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    RecordingPlacementProbe probe;
    probe.FailRenameTo(m_folder + "/b7_eng.chm", EIO);
    const HelpPublication publication = Publish();

    EXPECT_TRUE(Find(publication, "b5.chm")->ok);
    EXPECT_EQ(ReadWholeFile(m_folder + "/b5.chm"), m_one);
    // As long as the old content, so that the read below must return all of it. Had b5.chm been
    // rewritten in place, the bytes of m_one would show up here.
    std::string old(m_two.size(), '\0');
    EXPECT_EQ(::pread(reader, old.data(), old.size(), 0), static_cast<ssize_t>(old.size()));
    ::close(reader);
    EXPECT_EQ(old, m_two);

    const PublishedFile* kept = Find(publication, "b7.chm");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->kind, PublishedFile::Kind::Kept);
    EXPECT_TRUE(kept->ok);
    const PublishedFile* failed = Find(publication, "b7_eng.chm");
    EXPECT_FALSE(failed->ok);
    EXPECT_EQ(
        failed->strReason, std::string(std::strerror(EIO)) + "; the older copy in the folder stays and is listed");
    EXPECT_EQ(ReadWholeFile(m_folder + "/b7_eng.chm"), m_two);

    // The digests must fit the files now in the folder: new bytes for b5.chm, old ones for the
    // kept b7.chm and for b7_eng.chm, whose rename failed.
    const CChecksumList list = ReadList();
    EXPECT_EQ(list.DigestOf("b5.chm"), CSha256::OfBytes(m_one));
    EXPECT_EQ(list.DigestOf("b7.chm"), CSha256::OfBytes(m_two));
    EXPECT_EQ(list.DigestOf("b7_eng.chm"), CSha256::OfBytes(m_two));
    // The three help files and the index file.
    EXPECT_EQ(publication.nListed, 4u);
}

// The order of the two halves matters: the first needs the publication folder to be absent, and
// the second creates it with an older b5.chm. A source without a single catalogue name does not
// get an index file either.
TEST_F(HelpPublicationTest, NothingToPublishWritesNothingAndAStopLeavesTheFolder)
{
    m_dir.Write("src/other.chm", m_one);
    EXPECT_TRUE(Publish().bNothingToPublish);
    EXPECT_FALSE(fs::exists(m_folder));

    m_dir.Write("src/b5.chm", m_one);
    m_dir.Write("pub/b5.chm", m_two);
    // Set before the call, so the run is stopped before b5.chm is replaced. The file is then
    // reported with EINTR, and the folder must hold neither index, list nor a leftover temporary
    // file.
    const std::atomic<bool> stop { true };
    const HelpPublication stopped = Publish(&stop);
    EXPECT_FALSE(Find(stopped, "b5.chm")->ok);
    EXPECT_EQ(Find(stopped, "b5.chm")->error, EINTR);
    EXPECT_FALSE(stopped.bChecksumsWritten);
    EXPECT_EQ(FolderEntries(m_folder), std::vector<std::string> { "b5.chm" });
    EXPECT_EQ(ReadWholeFile(m_folder + "/b5.chm"), m_two);
}

TEST(WhyNotABaseUrlTest, TheIndexLineMustBeAnAddressWorkstationsTake)
{
    const struct
    {
        const char* url;
        const char* why;
    } cases[] = {
        { "http://help.example/t7", "" },
        { "https://help.example:8443/suite/help", "" },
        { "help.example/t7/files", "" }, // read as http, as a workstation does
        { "http://a/b", "workstations take a first line of 10 characters or fewer for no address" },
        { "http://help.example/t 7", "an address holds no blank or control character" },
        { "http://help.example/t7\r\nx", "an address holds no blank or control character" },
        { "ftp://help.example/t7", "workstations download over http and https only" },
        { "http://:99999999/help", "it cannot be read as an address" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(WhyNotABaseUrl(c.url), c.why) << c.url;
}
