#pragma once

// The index's FTS5 tokenizer. unicode61 (whose arguments it passes on) finds the words
// and lowers their case; every word is then folded (TextFold: accents and marks in every
// script). Chinese, Japanese and Korean text, which unicode61 keeps as one token per run,
// is one token per character instead, as written, with the offsets of each character in
// the original, so that snippets mark the original and a query's run of characters (a
// phrase of single characters to FTS5) finds any run in a page.
//
// Word forms: a text that starts with a language mark ("\x01de\x01" before the page text)
// is in that language, and each of its words whose Snowball stem differs from the word
// also gets the stem, as a token at the same place that no word can spell ("\x01de" and
// the stem), and is told to the word-form sink. A query text that starts with a mark of
// several languages ("\x01deenfr\x01") asks for the word forms of each word in each of
// them: the word, its stems as words, and the stem tokens; a query mark that ends in
// kFormsOnlyEnd asks for the forms without the word itself (a word's exact phrase finds it).
// Snippets and prefixes see the words alone.

#include <string>
#include <string_view>

struct sqlite3;

inline constexpr const char* kIndexTokenizerName = "t7words";
inline constexpr char kLanguageMark = '\x01';
inline constexpr char kFormsOnlyEnd = '\x04';

// Told of each word of a document whose stem differs from it, as it is tokenized.
class IWordFormSink
{
public:
    virtual ~IWordFormSink() = default;
    virtual void AddWordForm(std::string_view language, std::string_view stem, std::string_view word) = 0;
};

// Registers the tokenizer on one connection; pSink (may be null) outlives the connection.
// False (with a message) when the library has no FTS5.
bool RegisterIndexTokenizer(sqlite3* pDb, std::string& strError, IWordFormSink* pSink = nullptr);

// The mark that puts a text in languages (two-letter codes, see StemLanguageForLcid); ""
// for none. bFormsOnly: a query's mark that leaves the words themselves out.
std::string LanguageMark(std::string_view languages, bool bFormsOnly = false);
// The text after its language mark, if any.
std::string_view SkipLanguageMark(std::string_view text);

// True for a code point that is split into its own token (Han, Hiragana, Katakana,
// Hangul, Bopomofo, and their extensions and half-width forms).
bool IsCjkCodePoint(char32_t c);
