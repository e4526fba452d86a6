// The page highlighter in a real page: the terms as the index gives them (folded) are found
// as the index finds them, whole words or prefixes, phrases across elements, any run of
// Chinese or Japanese characters, the word forms the index found, never inside scripts.

#include "ui/helpview/PageHighlight.h"

#include "ui/helpview/WebViewWait.h"

#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

namespace {

// Builds a term with its first member empty and no word forms. Whether it is a phrase follows from
// the number of words: { "pump" } gives false, { "check", "valve" } gives true. The prefix flag is
// passed on as given, as in Words({ "flo" }, true).
MatchedTerm Words(std::vector<std::string> words, bool bPrefix = false)
{
    // Taken before the vector is moved into the result; a size read afterwards could no longer
    // tell a phrase.
    const bool bPhrase = words.size() > 1;
    return { {}, std::move(words), bPhrase, bPrefix };
}

// Adds word forms to a finished term. The outer list runs parallel to the term's words: for check
// and valve, { { "checking" }, { "valves" } } gives checking to the first and valves to the
// second.
MatchedTerm WithForms(MatchedTerm term, std::vector<std::vector<std::string>> forms)
{
    term.forms = std::move(forms);
    return term;
}

// The texts of the marks the highlighter made in the body, in the page's order, and the
// count it answered.
QStringList Highlight(const QString& body, const std::vector<MatchedTerm>& terms, int& nAnswered)
{
    QWebEngineProfile profile; // off the record: nothing on disk
    // Declared after the profile so that it is destroyed first: a profile must outlive the pages
    // that use it.
    QWebEnginePage page(&profile);
    // The spy is connected before the page gets its HTML, so the end of the load cannot be missed.
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    page.setHtml(
        QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>") + body + QStringLiteral("</body></html>"));
    // On a timeout the answered count keeps the caller's value, and the text returned equals no
    // expected list, so even the case that expects no marks fails.
    if (!loaded.wait(kLoadTimeoutMs))
        return { QStringLiteral("(not loaded)") };
    // The highlighter runs in a script world of its own. Worlds share the document but not their
    // variables, so the query below, run in the main world, still sees the marks.
    nAnswered = RunScript(&page, HighlightScript(terms), QWebEngineScript::ApplicationWorld).toInt();
    // The selector returns elements in document order. A phrase split by a tag has one entry per
    // mark: "check" and "valve", not "check valve".
    return RunScript(&page,
        QStringLiteral("Array.from(document.querySelectorAll('mark.t7help-hit')).map(function (m) {"
                       " return m.textContent; })"))
        .toStringList();
}

} // namespace

// Every case loads its body into a new page, so no marks are left over from the case before.
TEST(PageHighlight, MarksWhatTheIndexMatched)
{
    const struct
    {
        const char* name;
        QString body;
        // Written in folded form, as opposed to the page's spelling: gaste for Gäste, strasse for
        // Straße. The order of words counts: 天 then 気 marks 天気 but not the 気天 at the end of the
        // same text.
        std::vector<MatchedTerm> terms;
        // Spelled as on the page, one entry per mark and not per term: pump and "pump curve"
        // overlap, so the two terms leave the single mark "pump curve" and a count of 1.
        QStringList marks;
    } cases[] = {
        { "whole words, any case", QStringLiteral("<p>A Pump and pumps, sump pump.</p>"), { Words({ "pump" }) },
            { QStringLiteral("Pump"), QStringLiteral("pump") } },
        { "a prefix begins a word", QStringLiteral("<p>The flow, Flowing and overflow.</p>"),
            { Words({ "flo" }, true) }, { QStringLiteral("flow"), QStringLiteral("Flowing") } },
        { "a phrase in one text", QStringLiteral("<p>Close the check valve, then check the gate.</p>"),
            { Words({ "check", "valve" }) }, { QStringLiteral("check valve") } },
        { "a phrase across elements", QStringLiteral("<p>Close the check <b>valve</b> and the check gate.</p>"),
            { Words({ "check", "valve" }) }, { QStringLiteral("check"), QStringLiteral("valve") } },
        { "accents and case fold", QStringLiteral("<p>Ein Café, ein CAFE, eine Cafeteria; G\u00E4ste.</p>"),
            { Words({ "cafe" }), Words({ "gaste" }) },
            { QStringLiteral("Café"), QStringLiteral("CAFE"), QStringLiteral("G\u00E4ste") } },
        { "other scripts", QStringLiteral("<p>СПРАВКИ и справка</p>"), { Words({ "справки" }) },
            { QStringLiteral("СПРАВКИ") } },
        { "CJK runs", QStringLiteral("<p>東京都の天気予報です。気天</p>"), { Words({ "天", "気" }) },
            { QStringLiteral("天気") } },
        { "overlapping terms make one mark", QStringLiteral("<p>A pump curve.</p>"),
            { Words({ "pump" }), Words({ "pump", "curve" }) }, { QStringLiteral("pump curve") } },
        { "scripts and styles are no text",
            QStringLiteral("<style>.pump{}</style><script>var pump = 1;</script><p>pump</p>"), { Words({ "pump" }) },
            { QStringLiteral("pump") } },
        { "accents fold in every script",
            QStringLiteral("<p>\u039B\u0386\u039C\u03A0\u0391, \u03BB\u03AC\u03BC\u03C0\u03B1</p>"),
            { Words({ "\u03BB\u03B1\u03BC\u03C0\u03B1" }) },
            { QStringLiteral("\u039B\u0386\u039C\u03A0\u0391"), QStringLiteral("\u03BB\u03AC\u03BC\u03C0\u03B1") } },
        { "letters written as two",
            QStringLiteral("<p>Stra\u00DFe, STRASSE, c\u0153ur, \u03BB\u03CC\u03B3\u03BF\u03C2</p>"),
            { Words({ "strasse" }), Words({ "coeur" }), Words({ "\u03BB\u03BF\u03B3\u03BF\u03C3" }) },
            { QStringLiteral("Stra\u00DFe"), QStringLiteral("STRASSE"), QStringLiteral("c\u0153ur"),
                QStringLiteral("\u03BB\u03CC\u03B3\u03BF\u03C2") } },
        { "letters that do not decompose stay apart", QStringLiteral("<p>\u0131s\u0131k is\u0131k</p>"),
            { Words({ "\u0131s\u0131k" }) }, { QStringLiteral("\u0131s\u0131k") } },
        { "kana keep their voicing marks", QStringLiteral("<p>\u304B\u304C</p>"), { Words({ "\u304C" }) },
            { QStringLiteral("\u304C") } },
        { "word forms the index found", QStringLiteral("<p>One valve, two valves, no valving; check valves.</p>"),
            { WithForms(Words({ "valves" }), { { "valv", "valve", "valving" } }) },
            { QStringLiteral("valve"), QStringLiteral("valves"), QStringLiteral("valving"),
                QStringLiteral("valves") } },
        { "word forms in a phrase", QStringLiteral("<p>Checking valves, check the valve.</p>"),
            { WithForms(Words({ "check", "valve" }), { { "checking" }, { "valves" } }) },
            { QStringLiteral("Checking valves") } },
        { "no terms", QStringLiteral("<p>pump</p>"), {}, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No list has this size, so a count that was never written fails the comparison below.
        int nAnswered = -1;
        const QStringList marks = Highlight(c.body, c.terms, nAnswered);
        EXPECT_EQ(marks, c.marks) << marks.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(nAnswered, c.marks.size());
    }
}
