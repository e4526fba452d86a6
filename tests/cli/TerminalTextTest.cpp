#include "TerminalText.h"

#include <gtest/gtest.h>

TEST(TerminalTextTest, ReplacesWhatATerminalWouldObey)
{
    const struct
    {
        std::string text;
        const char* safe;
    } cases[] = {
        // C0, ESC sequences and DEL.
        { "a\x1b[2Jb", "a?[2Jb" },
        { "bell\x07 tab\t nl\n cr\r", "bell? tab? nl? cr?" },
        { std::string("nul\0end", 7), "nul?end" },
        { "del\x7f", "del?" },
        // C1 as UTF-8: one replacement for the two bytes. U+009B is a CSI of its own.
        { "\xC2\x9B"
          "2J",
            "?2J" },
        { "\xC2\x80 \xC2\x9F \xC2\x85", "? ? ?" },
        // C1 as a lone byte, which an 8-bit terminal obeys: a byte of a cut or overlong
        // sequence as well.
        { "\x9B"
          "2J",
            "?2J" },
        { "\x80\x9F", "??" },
        { "\xE2\x9B", "\xE2?" },
        { "\xC0\x9B", "\xC0?" },
        // The bidirectional overrides and isolates, which reorder the rest of the line.
        { "a\xE2\x80\xAA"
          "b\xE2\x80\xAB"
          "c\xE2\x80\xAC"
          "d\xE2\x80\xAD"
          "e\xE2\x80\xAE"
          "f",
            "a?b?c?d?e?f" },
        { "\xE2\x81\xA6"
          "x\xE2\x81\xA7"
          "y\xE2\x81\xA8"
          "z\xE2\x81\xA9",
            "?x?y?z?" },
        // Their neighbours and the marks stay: only what reorders or steers goes.
        { "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA\xE2\x80\x8E\xE2\x80\x8F",
            "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA\xE2\x80\x8E\xE2\x80\x8F" },
        // Text stays as it is: accents, CJK, the quotes of search, emoji, U+00A0.
        { "Entw\xC3\xA4sserung \xC3\xA9t\xC3\xA9", "Entw\xC3\xA4sserung \xC3\xA9t\xC3\xA9" },
        { "\xE9\x85\x8D\xE7\xAE\xA1 \xE3\x83\x9D\xE3\x83\xB3\xE3\x83\x97",
            "\xE9\x85\x8D\xE7\xAE\xA1 \xE3\x83\x9D\xE3\x83\xB3\xE3\x83\x97" },
        { "\xC2\xAB\xC2\xBB \xF0\x9F\x93\x96 \xC2\xA0", "\xC2\xAB\xC2\xBB \xF0\x9F\x93\x96 \xC2\xA0" },
        // Bytes that are no UTF-8 stay as today unless they are C1: a Latin-1 name, cut
        // sequences at the end, a surrogate.
        { "caf\xE9", "caf\xE9" },
        { "x\xE2\xA0", "x\xE2\xA0" },
        { "x\xE2\x82", "x\xE2?" },
        { "\xED\xA0\x80", "\xED\xA0?" },
        { "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(TerminalSafe(c.text), c.safe);
    }
}

TEST(TerminalTextTest, RunningTextTakesBlanks)
{
    EXPECT_EQ(TerminalSafe("line\nbreak\tand \xC2\x9B"
                           "2J\xE2\x80\xAE",
                  ' '),
        "line break and  2J ");
}

TEST(TerminalTextTest, DecodesOnlyValidSequences)
{
    const struct
    {
        std::string text;
        std::size_t length;
        std::uint32_t code;
    } cases[] = {
        { "A", 1, 'A' }, // ASCII
        { "\xC3\xA9", 2, 0xE9 }, // two bytes
        { "\xE2\x80\xAE", 3, 0x202E }, // three
        { "\xF0\x9F\x93\x96", 4, 0x1F4D6 }, // four
        { "\xF4\x8F\xBF\xBF", 4, 0x10FFFF }, // the last code point
        { "\x80", 0, 0 }, // a lone continuation
        { "\xC1\xBF", 0, 0 }, // overlong
        { "\xE0\x9F\xBF", 0, 0 }, // overlong
        { "\xF0\x8F\xBF\xBF", 0, 0 }, // overlong
        { "\xED\xA0\x80", 0, 0 }, // surrogate
        { "\xF4\x90\x80\x80", 0, 0 }, // beyond U+10FFFF
        { "\xE2\x80", 0, 0 }, // cut
        { "\xE2\x41\x41", 0, 0 }, // no continuation
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        std::uint32_t code = 0;
        const std::size_t length = Utf8SequenceAt(c.text, 0, code);
        EXPECT_EQ(length, c.length);
        if (length != 0) {
            EXPECT_EQ(code, c.code);
        }
    }
}
