// The libmdb engine on whole files, in this process, so that the fuzzer sees the
// engine's own paths. libmdb itself crashes on some damaged files (which is why the
// program runs the engine in a child process); scripts/run-fuzz runs this target in
// libFuzzer's fork mode, where a crash is kept as a finding and the run goes on.

#include "MdbQueries.h"
#include "core/data/CMdbEngine.h"
#include "core/data/OleDbCodes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const int fd = ::memfd_create("t7fuzz-mdb", MFD_CLOEXEC);
    static const std::vector<SelectStatement> statements = FuzzStatements();
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    CMdbEngine engine;
    EngineError error;
    if (!oledb::Succeeded(engine.Open("/proc/self/fd/" + std::to_string(fd), error)))
        return 0;
    for (const auto& statement : statements) {
        EngineResult result;
        engine.Select(statement, result, error);
    }
    // Again as one batch, which reads pages it has read once only.
    std::vector<SelectOutcome> outcomes;
    engine.SelectMany(statements, outcomes);
    return 0;
}
