#include "core/download/CDownloadFile.h"

#include "core/download/CSha256.h"
#include "core/download/CStreamDigest.h"
#include "core/download/DownloadValidators.h"
#include "support/RecordingPlacementProbe.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(CDownloadFileTest, CommitReplacesTheTargetOnlyAtTheEnd)
{
    TempDir dir;
    const std::string target = dir.Write("t7.chm", "OLD");
    CDownloadFile file;
    std::uint64_t resume = 0;
    ASSERT_TRUE(file.Open(target, resume));
    ASSERT_TRUE(file.SeekAndSetLength(0));
    ASSERT_TRUE(file.Write("NEW", 3));
    // The three bytes are in the side file by now and must not show at the target: a run that
    // stops here still leaves the old file whole.
    EXPECT_EQ(ReadWholeFile(target), "OLD");
    EXPECT_EQ(file.GetSidePath(), target + ".part");
    EXPECT_FALSE(file.IsCommitted());
    ASSERT_TRUE(file.Commit());
    EXPECT_TRUE(file.IsCommitted());
    EXPECT_EQ(ReadWholeFile(target), "NEW");
    EXPECT_FALSE(fs::exists(target + ".part"));
    // The next run starts uncommitted.
    ASSERT_TRUE(file.Open(target, resume));
    EXPECT_FALSE(file.IsCommitted());
    file.Discard();
    EXPECT_FALSE(file.IsCommitted());
}

TEST(CDownloadFileTest, DiscardKeepsTheOldTargetAndCloseKeepsReceivedBytes)
{
    TempDir dir;
    const std::string target = dir.Write("t7.chm", "OLD");
    std::uint64_t resume = 0;
    {
        CDownloadFile file;
        ASSERT_TRUE(file.Open(target, resume));
        // No SeekAndSetLength is needed here: with a granted offset of 0 the side file starts
        // empty and the first write lands at its start.
        ASSERT_TRUE(file.Write("PARTIAL", 7));
        file.Discard();
        EXPECT_FALSE(fs::exists(target + ".part"));
    }
    {
        CDownloadFile file;
        ASSERT_TRUE(file.Open(target, resume));
        ASSERT_TRUE(file.Write("PARTIAL", 7));
        file.Close();
        EXPECT_EQ(ReadWholeFile(target + ".part"), "PARTIAL");
    }
    {
        // An empty side file is not worth keeping.
        CDownloadFile file;
        // "PARTIAL" from the block before is still on disk but has no validator note, so a run
        // asking for 0 starts from nothing and Close finds no bytes to keep.
        ASSERT_TRUE(file.Open(target, resume));
        file.Close();
        EXPECT_FALSE(fs::exists(target + ".part"));
    }
    EXPECT_EQ(ReadWholeFile(target), "OLD");
}

TEST(CDownloadFileTest, ResumeKeepsPresentBytesAndNeverMoreThanThere)
{
    TempDir dir;
    const std::string target = dir.Path("t7.chm");
    dir.Write("t7.chm.part", "0123456789");
    CDownloadFile file;
    // An offset the caller names is honoured without a validator note; the note only matters to a
    // run that asks for 0.
    std::uint64_t resume = 4;
    ASSERT_TRUE(file.Open(target, resume));
    EXPECT_EQ(resume, 4u);
    // Cuts the ten bytes to "0123" and puts the position at 4. Without the cut the old tail would
    // survive behind the new bytes, as "0123ab6789".
    ASSERT_TRUE(file.SeekAndSetLength(resume));
    ASSERT_TRUE(file.Write("ab", 2));
    file.Close();
    EXPECT_EQ(ReadWholeFile(target + ".part"), "0123ab");

    // Asking for more than is present resumes from what is there, never from a gap.
    resume = 1000;
    ASSERT_TRUE(file.Open(target, resume));
    EXPECT_EQ(resume, 6u);
    file.Close();
}

TEST(CDownloadFileTest, ResumeWithoutSideFileStartsFromTheTargetsBytes)
{
    TempDir dir;
    const std::string target = dir.Write("t7.chm", "0123456789");
    CDownloadFile file;
    std::uint64_t resume = 3;
    ASSERT_TRUE(file.Open(target, resume));
    // Open has filled the side file from the target, so cutting it to 3 leaves "012" there while
    // the target keeps all ten bytes.
    ASSERT_TRUE(file.SeekAndSetLength(resume));
    file.Close();
    EXPECT_EQ(ReadWholeFile(target + ".part"), "012");
    EXPECT_EQ(ReadWholeFile(target), "0123456789");

    fs::remove(target + ".part");
    fs::remove(target);
    // With side file and target both gone there is nothing to resume from, so the 3 asked for
    // comes back as 0.
    resume = 3;
    ASSERT_TRUE(file.Open(target, resume));
    EXPECT_EQ(resume, 0u);
    file.Discard();
}

