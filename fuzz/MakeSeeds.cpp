// t7fuzzseeds <folder> [<shared fixtures>]: writes the seed corpora that the project makes
// itself, one subfolder per fuzz target: the statements the program runs, INI files, BMP
// files, version blocks and the PE and ELF files around them (made as the tests make them),
// a small suite database by the Jet 4 writer, the engine's messages, and for the help
// viewer pages, contents and index files, help files compiled by chmcmd and their
// #SYSTEM records. From the shared help files it takes the records, pages, contents and
// index files; scripts/run-fuzz adds the outside files themselves.

#include "../tests/core/controls/BmpBuilder.h"
#include "../tests/core/details/TestImages.h"
#include "CJet4Writer.h"
#include "HelpSeeds.h"
#include "core/data/EngineProtocol.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Set once in main, before the first seed; every output path is built below it.
fs::path g_root;

// Writes one seed file, making its folder on first use and replacing a file of the same name, so a
// second run into the same root is fine. A folder that cannot be made throws, and nothing here
// catches it.
void Seed(const std::string& target, const std::string& name, const std::string& bytes)
{
    const fs::path folder = g_root / target;
    fs::create_directories(folder);
    // Binary, because the seeds hold zero bytes and exact CR LF or LF line ends.
    std::ofstream(folder / name, std::ios::binary) << bytes;
}

// Copying by iterators keeps zero bytes, which a C string would cut at. The std::string argument
// selects the overload above.
void Seed(const std::string& target, const std::string& name, const Bytes& bytes)
{
    Seed(target, name, std::string(bytes.begin(), bytes.end()));
}

// One string as FuzzedDataProvider::ConsumeRandomLengthString reads it back.
std::string Field(const std::string& text)
{
    // The reader takes a doubled backslash as one and ends the string at a backslash followed by
    // anything else.
    std::string out;
    for (const char c : text) {
        out += c;
        if (c == '\\')
            out += '\\';
    }
    // The end mark, two bytes that are both consumed: LANG becomes LANG, a backslash and a blank.
    // The text must stay shorter than the limit the target passes (40 for INI names), since at the
    // limit reading stops before the mark and the next field would begin with it.
    return out + "\\ ";
}

// The IDs 1003, 19002, 10101, 8001 and 90001 are those that FuzzStatements looks up; change them
// together, or the lookups find no row in this seed.
const char* kDatabase = R"(
table CommonSTR
column ID long
column Name text 64
column L0 memo
column L1 memo
column L2 memo
row 1003, "Cancel button", "Abbrechen", "Cancel", "Annuler"
row 19001, "Null in English", "Basis", NULL, "base"
row 19002, "Non-ASCII", "Größe ändern", "naïve café", "Éléments déjà vus"
row 19003, "Long", "Ein langer Text, der nicht in die Zeile passt, sondern auf einer eigenen Seite liegt und noch etwas länger ist als das.", "", ""

table constSTR
column ID long
column Name text 64
column L0 text 255
column L1 text 255
column L2 text 255
row 10101, "Variant 1", "Englisch", "English", "Anglais"

