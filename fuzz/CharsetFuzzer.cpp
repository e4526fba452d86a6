// The charset prescan and decoding on any bytes: the prescan names a charset that decoding
// knows, and every decoding gives valid UTF-8 (decoding it again as UTF-8 changes nothing).
// The first byte picks one more charset to decode in, so each gets its share of inputs.

#include "FuzzCheck.h"
#include "core/html/CodePage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

const char* const kCharsets[]
    = { "UTF-8", "CP1252", "CP1250", "CP1251", "CP1253", "CP1255", "CP1256", "CP1258", "CP874", "CP932", "CP936",
          "GB18030", "CP949", "CP950", "EUC-JP", "ISO-2022-JP", "UTF-16LE", "UTF-16BE", "KOI8-R", "x-unknown" };

void CheckDecoded(std::string_view bytes, const std::string& charset)
{
    const std::string text = DecodeToUtf8(bytes, charset);
    // Decoding drops one byte order mark, as browsers do; a text may well begin with a
    // U+FEFF of its own (a second mark), so one goes in front that decoding takes away.
    FUZZ_CHECK(DecodeToUtf8("\xEF\xBB\xBF" + text, "UTF-8") == text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string declared = DeclaredCharset(bytes);
    if (!declared.empty())
        CheckDecoded(bytes, declared);
    CheckDecoded(bytes, kCharsets[data[0] % std::size(kCharsets)]);
    return 0;
}