TEST(CDownloadFileTest, OpenFailsWithTheSystemsCode)
{
    TempDir dir;
    // The folder stays writable, and there POSIX would let even a read-only file be replaced by a
    // rename, so the refusal has to come from Open itself.
    const std::string readOnly = dir.Write("ro.chm", "OLD");
    ::chmod(readOnly.c_str(), 0444);
    dir.Write("plainfile", "x");
    dir.MakeDir("folder.chm");
    // One row for each way the path can fail: no parent folder, a parent that is a plain file, a
    // target that is a folder, and a target without write permission.
    const struct
    {
        std::string target;
        int error;
    } cases[] = {
        { dir.Path("missing/t7.chm"), ENOENT },
        { dir.Path("plainfile/t7.chm"), ENOTDIR },
        { dir.Path("folder.chm"), EISDIR },
        { readOnly, EACCES },
    };
    for (const auto& c : cases) {
        CDownloadFile file;
        std::uint64_t resume = 0;
        EXPECT_FALSE(file.Open(c.target, resume)) << c.target;
        EXPECT_EQ(file.GetError(), c.error) << c.target;
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(ReadWholeFile(readOnly), "OLD");
}

// A side file somebody else put there is never written through: a link (to a file or to
// nowhere), a second name of another file, a FIFO or a file of another user is removed and
// the side file made new. Only a plain file of the user's own is resumed from.
TEST(CDownloadFileTest, ASideFileThatIsNotTheUsersOwnPlainFileIsReplaced)
{
    enum class Kind { Link, DanglingLink, HardLink, Fifo, OtherOwner };
    const struct
    {
        const char* name;
        Kind kind;
    } kinds[] = {
        { "link", Kind::Link },
        { "dangling link", Kind::DanglingLink },
        { "hard link", Kind::HardLink },
        { "fifo", Kind::Fifo },
        { "other owner", Kind::OtherOwner },
    };
    for (const auto& k : kinds) {
        // Offset 0 shows that nothing is written through the planted entry; offset 4 shows that
        // its content is not taken for the bytes to resume from.
        for (const std::uint64_t askedResume : { std::uint64_t { 0 }, std::uint64_t { 4 } }) {
            SCOPED_TRACE(std::string(k.name) + ", resume " + std::to_string(askedResume));
            TempDir dir;
            const std::string target = dir.Write("CHM/t7.chm", "0123456789");
            const std::string side = target + ".part";
            // Lies outside the CHM folder and stands for the file that a write through a link
            // would hit. For a dangling link its mere existence afterwards would prove such a
            // write.
            const std::string outside = dir.Path("outside.dat");
            switch (k.kind) {
            case Kind::Link:
                dir.Write("outside.dat", "precious");
                fs::create_symlink(outside, side);
                break;
            case Kind::DanglingLink:
                fs::create_symlink(outside, side);
                break;
            case Kind::HardLink:
                dir.Write("outside.dat", "precious");
                fs::create_hard_link(outside, side);
                break;
            // A plain open of a FIFO for writing blocks until a reader comes, so an Open that did
            // not check the file type could hang here.
            case Kind::Fifo:
                ASSERT_EQ(::mkfifo(side.c_str(), 0600), 0);
                break;
            case Kind::OtherOwner:
                // GTEST_SKIP leaves the whole test, not just this round, so this kind must stay
                // last in the table; the other four have run by then.
                if (::geteuid() != 0)
                    GTEST_SKIP() << "a file of another user needs root";
                dir.Write("CHM/t7.chm.part", "planted");
                ASSERT_EQ(::chown(side.c_str(), 4242, 4242), 0);
                break;
            }

            CDownloadFile file;
            std::uint64_t resume = askedResume;
            ASSERT_TRUE(file.Open(target, resume)) << file.GetError();
            // Only the target's own bytes may be resumed from.
            EXPECT_EQ(resume, askedResume);
            ASSERT_TRUE(file.SeekAndSetLength(resume));
            ASSERT_TRUE(file.Write("NEW", 3));
            ASSERT_TRUE(file.Commit());

            // Moving a planted link onto the target would make the target itself a link, even if
            // the bytes read through it looked right.
            EXPECT_FALSE(fs::is_symlink(target));
            // With offset 4 the side file begins with the target's own "0123" and "NEW" follows;
            // with offset 0 it holds "NEW" alone.
            EXPECT_EQ(ReadWholeFile(target), askedResume == 0 ? "NEW" : "0123NEW");
            if (k.kind == Kind::Link || k.kind == Kind::HardLink)
                EXPECT_EQ(ReadWholeFile(outside), "precious");
            else
                EXPECT_FALSE(fs::exists(outside));
            EXPECT_EQ(FolderEntries(dir.Path("CHM")), std::vector<std::string> { "t7.chm" });
        }
    }
}

// The note beside the side file says which answer its bytes came from; without a usable
// one of the user's own, no run resumes from those bytes unasked.
TEST(CDownloadFileTest, TheValidatorNoteDecidesWhetherKeptBytesAreResumed)
{
    TempDir dir;
    const std::string target = dir.Path("t7.chm");
    const std::string note = CDownloadFile::ValidatorPathFor(target);
    EXPECT_EQ(note, target + ".part.validator");
    const std::string elsewhere = dir.Write("elsewhere", "\"v9\"\n");
    const struct
    {
        const char* name;
        // Called inside the loop and not up front, because the Discard of each round removes the
        // side file and the note again.
        std::function<void()> plant;
        std::uint64_t resume;
        std::string validator;
    } cases[] = {
        { "a usable note", [&] { dir.Write("t7.chm.part.validator", "\"v1\"\n"); }, 10, "\"v1\"" },
        { "no note", [] {}, 0, "" },
        { "an empty note", [&] { dir.Write("t7.chm.part.validator", ""); }, 0, "" },
        { "a note with a line break", [&] { dir.Write("t7.chm.part.validator", "\"v1\"\rX: y\n"); }, 0, "" },
        { "a note far too long", [&] { dir.Write("t7.chm.part.validator", std::string(600, 'e') + "\n"); }, 0, "" },
        { "a link as the note", [&] { fs::create_symlink(elsewhere, note); }, 0, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("t7.chm.part", "0123456789");
        c.plant();
        CDownloadFile file;
        // Asks for nothing, so a granted 10 can only come from Open finding ten kept bytes with a
        // usable note beside them.
        std::uint64_t resume = 0;
        ASSERT_TRUE(file.Open(target, resume));
        EXPECT_EQ(resume, c.resume);
        EXPECT_EQ(file.GetValidator(), c.validator);
        file.Discard();
        EXPECT_FALSE(fs::exists(target + ".part"));
        // exists follows links and says false for one that leads nowhere, so is_symlink is asked
        // as well to catch a leftover link.
        EXPECT_FALSE(fs::exists(note) || fs::is_symlink(note));
    }
    EXPECT_EQ(ReadWholeFile(elsewhere), "\"v9\"\n");
}

TEST(CDownloadFileTest, TheNoteLivesAsLongAsTheKeptBytes)
{
    TempDir dir;
    const std::string target = dir.Write("t7.chm", "OLD");
    const std::string note = CDownloadFile::ValidatorPathFor(target);
    const std::string elsewhere = dir.Write("elsewhere", "untouched");
    CDownloadFile file;
    std::uint64_t resume = 0;

    // Written through no link, replaced when the next answer says otherwise, gone when unusable.
    fs::create_symlink(elsewhere, note);
    ASSERT_TRUE(file.Open(target, resume));
    file.KeepValidator("\"v1\"");
    EXPECT_FALSE(fs::is_symlink(note));
    EXPECT_EQ(ReadWholeFile(note), "\"v1\"\n");
    EXPECT_EQ(ReadWholeFile(elsewhere), "untouched");
    // Not usable, as the value holds a line break. The "v1" note must go too, or it would vouch
    // for bytes of an answer it does not belong to.
    file.KeepValidator("W/\"weak\"\r\nX: y");
    EXPECT_FALSE(fs::exists(note));
    EXPECT_EQ(file.GetValidator(), "");
    file.KeepValidator("\"v2\"");
    EXPECT_EQ(file.GetValidator(), "\"v2\"");

    // An abort keeps bytes and note; an empty side file goes with its note.
    ASSERT_TRUE(file.Write("01234", 5));
    file.Close();
    EXPECT_EQ(ReadWholeFile(note), "\"v2\"\n");
    // resume is still 0 from the first Open; the "v2" note lets Open raise it to the five bytes of
    // "01234".
    ASSERT_TRUE(file.Open(target, resume));
    EXPECT_EQ(resume, 5u);
    ASSERT_TRUE(file.SeekAndSetLength(0));
    file.Close();
    EXPECT_FALSE(fs::exists(target + ".part"));
    EXPECT_FALSE(fs::exists(note));

    // Commit and Discard take the note along.
    for (const bool commit : { true, false }) {
        // resume still holds 5 from above. Left so, Open would take it as an offset asked for and
        // start from the target's bytes instead of an empty side file.
        resume = 0;
        ASSERT_TRUE(file.Open(target, resume));
        file.KeepValidator("\"v3\"");
        ASSERT_TRUE(file.Write("new", 3));
        if (commit)
            ASSERT_TRUE(file.Commit());
        else
            file.Discard();
        EXPECT_FALSE(fs::exists(note)) << commit;
        EXPECT_FALSE(fs::exists(target + ".part")) << commit;
    }
    // The commit round runs first and writes "new"; the discard round after it must leave that in
    // place.
    EXPECT_EQ(ReadWholeFile(target), "new");
}

TEST(CDownloadFileTest, RemoveSideFilesTakesBothAndMindsNothingMissing)
{
    TempDir dir;
    const std::string target = dir.Write("t7.chm", "kept");
    dir.Write("t7.chm.part", "bytes");
    dir.Write("t7.chm.part.validator", "\"v1\"\n");
    CDownloadFile::RemoveSideFiles(target);
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string> { "t7.chm" }));
    // The second call finds no side files and the third not even the folder; neither may throw or
    // touch the target.
    CDownloadFile::RemoveSideFiles(target);
    CDownloadFile::RemoveSideFiles(dir.Path("missing/none.chm"));
    EXPECT_EQ(ReadWholeFile(target), "kept");
}

