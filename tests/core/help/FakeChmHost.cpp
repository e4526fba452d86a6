// A stand-in for t7chmhost that misbehaves on request, for the tests of CChmHost. It serves
// with the real reader, except where its arguments say otherwise:
//   --open=<action>            on every open
//   --on=<object>:<action>     on every read of that object (any case)
//   --list=<action>            on every listing
//   --cpu-seconds=<n>          the CPU time each request may use
// where <action> is crash, hang, spin (burns CPU time), garbage (an answer that is no
// answer), huge (a length beyond any answer), exit, or once:<marker>:<action> (only while
// the marker file does not exist; it is created first, so the next helper behaves). It
// confines itself as t7chmhost does.

#include "core/help/CChmServer.h"
#include "core/ipc/Confinement.h"
#include "core/ipc/HelperMain.h"
#include "core/text/Ascii.h"

#include "HelperMisbehaviour.h"

#include <cstdlib>
#include <map>
#include <string>

namespace {

// Kind 9 is no request's; the huge frame announces 1 GiB after a read's head.
constexpr char kGarbage[] = { 6, 0, 0, 0, 9, 9, '\xff', '\xff', '\xff', '\x7f' };
constexpr char kHuge[] = { 0, 0, 0, '\x40', 3, 0 };
constexpr HelperNonsense kNonsense { { kGarbage, sizeof kGarbage }, { kHuge, sizeof kHuge } };

int g_fd = -1;

void Misbehave(const std::string& action)
{
    ::Misbehave(g_fd, action, kNonsense);
}

} // namespace

int main(int argc, char** argv)
{
    g_fd = SetUpHelperProcess(argc, argv, "t7fakechmhost", "a misbehaving help file reader", 0);
    if (g_fd < 0)
        return 2;
    std::string strOpen;
    std::string strList;
    std::map<std::string, std::string> onObject;
    CChmServer::Options options;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--open=", 0) == 0) {
            strOpen = ArmMisbehaviour(arg.substr(7));
        } else if (arg.rfind("--list=", 0) == 0) {
            strList = ArmMisbehaviour(arg.substr(7));
        } else if (arg.rfind("--cpu-seconds=", 0) == 0) {
            options.nCpuSecondsPerRequest = std::atoi(arg.c_str() + 14);
        } else if (arg.rfind("--on=", 0) == 0) {
            const auto colon = arg.find(':', 5);
            if (colon != std::string::npos)
                onObject[ascii::Lower(arg.substr(5, colon - 5))] = ArmMisbehaviour(arg.substr(colon + 1));
        }
    }
    std::string strError;
    if (!ConfineHelperProcess(strError))
        return 2;
    options.beforeRequest = [&](chmipc::Request kind, const std::string& strName) {
        if (kind == chmipc::Request::Open && !strOpen.empty())
            Misbehave(strOpen);
        if (kind == chmipc::Request::List && !strList.empty())
            Misbehave(strList);
        if (kind == chmipc::Request::Read) {
            const auto found = onObject.find(ascii::Lower(strName));
            if (found != onObject.end())
                Misbehave(found->second);
        }
    };
    return CChmServer(g_fd, options).Serve();
}
