#include "core/data/EngineServer.h"

#include "core/data/EngineProtocol.h"
#include "core/data/OleDbCodes.h"

#include <ctime>

namespace {

// A run of answers is sent when it holds this much, or when this long has passed since the
// last send: the program reads the first answers while later ones are made, and no answer
// waits long next to an answer's time limit.
constexpr std::size_t kRunBytes = 64 * 1024;
constexpr std::int64_t kRunNs = 500 * 1000;

std::int64_t NowNs()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::string SelectAnswer(IDatabaseEngine& engine, const SelectStatement& statement)
{
    EngineResult result;
    EngineError error;
    const bool bSucceeded = engine.Select(statement, result, error);
    return engineipc::EncodeSelectAnswer(bSucceeded, result, error);
}

// One answer message per statement, in order, the statements run as one batch. Without the
// progress word each goes out as soon as it is ready: the answers that arrived tell the
// program which statement a child that ends was on. With it, the word tells, and the
// answers go out in runs.
// run is the buffer of the answers not yet sent, kept from batch to batch with its room.
bool AnswerBatch(int fd, IDatabaseEngine& engine, const std::vector<SelectStatement>& statements,
    std::atomic<std::uint32_t>* pProgress, std::string& run)
{
    using namespace engineipc;
    bool bSent = true;
    if (!pProgress) {
        engine.SelectEach(statements, [&](std::size_t, SelectOutcome& outcome) {
            bSent = SendMessage(fd, EncodeSelectAnswer(outcome.bSucceeded, outcome.result, outcome.error));
            return bSent;
        });
        return bSent;
    }
    run.clear();
    std::int64_t lastSent = NowNs();
    pProgress->store(1, std::memory_order_relaxed);
    engine.SelectEach(statements, [&](std::size_t i, SelectOutcome& outcome) {
        bSent = AppendSelectAnswer(run, outcome.bSucceeded, outcome.result, outcome.error);
        if (bSent && (run.size() >= kRunBytes || NowNs() - lastSent >= kRunNs)) {
            bSent = ipc::SendBytes(fd, run);
            run.clear();
            lastSent = NowNs();
        }
        // The next statement is the one the child is on from here.
        pProgress->store(static_cast<std::uint32_t>(i + 2), std::memory_order_relaxed);
        return bSent;
    });
    return bSent && ipc::SendBytes(fd, run);
}

} // namespace

int ServeDatabaseEngine(int fd, IDatabaseEngine& engine, std::atomic<std::uint32_t>* pProgress)
{
    using namespace engineipc;
    std::string request;
    platform::FileHandle file;
    // Kept from request to request: a batch then touches no new memory for its statements
    // or its answers (a new page costs as much as many lookups on some machines).
    std::vector<SelectStatement> statements;
    std::string run;
    for (;;) {
        const ReceiveStatus status = ReceiveMessage(fd, request, -1, file);
        if (status == ReceiveStatus::Closed)
            return 0;
        Request kind {};
        if (status != ReceiveStatus::Received || !DecodeRequestKind(request, kind))
            return 2;
        std::string answer;
        switch (kind) {
        case Request::Open: {
            std::string name;
            if (!DecodeOpen(request, name))
                return 2;
            EngineError error;
            std::uint32_t dwCode = oledb::E_FAIL;
            if (file.IsOpen())
                dwCode = engine.OpenFile(std::move(file), name, error);
            else
                error = JetError(dwCode, "The database engine was given no file for '" + name + "'.");
            answer = EncodeOpenAnswer(dwCode, error);
            break;
        }
        case Request::Select: {
            SelectStatement statement;
            if (!DecodeSelect(request, statement))
                return 2;
            answer = SelectAnswer(engine, statement);
            break;
        }
        case Request::SelectBatch: {
            if (!DecodeSelectBatch(request, statements) || !AnswerBatch(fd, engine, statements, pProgress, run))
                return 2;
            continue;
        }
        case Request::Close:
            if (!DecodeCloseAnswer(request))
                return 2;
            engine.Close();
            answer = EncodeCloseAnswer();
            break;
        }
        if (!SendMessage(fd, answer))
            return 2;
    }
}
