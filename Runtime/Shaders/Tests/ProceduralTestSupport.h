#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/Tests/VisitRecordingFunctor.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

// Where each stored field starts, by dotted path (array elements are not listed), found by
// walking a stored tree over its bytes. With swap set the walk also turns the bytes into the
// big-endian file of the same object: every value of more than one byte reversed.
class StoredLayout
{
public:
    StoredLayout(const TypeTree& tree, std::vector<uint8_t> bytes, bool swap = false) : bytes(std::move(bytes)), m_Swap(swap)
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
};

// The stored tree of an object, rooted at "Base" of its class name.
template<class T>
TypeTree ProceduralTestTree(T& object)
{
    TypeTree tree;
    GenerateTypeTreeForObject(object, tree, 0);
    return tree;
}

// Reads object through the checked reader from bytes laid out by tree.
template<class T>
void CheckedReadProcedural(const TypeTree& tree, const std::vector<uint8_t>& bytes, uint32_t flags, T& object)
{
    std::vector<uint8_t> block(bytes);
    block.resize(bytes.size() + 16, 0);
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks cacher(blocks, bytes.size(), block.size());
    CheckedReader reader(tree.Root(), 0, bytes.size(), flags, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
    reader.BeginTransfer("Base", tree.Root().GetTypeName(), nullptr, true);
    object.TransferChecked(reader);
    reader.EndTransfer();
}

// The node's children are exactly these names and type names, in order.
inline void ExpectChildren(const TypeTreeIterator& node, const std::vector<std::pair<const char*, const char*>>& fields)
{
    ASSERT_FALSE(node.IsNull());
    TypeTreeIterator child = node.FirstChild();
    for (const auto& field : fields)
    {
        ASSERT_FALSE(child.IsNull()) << field.first;
        EXPECT_STREQ(field.first, child.GetName());
        EXPECT_STREQ(field.second, child.GetTypeName()) << field.first;
        child = child.NextSibling();
    }
    EXPECT_TRUE(child.IsNull());
}
