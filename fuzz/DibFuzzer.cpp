// CDib::Read on any file, then everything the bitmap static does with what it read: the
// palette, the colour masks, the file image handed to the decoder, writing it back, and
// the fit of the picture into areas. The file header's reserved bytes (6 to 9), which
// the reader ignores, give one more area.

#include "FuzzCheck.h"
#include "core/controls/CDib.h"
#include "core/controls/DibLayout.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

void CheckFit(std::uint32_t width, std::uint32_t height, const DibRect& inner)
{
    const DibRect fit = FitDibToArea(width, height, inner);
    FUZZ_CHECK(fit.Width() >= 0 && fit.Height() >= 0);
    if (inner.Width() <= 0 || inner.Height() <= 0 || width == 0 || height == 0) {
        FUZZ_CHECK(fit.Width() == 0 && fit.Height() == 0);
        return;
    }
    // Inside the area; the float comparison of the two scales may cost a pixel.
    FUZZ_CHECK(fit.left >= inner.left - 1 && fit.top >= inner.top - 1);
    FUZZ_CHECK(fit.right <= inner.right + 1 && fit.bottom <= inner.bottom + 1);
    if (width < static_cast<std::uint32_t>(inner.Width()) && height < static_cast<std::uint32_t>(inner.Height()))
        FUZZ_CHECK(
            static_cast<std::uint32_t>(fit.Width()) == width && static_cast<std::uint32_t>(fit.Height()) == height);
    else
        FUZZ_CHECK(fit.Width() == inner.Width() || fit.Height() == inner.Height());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream file(bytes);
    CDib dib;
    const std::uint32_t length = dib.Read(file);
    if (length == 0) {
        FUZZ_CHECK(!dib.IsLoaded() && !dib.GetLastError().empty());
        FUZZ_CHECK(dib.FileImage().empty());
        return 0;
    }
    FUZZ_CHECK(dib.IsLoaded() && length == size);
    FUZZ_CHECK(dib.GetWidth() > 0 && dib.GetHeight() != 0);
    dib.MakePalette();
    if (const LogicalPalette* palette = dib.GetPalette())
        FUZZ_CHECK(palette->palPalEntry.size() == dib.ColorCount());
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    dib.GetColorMasks(red, green, blue);

    const std::vector<std::uint8_t> image = dib.FileImage();
    FUZZ_CHECK(image.size() == 14 + dib.GetInfoSize() + dib.GetBitsSize());
    // The image handed on reads again as the same picture.
    std::istringstream again(std::string(image.begin(), image.end()));
    CDib copy;
    FUZZ_CHECK(copy.Read(again) == image.size());
    FUZZ_CHECK(copy.GetWidth() == dib.GetWidth() && copy.GetHeight() == dib.GetHeight());
    FUZZ_CHECK(copy.GetBitCount() == dib.GetBitCount());

    std::stringstream written;
    if (dib.Write(written) != 0) {
        written.seekg(0);
        CDib reread;
        FUZZ_CHECK(reread.Read(written) != 0);
        FUZZ_CHECK(reread.GetWidth() == dib.GetWidth() && reread.GetHeight() == dib.GetHeight());
    }

    const auto width = static_cast<std::uint32_t>(dib.GetWidth());
    const auto height = static_cast<std::uint32_t>(dib.GetHeight());
    const int areaWidth = data[6] | (data[7] << 8);
    const int areaHeight = data[8] | (data[9] << 8);
    for (const DibRect& inner : { DibRect { 0, 0, 272, 60 }, DibRect { 10, 20, 11, 21 }, DibRect { 5, 5, 5, 300 },
             DibRect { -100, -50, 100, 50 }, DibRect { 3, 4, 3 + areaWidth, 4 + areaHeight } }) {
        CheckFit(width, height, inner);
        CheckFit(height, width, inner);
    }
    return 0;
}
