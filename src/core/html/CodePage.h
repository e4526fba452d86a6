#pragma once

// Text of help files in the charset they were written in: a page's own declaration wins;
// a page or contents file that declares none is UTF-8 when its bytes say so (as browsers
// decide), else in the code page that the help file's language (LCID) names.

#include <cstdint>
#include <string>
#include <string_view>

// The iconv name of the Windows code page of a language: 0x0407 -> "CP1252", 0x0419 ->
// "CP1251", 0x0411 -> "CP932". Unknown or 0: "CP1252".
std::string CodePageForLcid(std::uint32_t dwLcid);
// The charset a page declares in its first bytes (<meta charset>, <meta http-equiv
// content-type>, a BOM, an XML declaration), as an iconv name; empty when none.
std::string DeclaredCharset(std::string_view html);
// The bytes as UTF-8. Bytes that are not text in that charset become U+FFFD; an unknown
// charset is taken as CP1252. Never fails.
std::string DecodeToUtf8(std::string_view bytes, const std::string& strCharset);
// The charset of a text that declares none: "UTF-8" when its bytes are valid UTF-8 with at
// least one multi-byte sequence (text in a Windows code page almost never is), else
// strCodePage (the help file's, from CodePageForLcid).
std::string UndeclaredCharset(std::string_view bytes, const std::string& strCodePage);
// The charset a page or contents file is read in: the one it declares, else
// UndeclaredCharset.
std::string HelpTextCharset(std::string_view bytes, const std::string& strCodePage);
// A page or contents file as UTF-8, in HelpTextCharset.
std::string DecodeHelpText(std::string_view bytes, const std::string& strCodePage);
// A short text of the help file's records (its title) as UTF-8. Single-byte code pages
// follow UndeclaredCharset; in the double-byte ones (932, 936, 949, 950) a word or two
// is valid UTF-8 too often ("\xC4\xBF\xC2\xBC" is both) to tell, so they keep the code page.
std::string DecodeHelpName(std::string_view bytes, const std::string& strCodePage);
// UTF-8 text in a charset (an iconv name or a label), for comparing with bytes written
// in it; empty when the charset cannot write every character of the text.
std::string EncodeFromUtf8(std::string_view utf8, const std::string& strCharset);
// A charset label as pages and servers write it ("iso-8859-1", "Shift_JIS", "gb2312") as
// the iconv name of what browsers decode it as ("CP1252", "CP932", "CP936"); empty when
// the label is unknown.
std::string CharsetForLabel(std::string_view label);
