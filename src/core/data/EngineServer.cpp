#include "core/data/EngineServer.h"

#include "core/data/EngineProtocol.h"

#include <unistd.h>

namespace {

std::string SelectAnswer(IDatabaseEngine& engine, const SelectStatement& statement)
{
    EngineResult result;
    EngineError error;
    const bool bSucceeded = engine.Select(statement, result, error);
    return engineipc::EncodeSelectAnswer(bSucceeded, result, error);
}

} // namespace

int ServeDatabaseEngine(int fd, IDatabaseEngine& engine)
{
    using namespace engineipc;
    std::string request;
    for (;;) {
        const ReceiveStatus status = ReceiveMessage(fd, request, -1);
        if (status == ReceiveStatus::Closed)
            return 0;
        Request kind {};
        if (status != ReceiveStatus::Received || !DecodeRequestKind(request, kind))
            return 2;
        std::string answer;
        switch (kind) {
        case Request::Open: {
            std::string path;
            std::string folder;
            if (!DecodeOpen(request, path, folder))
                return 2;
            // A relative path names what it names in the program; a folder that has gone
            // leaves the one the child has.
            if (!folder.empty() && ::chdir(folder.c_str()) != 0)
                folder.clear();
            EngineError error;
            const std::uint32_t dwCode = engine.Open(path, error);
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
            // One answer message per statement, each sent as soon as it is ready.
            std::vector<SelectStatement> statements;
            if (!DecodeSelectBatch(request, statements))
                return 2;
            for (const SelectStatement& statement : statements) {
                if (!SendMessage(fd, SelectAnswer(engine, statement)))
                    return 2;
            }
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