// Commit puts the complete side file in place as every file of the program is: its data on
// the disk, the rename, then the folder flushed, so that the new name lasts through a crash.
// The check sees the whole file, the bytes resumed from included, and what the server said
// of it.
TEST(CDownloadFileTest, CommitFlushesTheFolderAfterTheRenameAndChecksTheWholeFile)
{
    TempDir dir;
    const std::string folder = dir.MakeDir("CHM");
    const std::string target = dir.Write("CHM/t7.chm", "OLD");
    dir.Write("CHM/t7.chm.part", "0123");
    dir.Write("CHM/t7.chm.part.validator", "\"v1\"\n");
    std::string checked;
    CDownloadFile file;
    DownloadCheck check;
    check.verdict = [&checked](int fd, const platform::PlacementTarget& placed, const DownloadFacts& facts) {
        char buffer[64] = {};
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
        checked = std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0) + " -> " + placed.strTarget + " as "
            + facts.strContentType + " [" + facts.strSha256 + "]";
        return std::string();
    };
    file.SetCheck(check);
    std::uint64_t resume = 0;
    ASSERT_TRUE(file.Open(target, resume));
    ASSERT_EQ(resume, 4u);
    ASSERT_TRUE(file.SeekAndSetLength(resume));
    file.SetContentType("application/x-chm");
    ASSERT_TRUE(file.Write("4567", 4));

    RecordingPlacementProbe probe;
    ASSERT_TRUE(file.Commit());
    // No digest was asked for, so none was made.
    EXPECT_EQ(checked, "01234567 -> " + target + " as application/x-chm []");
    EXPECT_EQ(file.GetRefusal(), "");
    // The validator then goes into the folder's note of finished downloads, put in place after the file.
    const std::string note = folder + "/" + kValidatorNoteName;
    EXPECT_EQ(probe.Steps(),
        (std::vector<std::string> {
            "file", "rename " + target, "folder " + folder, "file", "rename " + note, "folder " + folder }));
    EXPECT_EQ(ReadWholeFile(target), "01234567");
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string> { kValidatorNoteName, "t7.chm" }));
    EXPECT_EQ(FindKeptValidator(target), "\"v1\"");
}