table T7SYS
column ID long
column V1 text 255
column V2 text 255
column Flag bool
column Amount currency
column Ratio double
column Stamp datetime
row 8001, "T7HELP.IDX", NULL, true, 12.5, 0.25, "2024-02-29 12:30:00"
row 90001, "11", "", false, 0, 1e300, "1899-12-30"
row 90002, "12", "T7I10T11", false, -3, -0.5, "9999-12-31 23:59:59"
row 90011, "Help document", "T7I10T10", true, 1, 2, NULL
)";

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> [<shared fixtures>]\n", argv[0]);
        return 2;
    }
    g_root = argv[1];

    const char* queries[] = { "SELECT * FROM [CommonSTR] WHERE ID = 1003 ORDER BY ID",
        "SELECT * FROM [T7SYS] WHERE ID = 90001 ORDER BY ID",
        "  select * from constSTR where id=-5 order by Name desc;",
        "SELECT * FROM [Order Details] ORDER BY [Unit Price] ASC", "SELECT * FROM T7SYS" };
    int n = 0;
    for (const char* query : queries)
        Seed("select", "query" + std::to_string(n++), query);

    // Field order is that of IniFileFuzzer: section, key, value, other section, other key. The
    // file's content follows without Field, as the target takes the remaining bytes raw. Here LANG
    // goes from 1 to 2 while HELPSOURCE must read as before.
    Seed("ini", "suite",
        Field("SYSTEM") + Field("LANG") + Field("2") + Field("DIR") + Field("HELPSOURCE")
            + "[SYSTEM]\r\n; 0 = Deutsch, 1 = English, 2 = Francais\r\nLANG=1\r\n[DIR]\r\nHELPSOURCE=/media/cdrom/"
              "Documentation\r\n");
    // A byte order mark, bare LF line ends, quoted values and names differing in case; CD1 is not
    // in the file yet.
    Seed("ini", "new-section",
        Field("T7HELPER") + Field("CD1") + Field("/mnt/cd") + Field("SYSTEM") + Field("LANG")
            + "\xEF\xBB\xBF[system]\nLang = \"0\"\n\n[T7Helper]\ncd0='x'\n");
    // No content after the fields, so the write starts from an empty file.
    Seed("ini", "empty", Field("DIR") + Field("HELPSOURCE2") + Field("a value") + Field("DIR") + Field("HELPSOURCE"));

    // One shape serves all three bitmaps, each changing only some members, so the order of these
    // blocks matters.
    bmp::Shape shape;
    shape.palette = { 0x000000, 0xFF0000, 0x00FF00, 0x0000FF };
    // Stays within the four palette entries: x = 3, y = 2 gives 1.
    shape.pixel = [](int x, int y) { return static_cast<std::uint32_t>((x + y) % 4); };
    Seed("dib", "pal8", bmp::Make(shape));
    shape.bitCount = 24;
    shape.palette.clear();
    shape.height = -3;
    // A different value in each byte: x = 2, y = 1 gives 0x020407.
    shape.pixel = [](int x, int y) { return static_cast<std::uint32_t>(x * 0x010203 + y); };
    Seed("dib", "rgb24-topdown", bmp::Make(shape));
    shape.bitCount = 1;
    // One pixel more than two full bytes, so a row ends in a partly used byte. The height of -3
    // and the pixel function above still apply.
    shape.width = 17;
    shape.palette = { 0xFFFFFF, 0x000000 };
    Seed("dib", "mono", bmp::Make(shape));

    const Bytes block = MakeSampleBlock();
    Seed("verblock", "sample", block);
    Seed("pe", "pe32.dll", MakePeImage(block, false));
    Seed("pe", "pe32plus.dll", MakePeImage(block, true));
    Seed("elf", "elf32le", MakeElfImage(block, false, false));
    Seed("elf", "elf64le", MakeElfImage(block, true, false));
    Seed("elf", "elf64be", MakeElfImage(block, true, true));

    std::string error;
    const fs::path database = g_root / "mdb" / "suite.mdb";
    // The writer gets a path and does not go through Seed, so the folder is made here.
    fs::create_directories(database.parent_path());
    if (!jet4::WriteDescription(kDatabase, database.string(), error)) {
        std::fprintf(stderr, "t7fuzzseeds: %s\n", error.c_str());
        return 1;
    }
    fs::create_directories(g_root / "mdb_child");
    // Both database targets take the whole input as the file, so one database seeds both. Without
    // overwrite_existing a second run would throw here.
    fs::copy_file(database, g_root / "mdb_child" / "suite.mdb", fs::copy_options::overwrite_existing);

    EngineResult result;
    result.columns = { "ID", "V1", "V2" };
    // The values of row 8001 in T7SYS above, whose V2 is NULL. One cell per column.
    result.rows.push_back({ { false, "8001" }, { false, "T7HELP.IDX" }, { true, "" } });
    EngineError failure;
    failure.dwCode = 0x80040E37;
    failure.source = "Microsoft JET Database Engine";
    failure.description = "The Microsoft Jet database engine cannot find the input table or query 'X'.";
    Seed("engine_answer", "rows", engineipc::EncodeSelectAnswer(true, result, {}));
    Seed("engine_answer", "failure", engineipc::EncodeSelectAnswer(false, {}, failure));
    Seed("engine_answer", "open", engineipc::EncodeOpenAnswer(0, {}));
    SelectStatement statement;
    statement.strTable = "T7SYS";
    statement.whereColumn = "ID";
    statement.nWhereValue = 90001;
    Seed("engine_answer", "select", engineipc::EncodeSelect(statement));
    Seed("engine_answer", "open-request", engineipc::EncodeOpen("/var/lib/trovent/TRVT_T7MGR.mdb"));

    // Answers of a server: up to three connections' worth, then the resume flag (read from
    // the end).
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello world";
    // Nothing is left for the third answer, so it is empty. The flag is built by count because a
    // literal holding only a zero byte would append nothing.
    auto answers = [](const std::string& first, const std::string& second, bool bResume) {
        return Field(first) + Field(second) + std::string(1, bResume ? '\x01' : '\x00');
    };
    Seed("http", "ok", answers(ok, "", false));
    // Bytes 5 to 15 are 11, matching Content-Length, and begin at 5, where the target resumes when
    // the flag is set.
    Seed("http", "partial",
        answers("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 5-15/16\r\n"
                "Content-Length: 11\r\n\r\nhello world",
            "", true));
    Seed("http", "chunked",
        answers("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", "", false));
    // The server picks answers by connection and ignores the path, so the second request gets the
    // good file.
    Seed("http", "redirect",
        answers("HTTP/1.1 302 Found\r\nLocation: /other.chm\r\nContent-Length: 0\r\n\r\n", ok, false));
    Seed("http", "login",
        answers("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"T7 help\"\r\n"
                "Content-Length: 0\r\n\r\n",
            ok, false));
    Seed("http", "not-found", answers("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found", "", false));
    // Promises 100 bytes and sends 5 before the connection closes.
    Seed("http", "cut-short", answers("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhello", "", true));
    Seed("http", "until-close", answers("HTTP/1.0 200 OK\r\n\r\nthe body ends with the connection", "", false));

    const char* urls[] = { "http://server.example/help/T7I10T10.chm", "https://user:pw@[::1]:8443/a b?x=1#part",
        "ftp://host:21/pub/file", "HTTP://Host.Name:65535", "http://h/\xC3\xA9\x01\"<>" };
    // Restarts the numbering, so these begin at url0.
    n = 0;
    for (const char* url : urls)
        Seed("url", "url" + std::to_string(n++), url);

    // An empty second argument means no shared fixtures.
    MakeHelpSeeds(g_root.string(), argc == 3 ? argv[2] : "");
    return 0;
}
