// Help files as the program reads them, through the helper t7chmhost, on whole files. A
// helper that dies or hangs is expected here: the program's side must survive it, report
// the failure and go on with a new helper. Each file that ended a helper is kept in the
// folder T7_FUZZ_FINDINGS (default: the working folder) as chm-<hash>.chm; those are
// findings in chmlib or the helper, not in this target.

#include "FuzzCheck.h"
#include "FuzzFiles.h"
#include "core/help/ChmHost.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace {

// Enough objects to reach past the first compressed blocks without making each run slow.
constexpr std::size_t kMaxReads = 40;

bool IsPlainPath(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static auto* host = [] {
        CChmHost::Options options;
        options.nAnswerTimeoutMs = 3000;
        return new CChmHost(options);
    }();
    static const std::string path = MakeScratchFolder("chm") + "/help.chm";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const int nFailuresBefore = host->GetHelperFailures();
    int nHandle = 0;
    std::string strError;
    const ChmStatus opened = host->Open(path, nHandle, strError);
    if (opened != ChmStatus::Ok) {
        FUZZ_CHECK(nHandle == 0 && !strError.empty());
    } else {
        std::vector<ChmObject> objects;
        strError.clear();
        const ChmStatus listed = host->ListObjects(nHandle, objects, strError);
        FUZZ_CHECK(listed == ChmStatus::Ok || (objects.empty() && !strError.empty()));
        ChmSystemInfo info;
        strError.clear();
        if (host->ReadSystemInfo(nHandle, info, strError) != ChmStatus::Ok)
            FUZZ_CHECK(!strError.empty());
        std::vector<std::string> names { "/index.htm", info.strDefaultTopic, info.strContentsFile };
        for (std::size_t i = 0; i < objects.size() && names.size() < kMaxReads; ++i)
            names.push_back(objects[i].strPath);
        for (const auto& name : names) {
            std::string bytes;
            strError.clear();
            if (host->ReadObject(nHandle, name, bytes, strError) != ChmStatus::Ok)
                FUZZ_CHECK(bytes.empty() && !strError.empty());
        }
        for (const auto& object : objects)
            FUZZ_CHECK(IsPlainPath(object.strPath));
        host->Close(nHandle);
    }
    if (host->GetHelperFailures() != nFailuresBefore)
        KeepFinding(data, size, "chm", ".chm", "the help file reader");
    return 0;
}