// A complete file that the check refuses, or whose rename fails, is a failed download: the
// target keeps its file, the side file and its note go (there is nothing to resume from in a
// file that was whole), and the error is the errno of the cause.
TEST(CDownloadFileTest, ARefusedOrFailedCommitKeepsTheTargetAndDropsTheSideFiles)
{
    const struct
    {
        const char* name;
        int checkAnswer;
        int renameFault;
    } cases[] = {
        { "refused by the check", EBADMSG, 0 },
        { "rename fails", 0, EIO },
    };
    static const std::string kReason = "not a help file: the server sent text/html";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string target = dir.Write("t7.chm", "OLD");
        RecordingPlacementProbe probe;
        probe.FailRenameTo(target, c.renameFault);
        CDownloadFile file;
        DownloadCheck check;
        check.verdict = [&c](int, const platform::PlacementTarget&, const DownloadFacts&) {
            return c.checkAnswer != 0 ? kReason : std::string();
        };
        file.SetCheck(check);
        std::uint64_t resume = 0;
        ASSERT_TRUE(file.Open(target, resume));
        file.KeepValidator("\"v1\"");
        ASSERT_TRUE(file.Write("NEW", 3));
        EXPECT_FALSE(file.Commit());
        EXPECT_EQ(file.GetError(), c.checkAnswer != 0 ? c.checkAnswer : c.renameFault);
        EXPECT_EQ(file.GetRefusal(), c.checkAnswer != 0 ? kReason : std::string());
        EXPECT_FALSE(file.IsCommitted());
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(ReadWholeFile(target), "OLD");
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string> { "t7.chm" });
    }
}

