#include "core/data/MdbHostConfinement.h"

#include "core/data/EngineProtocol.h"
#include "core/data/OleDbCodes.h"
#include "core/ipc/Confinement.h"

#include <cstdlib>
#include <memory>

#include <iconv.h>

namespace {

// libmdb converts a Jet 4 file's texts between UCS-2LE and $MDBICONV (UTF-8 unless set).
// The descriptors stay open for the process's life, so that a converter that had to be
// loaded (an unusual $MDBICONV) is never unloaded.
void PrepareJet4Converters()
{
    const char* pszCode = std::getenv("MDBICONV");
    if (!pszCode)
        pszCode = "UTF-8";
    static const iconv_t converters[] = { ::iconv_open("UCS-2LE", pszCode), ::iconv_open(pszCode, "UCS-2LE") };
    (void)converters;
}

struct Confinement
{
    bool bConfined = false;
};

} // namespace

CMdbEngine::OpeningSteps ConfiningOpeningSteps()
{
    PrepareJet4Converters();
    auto state = std::make_shared<Confinement>();
    CMdbEngine::OpeningSteps steps;
    steps.beforeFirstPage = [state](bool bJet3, EngineError& error) {
        if (!state->bConfined || !bJet3)
            return true;
        error.dwCode = engineipc::kOpenInNewChild;
        return false;
    };
    steps.afterFirstPage = [state](bool, EngineError& error) {
        std::string strReason;
        if (!state->bConfined && !ConfineHelperProcess(strReason)) {
            error = JetError(oledb::E_FAIL,
                "The database engine cannot confine itself (" + strReason + "), so it reads no database.");
            return false;
        }
        state->bConfined = true;
        return true;
    };
    return steps;
}
