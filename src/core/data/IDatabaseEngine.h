#pragma once

// The narrow boundary between the database layer and the code that reads Access files:
// open a file, run one parsed SELECT (or several in a row), get rows of text fields with a
// null flag, close. Everything crossing it is plain data (and, to an engine in another
// process that may open no path, an open file), so that an engine can live in another
// process.

#include "core/data/OleDbCodes.h"
#include "platform/Platform.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// SELECT * FROM <table> [WHERE <column> = <integer>] [ORDER BY <column> [ASC|DESC]]
struct SelectStatement
{
    std::string strTable;
    std::optional<std::string> whereColumn;
    std::int64_t nWhereValue = 0;
    std::optional<std::string> orderColumn;
    bool bDescending = false;
};

// A failure as the error objects of the Windows components carry it; a missing source or
// description stays distinct from an empty one.
struct EngineError
{
    std::uint32_t dwCode = 0;
    std::optional<std::string> source;
    std::optional<std::string> description;
};

// The source that errors of the Jet engine name, and such an error.
inline constexpr const char* kJetErrorSource = "Microsoft JET Database Engine";

inline EngineError JetError(std::uint32_t dwCode, std::string description)
{
    EngineError error;
    error.dwCode = dwCode;
    error.source = kJetErrorSource;
    error.description = std::move(description);
    return error;
}

// One field as text (UTF-8). bNull marks a value without a text form: a database NULL,
// a binary value, or one that could not be read.
struct EngineField
{
    bool bNull = true;
    std::string strText;
};

struct EngineResult
{
    std::vector<std::string> columns;
    std::vector<std::vector<EngineField>> rows;
};

// What Select gives for one statement of a batch.
struct SelectOutcome
{
    bool bSucceeded = false;
    EngineResult result;
    EngineError error;
};

class IDatabaseEngine
{
public:
    virtual ~IDatabaseEngine() = default;

    // Opens the file read-only. Returns S_OK, another success code (opened, with a
    // warning), or a failure code with error filled in (then the engine stays closed).
    virtual std::uint32_t Open(const std::string& strPath, EngineError& error) = 0;
    // The same on a file already open for reading, which the engine takes over; strName is
    // what errors call it. An engine that reads files only by name takes none (E_FAIL).
    virtual std::uint32_t OpenFile(platform::FileHandle /*file*/, const std::string& strName, EngineError& error)
    {
        error = JetError(oledb::E_FAIL, "The database engine opens '" + strName + "' only by its name.");
        return error.dwCode;
    }
    // Runs the statement on the open file; false with error filled in on failure.
    virtual bool Select(const SelectStatement& statement, EngineResult& result, EngineError& error) = 0;
    // Runs the statements in order as one batch, one outcome per statement: each gives what
    // Select gives for it on the file as it was when the batch began (the same results,
    // failures and restarts). An engine may look at the file's identity once for the batch
    // and read each of its pages once; one that can hand the statements over together does.
    virtual void SelectMany(const std::vector<SelectStatement>& statements, std::vector<SelectOutcome>& outcomes)
    {
        outcomes.assign(statements.size(), SelectOutcome {});
        SelectEach(statements, [&outcomes](std::size_t i, SelectOutcome& outcome) {
            outcomes[i] = std::move(outcome);
            return true;
        });
    }
    // Takes the outcome of statement i of a batch as soon as it is made; false stops the batch.
    using OutcomeSink = std::function<bool(std::size_t i, SelectOutcome& outcome)>;
    // SelectMany, each outcome handed to sink in order as soon as it is made. This one runs
    // the statements one by one.
    virtual void SelectEach(const std::vector<SelectStatement>& statements, const OutcomeSink& sink)
    {
        for (std::size_t i = 0; i < statements.size(); ++i) {
            SelectOutcome outcome;
            outcome.bSucceeded = Select(statements[i], outcome.result, outcome.error);
            if (!sink(i, outcome))
                return;
        }
    }
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
};

// Makes the engine of a new connection; a null result stands for a connection object
// that could not be created.
using DatabaseEngineFactory = std::function<std::unique_ptr<IDatabaseEngine>()>;

// The engine on mdbtools' libmdb, in this process (library t7mdb).
std::unique_ptr<IDatabaseEngine> CreateMdbEngine();
// The engine that connections use: libmdb in a child process (CChildProcessEngine).
std::unique_ptr<IDatabaseEngine> CreateDatabaseEngine();
