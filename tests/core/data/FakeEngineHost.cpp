// A stand-in for t7mdbhost that misbehaves on request, for the tests of the engine's child
// process. It serves with the real engine, except where its arguments say otherwise:
//   --open=<action>           on every open
//   --on=<table>:<action>     on every query of that table (any case)
// where <action> is crash, hang, garbage (an answer that is no answer), huge (a length
// beyond any answer), exit, or once:<marker>:<action> (only while the marker file does not
// exist; it is created first, so the next child behaves). With
//   --claim=<n>               the progress word says n just before each misbehaviour,
// whatever statement the child is on. It confines itself as t7mdbhost does.

#include "core/data/CMdbEngine.h"
#include "core/data/EngineServer.h"
#include "core/data/MdbHostConfinement.h"
#include "core/ipc/HelperMain.h"
#include "core/text/Ascii.h"

#include "HelperMisbehaviour.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace {

// A select's answer that claims 2^31 - 1 columns; the huge frame announces 1 GiB.
constexpr char kGarbage[] = { 6, 0, 0, 0, 2, 1, '\xff', '\xff', '\xff', '\x7f' };
constexpr char kHuge[] = { 0, 0, 0, '\x40', 2, 1 };
constexpr HelperNonsense kNonsense { { kGarbage, sizeof kGarbage }, { kHuge, sizeof kHuge } };

int g_fd = -1;

void Misbehave(const std::string& action)
{
    ::Misbehave(g_fd, action, kNonsense);
}

class CScriptedEngine final : public IDatabaseEngine
{
public:
    std::string m_strOpen;
    std::map<std::string, std::string> m_onTable;
    std::atomic<std::uint32_t>* m_pProgress = nullptr;
    std::optional<std::uint32_t> m_claim;

    std::uint32_t Open(const std::string& strPath, EngineError& error) override
    {
        Misbehave(m_strOpen);
        return m_engine.Open(strPath, error);
    }
    std::uint32_t OpenFile(platform::FileHandle file, const std::string& strName, EngineError& error) override
    {
        Misbehave(m_strOpen);
        return m_engine.OpenFile(std::move(file), strName, error);
    }
    bool Select(const SelectStatement& statement, EngineResult& result, EngineError& error) override
    {
        const auto it = m_onTable.find(ascii::Lower(statement.strTable));
        if (it != m_onTable.end()) {
            if (m_claim && m_pProgress)
                m_pProgress->store(*m_claim);
            Misbehave(it->second);
        }
        return m_engine.Select(statement, result, error);
    }
    void Close() override { m_engine.Close(); }
    bool IsOpen() const override { return m_engine.IsOpen(); }

private:
    CMdbEngine m_engine { CMdbEngine::Options {}, ConfiningOpeningSteps() };
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::strncmp(argv[1], "--socket=", 9) != 0)
        return 2;
    g_fd = std::atoi(argv[1] + 9);
    CScriptedEngine engine;
    engine.m_pProgress = MapProgressWord(argc, argv);
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--open=", 0) == 0) {
            engine.m_strOpen = ArmMisbehaviour(arg.substr(7));
        } else if (arg.rfind("--on=", 0) == 0) {
            const auto colon = arg.find(':');
            engine.m_onTable[ascii::Lower(arg.substr(5, colon - 5))] = ArmMisbehaviour(arg.substr(colon + 1));
        } else if (arg.rfind("--claim=", 0) == 0) {
            engine.m_claim = static_cast<std::uint32_t>(std::strtoul(arg.c_str() + 8, nullptr, 10));
        }
    }
    return ServeDatabaseEngine(g_fd, engine, engine.m_pProgress);
}
