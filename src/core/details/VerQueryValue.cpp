#include "core/details/VerQueryValue.h"

#include "core/details/VersionInfoLayout.h"
#include "core/text/LittleEndian.h"
#include "core/text/Utf8.h"

#include <algorithm>

namespace {

constexpr std::size_t kNodeHeaderSize = 6; // length, value length, type
constexpr std::uint16_t kTextType = 1;

constexpr std::size_t Align4(std::size_t offset)
{
    return (offset + 3) & ~std::size_t(3);
}

// One node of the block; offsets are relative to the block's start.
struct Node
{
    std::size_t nBegin = 0;
    std::size_t nEnd = 0;
    std::size_t nKey = 0; // first key unit
    std::size_t nKeyUnits = 0; // without the terminator
    std::uint16_t wValueLength = 0;
    bool bText = false;
    std::size_t nValue = 0; // first value byte
    std::size_t nChildren = 0; // first child; nEnd when there are none
};

// The node at offset, which must lie wholly before limit and have a terminated key.
bool ParseNode(const std::uint8_t* pBlock, std::size_t offset, std::size_t limit, Node& node)
{
    if (offset > limit || limit - offset < kNodeHeaderSize)
        return false;
    const std::uint16_t wLength = le::Read16(pBlock + offset);
    if (wLength < kNodeHeaderSize || wLength > limit - offset)
        return false;
    node.nBegin = offset;
    node.nEnd = offset + wLength;
    node.wValueLength = le::Read16(pBlock + offset + 2);
    node.bText = le::Read16(pBlock + offset + 4) == kTextType;
    node.nKey = offset + kNodeHeaderSize;
    std::size_t pos = node.nKey;
    for (;;) {
        if (node.nEnd - pos < 2)
            return false;
        if (le::Read16(pBlock + pos) == 0)
            break;
        pos += 2;
    }
    node.nKeyUnits = (pos - node.nKey) / 2;
    node.nValue = std::min(Align4(pos + 2), node.nEnd);
    // Text lengths count UTF-16 units, binary ones bytes.
    const std::size_t valueBytes = node.bText ? std::size_t(node.wValueLength) * 2 : node.wValueLength;
    node.nChildren = std::min(Align4(node.nValue + valueBytes), node.nEnd);
    return true;
}

bool KeyEquals(const std::uint8_t* pBlock, const Node& node, std::string_view name)
{
    if (node.nKeyUnits != name.size())
        return false;
    auto lower = [](unsigned c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned unit = le::Read16(pBlock + node.nKey + 2 * i);
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // Keys are ASCII in every block the published tools write; anything else must match exactly.
        if (unit >= 0x80 || c >= 0x80) {
            if (unit != c)
                return false;
        } else if (lower(unit) != lower(c)) {
            return false;
        }
    }
    return true;
}

bool FindChild(const std::uint8_t* pBlock, const Node& parent, std::string_view name, Node& child)
{
    std::size_t pos = parent.nChildren;
    while (pos < parent.nEnd) {
        if (parent.nEnd - pos < kNodeHeaderSize)
            return false;
        const std::uint16_t wLength = le::Read16(pBlock + pos);
        // A zero or oversized length ends the list: nothing after it can be trusted.
        if (wLength < kNodeHeaderSize || wLength > parent.nEnd - pos)
            return false;
        if (ParseNode(pBlock, pos, parent.nEnd, child) && KeyEquals(pBlock, child, name))
            return true;
        pos = Align4(pos + wLength);
    }
    return false;
}

} // namespace

std::string Utf16LeToUtf8(const std::uint8_t* pText, std::size_t nUnits)
{
    return utf::Utf16ToUtf8(nUnits, [pText](std::size_t i) { return le::Read16(pText + 2 * i); });
}

std::uint32_t GetVersionBlockLength(const std::uint8_t* pBytes, std::size_t nSize)
{
    Node root;
    if (!pBytes || !ParseNode(pBytes, 0, nSize, root) || !KeyEquals(pBytes, root, kVersionInfoKey))
        return 0;
    return static_cast<std::uint32_t>(root.nEnd);
}

bool VerQueryValue(const std::uint8_t* pBlock, std::size_t nBlockSize, std::string_view subBlock, VerValue& value)
{
    value = VerValue();
    Node node;
    if (!pBlock || !ParseNode(pBlock, 0, nBlockSize, node))
        return false;

    // Empty components (a leading, trailing or doubled backslash) are passed over.
    std::size_t pos = 0;
    while (pos < subBlock.size()) {
        const std::size_t slash = subBlock.find('\\', pos);
        const std::size_t end = slash == std::string_view::npos ? subBlock.size() : slash;
        if (end > pos) {
            Node child;
            if (!FindChild(pBlock, node, subBlock.substr(pos, end - pos), child))
                return false;
            node = child;
        }
        pos = end + 1;
    }

    value.bText = node.bText;
    value.pData = pBlock + node.nValue;
    if (node.bText) {
        // Some tools count bytes instead of units, so the text runs to its terminator or the
        // end of the node, whichever comes first; a zero length means no text.
        std::size_t units = 0;
        if (node.wValueLength != 0) {
            const std::size_t limit = (node.nEnd - node.nValue) / 2;
            while (units < limit && le::Read16(value.pData + 2 * units) != 0)
                ++units;
        }
        value.nSize = static_cast<std::uint32_t>(units * 2);
        value.strText = Utf16LeToUtf8(value.pData, units);
        return true;
    }
    if (node.wValueLength > node.nEnd - node.nValue)
        return false;
    value.nSize = node.wValueLength;
    return true;
}
