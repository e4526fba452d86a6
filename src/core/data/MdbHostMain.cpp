// t7mdbhost: the database engine's child process. The program starts it with one end of a
// socket pair and sends it requests (EngineProtocol.h) with the files it opened; it answers
// them with CMdbEngine until the program closes the socket or goes away. It confines itself
// as its first database is opened (MdbHostConfinement.h).

#include "core/data/CMdbEngine.h"
#include "core/data/EngineServer.h"
#include "core/data/MdbHostConfinement.h"
#include "core/ipc/HelperMain.h"

#include <cstddef>

int main(int argc, char** argv)
{
    std::atomic<std::uint32_t>* pProgress = MapProgressWord(argc, argv);
    const int fd = SetUpHelperProcess(argc, argv, "t7mdbhost", "the database engine", std::size_t(4) << 30);
    if (fd < 0)
        return 2;
    CMdbEngine engine(CMdbEngine::Options {}, ConfiningOpeningSteps());
    return ServeDatabaseEngine(fd, engine, pProgress);
}
