#pragma once

// Real help files for the command-line tests, compiled with chmcmd once per run:
//   GS_eng.chm        English: /pumps.htm "Pump curves", /valves.htm "Valves"
//   Piping.chm        German, in cp1252: /index.htm "Rohrleitungen"
//   random.chm        noise after the signature
//   Books.chm         nested books and a nested index (see BooksRecipe), linking to GS_eng.chm
//   Russian.chm       Russian, contents and index in cp1251 without a charset
//   NoToc.chm         names a contents file it lacks
// chmcmd adds a file of its own to each, /_#_README_#_.
//   Escaping.chm      objects named to leave a folder: /../x.htm, /a/../../y.htm, /..\w.htm,
//                     /./. and /link/z.htm, beside /good.htm
// "flow" occurs in all three topics of the first two, "check valves" only in /valves.htm,
// "Entwässerung" only in Piping.chm.

#include "CliInstallation.h"
#include "support/ChmFixture.h"
#include "support/TempDir.h"

#include <filesystem>
#include <string>

inline std::string SitemapItemText(const std::string& name, const std::string& locals = {})
{
    return "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"" + name + "\">" + locals + "</object>\r\n";
}

inline std::string SitemapLocal(const std::string& local, const std::string& title = {})
{
    return (title.empty() ? std::string() : "<param name=\"Name\" value=\"" + title + "\">")
        + "<param name=\"Local\" value=\"" + local + "\">";
}

// Books in books, a book without a page, a topic in another help file, a link to the web and
// a name with a bidirectional override; keywords with several topics, a nested one and one
// that refers to another.
inline ChmRecipe BooksRecipe()
{
    ChmRecipe books;
    books.strTitle = "Books";
    books.strDefaultTopic = "index.htm";
    const char* page = "<html><head><title>Page</title></head><body><p>Text.</p></body></html>";
    books.pages = { { "index.htm", page }, { "pumps/centrifugal.htm", page }, { "pumps/curves.htm", page },
        { "valves/gate.htm", page } };
    books.strContents = "<html><body><ul>\r\n" + SitemapItemText("Introduction", SitemapLocal("index.htm"))
        + SitemapItemText("Pumps") + "<ul>\r\n"
        + SitemapItemText("Centrifugal pumps", SitemapLocal("pumps/centrifugal.htm")) + "<ul>\r\n"
        + SitemapItemText("Pump curves &amp; heads", SitemapLocal("pumps\\curves.htm#head")) + "</ul>\r\n"
        + SitemapItemText("Getting started", SitemapLocal("ms-its:GS_ENG.chm::/pumps.htm")) + "</ul>\r\n"
        + SitemapItemText("Valves&#x202E;evil", SitemapLocal("/valves/gate.htm"))
        + SitemapItemText("Web site", SitemapLocal("http://example.com/")) + "</ul></body></html>\r\n";
    books.strIndex = "<html><body><ul>\r\n"
        + SitemapItemText("flow",
            SitemapLocal("pumps/curves.htm", "Pump curves") + SitemapLocal("valves/gate.htm", "Gate valves")
                + SitemapLocal("mailto:a@b.c", "Mail"))
        + "<ul>\r\n" + SitemapItemText("flow rate", SitemapLocal("pumps/curves.htm#rate")) + "</ul>\r\n"
        + "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"gate\">"
          "<param name=\"See Also\" value=\"valves\"></object>\r\n"
        + SitemapItemText("valves", SitemapLocal("valves/gate.htm")) + "</ul></body></html>\r\n";
    return books;
}

// The help files of contents, keywords and extract.
inline bool BuildReadingFixtures(const TempDir& dir)
{
    ChmRecipe russian;
    russian.dwLcid = 0x0419;
    const auto cp1251 = [](const char* utf8) { return EncodeInCodePage(utf8, "CP1251"); };
    russian.strTitle = cp1251("Насосы");
    russian.pages = { { "nasos.htm", "<html><body><p>" + cp1251("Насос") + "</p></body></html>" } };
    russian.strContents = "<html><body><ul>\r\n" + SitemapItemText(cp1251("Насосы")) + "<ul>\r\n"
        + SitemapItemText(cp1251("Характеристика насоса"), SitemapLocal("nasos.htm")) + "</ul></ul></body></html>\r\n";
    russian.strIndex = SitemapOf({ { cp1251("напор"), "nasos.htm" } });

    ChmRecipe escaping;
    const char* page = "<html><body><p>Text.</p></body></html>";
    escaping.pages = { { "good.htm", "good" }, { "aa/x.htm", page }, { "bbbbbbb/y.htm", page }, { "dd/w.htm", page },
        { "e/f", page }, { "link/z.htm", page } };

    ChmRecipe noToc = BooksRecipe();
    noToc.strIndex.clear();
    const std::string escapingPath = BuildChm(dir, escaping, "Escaping.chm");
    const std::string noTocPath = BuildChm(dir, noToc, "NoToc.chm");
    return !BuildChm(dir, BooksRecipe(), "Books.chm").empty() && !BuildChm(dir, russian, "Russian.chm").empty()
        && !escapingPath.empty() && RewriteChmObjectName(escapingPath, "/aa/x.htm", "/../x.htm")
        && RewriteChmObjectName(escapingPath, "/bbbbbbb/y.htm", "/a/../../y.htm")
        && RewriteChmObjectName(escapingPath, "/dd/w.htm", "/..\\w.htm")
        && RewriteChmObjectName(escapingPath, "/e/f", "/./.") && !noTocPath.empty()
        && RewriteChmObjectName(noTocPath, "/toc.hhc", "/toc.xxx");
}

inline const TempDir& CliHelpFileFolder()
{
    static const TempDir dir;
    static const bool built = [] {
        ChmRecipe english;
        english.strTitle = "Getting Started";
        english.strDefaultTopic = "pumps.htm";
        english.pages = {
            { "pumps.htm",
                "<html><head><title>Pump curves</title></head><body><p>A centrifugal pump curve shows the head "
                "against the flow.</p></body></html>" },
            { "valves.htm",
                "<html><head><title>Valves</title></head><body><p>Gate valves and check valves stop the flow."
                "</p></body></html>" },
        };
        ChmRecipe german;
        german.dwLcid = 0x0407;
        german.strTitle = "Rohrleitungen";
        german.pages = { { "index.htm",
            "<html><head><title>Rohrleitungen</title></head><body><p>Die Entw\xE4sserung der Rohrleitung "
            "regelt den flow im Rohr.</p></body></html>" } };
        const std::string good = BuildChm(dir, english, "GS_eng.chm");
        const bool ok = !good.empty() && !BuildChm(dir, german, "Piping.chm").empty();
        return ok && !MakeDamagedChm(dir, good, ChmDamage::SignatureThenRandom, "random.chm").empty()
            && BuildReadingFixtures(dir);
    }();
    EXPECT_TRUE(built) << "the help files of the command-line tests could not be made";
    return dir;
}

// Copies the help file fixture into the installed folder as name (default: its own name).
inline std::string InstallHelpFile(
    const CliInstallation& installation, const std::string& fixture, const std::string& name = {})
{
    const std::string target = installation.Installed() + "/" + (name.empty() ? fixture : name);
    std::filesystem::copy_file(
        CliHelpFileFolder().Path(fixture), target, std::filesystem::copy_options::overwrite_existing);
    return target;
}
