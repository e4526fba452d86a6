#pragma once

// Text of help files in the code page they were written in: the help file's language
// (LCID) names the code page of its contents and index files and of pages that declare
// none; a page's own declaration wins.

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
// A page or contents file as UTF-8: in the charset it declares, else in strCodePage (the
// help file's, from CodePageForLcid).
std::string DecodeHelpText(std::string_view bytes, const std::string& strCodePage);
// A charset label as pages and servers write it ("iso-8859-1", "Shift_JIS", "gb2312") as
// the iconv name of what browsers decode it as ("CP1252", "CP932", "CP936"); empty when
// the label is unknown.
std::string CharsetForLabel(std::string_view label);
