// Page text from any page: no control characters (the index's hit marks among them), blanks
// single and never at either end, and valid UTF-8 out of valid UTF-8 in.

#include "FuzzCheck.h"
#include "core/html/CodePage.h"
#include "core/html/PageText.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void CheckText(const std::string& text, bool bValidUtf8)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        FUZZ_CHECK(c >= 0x20 && c != 0x7F);
        // No C1 control either (in bad UTF-8 the bytes are not characters at all).
        if (bValidUtf8 && c == 0xC2 && i + 1 < text.size())
            FUZZ_CHECK(static_cast<unsigned char>(text[i + 1]) >= 0xA0);
        if (c == ' ')
            FUZZ_CHECK(i > 0 && i + 1 < text.size() && text[i + 1] != ' ');
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const bool bValidUtf8 = DecodeToUtf8(bytes, "UTF-8") == bytes;
    const PageText page = ExtractPageText(bytes);
    CheckText(page.strTitle, bValidUtf8);
    CheckText(page.strText, bValidUtf8);
    // Blocks begin after a blank, in order, inside the text.
    std::size_t nPrevious = 0;
    for (const std::size_t nStart : page.blockStarts) {
        FUZZ_CHECK(nStart > nPrevious && nStart < page.strText.size() && page.strText[nStart - 1] == ' ');
        nPrevious = nStart;
    }
    if (bValidUtf8) {
        FUZZ_CHECK(DecodeToUtf8(page.strTitle, "UTF-8") == page.strTitle);
        FUZZ_CHECK(DecodeToUtf8(page.strText, "UTF-8") == page.strText);
    }
    return 0;
}
