// The database engine as the program runs it, in its child process, on whole files. A
// child that dies or hangs is expected here: the program's side must survive it, report
// the failure and go on with a new child. Each file that ended a child is kept in the
// folder T7_FUZZ_FINDINGS (default: the working folder) as child-<hash>.mdb; those are
// findings in libmdb or in the engine, not in this target.

#include "FuzzCheck.h"
#include "FuzzFiles.h"
#include "MdbQueries.h"
#include "core/data/CChildProcessEngine.h"
#include "core/data/OleDbCodes.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace {

const std::string& DatabasePath()
{
    static const std::string path = MakeScratchFolder("mdb") + "/TRVT_T7MGR.mdb";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static auto* engine = [] {
        CChildProcessEngine::Options options;
        options.nAnswerTimeoutMs = 3000;
        return new CChildProcessEngine(options);
    }();
    static const std::vector<SelectStatement> statements = FuzzStatements();
    {
        std::ofstream out(DatabasePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const int nFailuresBefore = engine->GetChildFailures();
    EngineError error;
    const std::uint32_t dwCode = engine->Open(DatabasePath(), error);
    if (oledb::Succeeded(dwCode)) {
        for (const auto& statement : statements) {
            EngineResult result;
            error = EngineError {};
            if (!engine->Select(statement, result, error))
                FUZZ_CHECK(error.dwCode != 0 && error.description);
            for (const auto& row : result.rows)
                FUZZ_CHECK(row.size() == result.columns.size());
        }
        engine->Close();
    } else {
        FUZZ_CHECK(!engine->IsOpen() && error.description);
    }
    if (engine->GetChildFailures() != nFailuresBefore)
        KeepFinding(data, size, "child", ".mdb", "the engine's child");
    return 0;
}
