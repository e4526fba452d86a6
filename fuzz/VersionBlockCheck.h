#pragma once

// What the version reader does with a block, for the fuzz targets of the block and of the
// files that carry one: every field of the window title and the status line, and the
// lookups of the block walk with the block's own translations.

#include "FuzzCheck.h"
#include "core/details/CVersionInfoReader.h"
#include "core/details/VerQueryValue.h"
#include "core/details/VersionField.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline void ExerciseVersionBlock(const std::uint8_t* pBlock, std::size_t nSize)
{
    CVersionInfoReader reader;
    if (reader.ReadVersionBlock(pBlock, nSize)) {
        FUZZ_CHECK(reader.GetFixedInfo() != nullptr);
        for (int selector = 0; selector <= 18; ++selector)
            FormatVersionField(reader, selector);
        reader.GetString("");
        reader.GetString("\\");
    }
    static const char* const kPaths[] = { "\\", "", "\\\\", "\\VarFileInfo", "\\VarFileInfo\\Translation",
        "\\StringFileInfo", "\\StringFileInfo\\040904b0\\CompanyName", "\\StringFileInfo\\\\", "VarFileInfo\\\\",
        "\\StringFileInfo\\040904B0\\ProductName\\", "\\StringFileInfo\\000004e4\\FileVersion" };
    VerValue value;
    for (const char* path : kPaths) {
        if (VerQueryValue(pBlock, nSize, path, value)) {
            FUZZ_CHECK(value.pData >= pBlock || value.nSize == 0);
            FUZZ_CHECK(value.nSize == 0 || value.pData + value.nSize <= pBlock + nSize);
        }
    }
    // The tables the block names itself.
    if (VerQueryValue(pBlock, nSize, "\\VarFileInfo\\Translation", value) && !value.bText) {
        for (std::uint32_t i = 0; i + 4 <= value.nSize && i < 64; i += 4) {
            char table[64];
            std::snprintf(table, sizeof table, "\\StringFileInfo\\%02x%02x%02x%02x\\OriginalFilename",
                value.pData[i + 1], value.pData[i], value.pData[i + 3], value.pData[i + 2]);
            VerValue text;
            VerQueryValue(pBlock, nSize, table, text);
        }
    }
    const std::uint32_t length = GetVersionBlockLength(pBlock, nSize);
    FUZZ_CHECK(length <= nSize);
}
