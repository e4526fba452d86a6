// t7chmhost: reads help files with chmlib for CChmHost. The program starts it with one end
// of a socket pair and sends it requests (ChmProtocol.h) with the files it opened; CChmServer
// answers them until the program closes the socket or goes away. It confines itself before
// the first request: chmlib reads what it is given and can do nothing else.

#include "core/help/CChmServer.h"
#include "core/ipc/Confinement.h"
#include "core/ipc/HelperMain.h"

#include <cstddef>

int main(int argc, char** argv)
{
    // Far beyond what reading a help file needs; a damaged one must not take the machine's
    // memory.
    constexpr std::size_t kMemoryLimit = std::size_t(1) << 30;
    const int fd = SetUpHelperProcess(argc, argv, "t7chmhost", "the help file reader", kMemoryLimit);
    if (fd < 0)
        return 2;
    CChmServer::Options options;
    std::string strError;
    if (!ConfineHelperProcess(strError))
        options.strRefusal = "The help file reader cannot confine itself (" + strError + "), so it reads no help file.";
    return CChmServer(fd, options).Serve();
}
