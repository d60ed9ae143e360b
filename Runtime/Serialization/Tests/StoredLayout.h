#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTree.h"

// Where each stored field starts, by dotted path ("m_SubMeshes.Array.size"; array elements are not
// listed), found by walking a stored tree over its bytes. With swap set the walk also turns the
// bytes into the big-endian file of the same object: every value of more than one byte reversed.
// An array the raw-array callback takes (it answers true) is passed over as count bytes, after the
// callback has swapped them as that array's format wants.
class StoredLayout
{
public:
    using RawArray = std::function<bool(const std::string& path, int32_t count, std::vector<uint8_t>& bytes, size_t position, bool swap)>;

    StoredLayout(const TypeTree& tree, std::vector<uint8_t> bytes, bool swap = false, RawArray rawArray = {})
        : bytes(std::move(bytes)),
          m_Swap(swap),
          m_RawArray(std::move(rawArray))
    {
        size_t position = 0;
        for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
            Walk(child, child.GetName(), position, true);
        end = position;
    }

    int32_t Int(const std::string& path) const
    {
        int32_t value;
        memcpy(&value, &bytes.at(offsets.at(path)), 4);
        return value;
    }

    std::vector<uint8_t> bytes;
    std::map<std::string, size_t> offsets;
    size_t end = 0;

private:
    void Walk(const TypeTreeIterator& node, const std::string& path, size_t& position, bool record)
    {
        if (record)
            offsets[path] = position;
        const TypeTreeNode& info = *node.GetNode();
        if (info.m_IsArray)
        {
            int32_t count;
            memcpy(&count, &bytes.at(position), 4);
            WalkLeaf(position, 4);
            const TypeTreeIterator element = node.FirstChild().NextSibling();
            if (m_RawArray && m_RawArray(path, count, bytes, position, m_Swap))
                position += size_t(count);
            else
                for (int32_t i = 0; i < count; ++i)
                    Walk(element, path + ".data", position, false);
        }
        else if (!node.FirstChild().IsNull())
        {
            for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
                Walk(child, path + "." + child.GetName(), position, record);
        }
        else
            WalkLeaf(position, size_t(info.m_ByteSize));
        if (info.m_MetaFlag & TransferMetaFlags::AlignAfter)
            position = (position + 3) & ~size_t(3);
    }

    void WalkLeaf(size_t& position, size_t size)
    {
        if (m_Swap && size > 1)
            std::reverse(bytes.begin() + long(position), bytes.begin() + long(position + size));
        position += size;
    }

    bool m_Swap;
    RawArray m_RawArray;
};