// The digest a check asks for covers the whole file: the bytes a resumed side file keeps
// (read once, as it resumes), those seeded from the target, and those written; a cut to the
// start (a server that sends the whole file after all) starts it again.
TEST(CDownloadFileTest, TheDigestCoversTheWholeFileHoweverItCameTogether)
{
    const struct
    {
        const char* name;
        const char* side; // an existing side file with a note, or nullptr
        std::uint64_t askResume; // the caller's resume offset
        std::uint64_t cutTo; // SeekAndSetLength after Open, as the transfer may
        const char* written;
        const char* whole; // what the target holds afterwards
    } cases[] = {
        { "fresh", nullptr, 0, 0, "0123456789", "0123456789" },
        { "resumed side file", "01234", 0, 5, "56789", "0123456789" },
        { "resumed in part", "0123456", 3, 3, "3456789", "0123456789" },
        { "seeded from the target", nullptr, 4, 4, "4567", "OLD!4567" },
        { "whole file after all", "01234", 0, 0, "abcdef", "abcdef" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string target = dir.Write("t7.chm", "OLD!DATA");
        if (c.side) {
            dir.Write("t7.chm.part", c.side);
            dir.Write("t7.chm.part.validator", "\"v1\"\n");
        }
        std::string digest;
        DownloadCheck check;
        check.bDigest = true;
        check.verdict = [&digest](int, const platform::PlacementTarget&, const DownloadFacts& facts) {
            digest = facts.strSha256;
            return std::string();
        };
        CDownloadFile file;
        file.SetCheck(check);
        std::uint64_t resume = c.askResume;
        ASSERT_TRUE(file.Open(target, resume));
        ASSERT_TRUE(file.SeekAndSetLength(c.cutTo));
        ASSERT_TRUE(file.Write(c.written, std::strlen(c.written)));
        ASSERT_TRUE(file.Commit());
        EXPECT_EQ(ReadWholeFile(target), c.whole);
        EXPECT_EQ(digest, CSha256::OfBytes(c.whole));
    }
}

// A known digest, and one made in pieces and from a file, agree.
TEST(CDownloadFileTest, Sha256MatchesTheStandardsExamples)
{
    EXPECT_EQ(CSha256::OfBytes(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(CSha256::OfBytes("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    TempDir dir;
    const std::string bytes = PatternBytes(3 * 1024 * 1024 + 17, 'q');
    const std::string path = dir.Write("big", bytes);
    CSha256 pieces;
    pieces.Update(bytes.data(), 1000);
    pieces.Update(bytes.data() + 1000, bytes.size() - 1000);
    const std::string expected = pieces.FinishHex();
    std::uint64_t size = 0;
    const int fd = platform::OpenFileForReading(path, size);
    ASSERT_GE(fd, 0);
    CSha256 fromFile;
    EXPECT_TRUE(fromFile.UpdateFromFile(fd, size));
    platform::CloseFile(fd);
    EXPECT_EQ(fromFile.FinishHex(), expected);
    EXPECT_TRUE(CSha256::IsHexDigest(expected));
    EXPECT_FALSE(CSha256::IsHexDigest(expected.substr(1)));
}

// The digest made on its own thread is the digest of what was given, in order, however the
// pieces come (more than the queue holds, one larger than all of it), after a Reset too.
TEST(CDownloadFileTest, TheStreamDigestHashesEveryPieceInOrder)
{
    const std::string bytes = PatternBytes(3 * CStreamDigest::kMaxQueued + 12345, 's');
    CStreamDigest digest;
    digest.Update("dropped", 7);
    digest.Reset();
    for (std::size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 3 + 7)
        digest.Update(bytes.data() + at, std::min(piece, bytes.size() - at));
    EXPECT_EQ(digest.FinishHex(), CSha256::OfBytes(bytes));
    digest.Update(bytes.data(), bytes.size());
    EXPECT_EQ(digest.FinishHex(), CSha256::OfBytes(bytes));
    EXPECT_EQ(digest.FinishHex(), CSha256::OfBytes(""));
}
