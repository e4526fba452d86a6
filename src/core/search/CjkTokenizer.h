#pragma once

// The index's FTS5 tokenizer: unicode61 (whose arguments it passes on) for everything but
// Chinese, Japanese and Korean text, which unicode61 keeps as one token per run of
// characters. Such tokens are split into one token per character, with the offsets of
// each character in the original text, so that snippets mark the original and a query's
// run of characters (a phrase of single characters to FTS5) finds any run in a page.

#include <string>
#include <string_view>

struct sqlite3;

inline constexpr const char* kCjkTokenizerName = "t7cjk";

// Registers the tokenizer on one connection. False (with a message) when the library
// has no FTS5.
bool RegisterCjkTokenizer(sqlite3* pDb, std::string& strError);

// True for a code point that is split into its own token (Han, Hiragana, Katakana,
// Hangul, Bopomofo, and their extensions and half-width forms).
bool IsCjkCodePoint(char32_t c);
