// The messages between the program and its database engine's child, read as the program
// reads the child's answers (and the child the program's requests): anything must be
// refused or read, and what is read must write back to the same bytes.

#include "FuzzCheck.h"
#include "core/data/EngineProtocol.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace engineipc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string message(reinterpret_cast<const char*>(data), size);

    bool bSucceeded = false;
    EngineResult result;
    EngineError error;
    if (DecodeSelectAnswer(message, bSucceeded, result, error)) {
        for (const auto& row : result.rows)
            FUZZ_CHECK(row.size() == result.columns.size());
        FUZZ_CHECK(EncodeSelectAnswer(bSucceeded, result, error) == message);
    }
    std::uint32_t dwCode = 0;
    if (DecodeOpenAnswer(message, dwCode, error))
        FUZZ_CHECK(EncodeOpenAnswer(dwCode, error) == message);
    if (DecodeCloseAnswer(message))
        FUZZ_CHECK(EncodeCloseAnswer() == message);

    std::string name;
    if (DecodeOpen(message, name))
        FUZZ_CHECK(EncodeOpen(name) == message);
    SelectStatement statement;
    if (DecodeSelect(message, statement))
        FUZZ_CHECK(EncodeSelect(statement) == message);
    return 0;
}
