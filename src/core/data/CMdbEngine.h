#pragma once

// The database engine on mdbtools' libmdb. libmdb opens the file, decrypts and reads its
// pages, parses table definitions and cracks rows; this class reads the list of tables,
// walks the usage maps, follows memo and overflow pointers itself (with bounds checks
// libmdb lacks) and turns values into text.
//
// A text lookup is one SELECT with WHERE <column> = <integer>. Instead of a table scan
// per lookup, the engine keeps per table and column a locator from value to the pages
// and slots of the matching rows, built by one scan on first use. Each query (each batch
// of queries) reads its rows from the file again; the locators (and the open handle) are
// dropped when the file's identity (device, inode, size, modification or change time)
// differs from the one seen at opening, and a located row whose value no longer matches
// makes the locator rebuild. No text is kept between queries or batches.
//
// libmdb prints warnings on damaged data and can still crash on some; the program runs
// this engine in the helper t7mdbhost (CChildProcessEngine), whose stderr goes nowhere.
// There it reads a file that the program opened (OpenFile) and does not look at the file's
// identity itself: the program does, and gives it the file again when it changed.

#include "core/data/IDatabaseEngine.h"

#include <functional>
#include <memory>
#include <string>

class CMdbEngine final : public IDatabaseEngine
{
public:
    // A step of opening a file, told whether it is a Jet 3 file; false refuses the file with
    // error (whose code Open then gives).
    using OpeningStep = std::function<bool(bool bJet3, EngineError& error)>;

    struct Options
    {
        bool bUseLocator = true; // false: a table scan per query (for comparison)
    };
    // For a process that confines itself: libmdb's open reads the file's first page and,
    // for a Jet 3 file, loads the character converter of its code page from the system's
    // files (Jet 4's are built into the C library). beforeFirstPage comes before that,
    // afterFirstPage after it, before anything else of the file is read.
    struct OpeningSteps
    {
        OpeningStep beforeFirstPage;
        OpeningStep afterFirstPage;
    };

    CMdbEngine();
    explicit CMdbEngine(Options options, OpeningSteps steps = {});
    ~CMdbEngine() override;
    CMdbEngine(const CMdbEngine&) = delete;
    CMdbEngine& operator=(const CMdbEngine&) = delete;

    std::uint32_t Open(const std::string& strPath, EngineError& error) override;
    std::uint32_t OpenFile(platform::FileHandle file, const std::string& strName, EngineError& error) override;
    bool Select(const SelectStatement& statement, EngineResult& result, EngineError& error) override;
    // The file's identity is looked at once for the batch, each statement's table and columns
    // are found once for a run of statements that name the same, and a page stays read for
    // the lookups after the one that read it.
    void SelectEach(const std::vector<SelectStatement>& statements, const OutcomeSink& sink) override;
    void Close() override;
    bool IsOpen() const override;

    struct State;

private:
    bool Refresh(EngineError& error);

    Options m_options;
    OpeningSteps m_steps;
    std::string m_strPath; // as given to Open; empty for a file given open
    std::unique_ptr<State> m_pState;
};
