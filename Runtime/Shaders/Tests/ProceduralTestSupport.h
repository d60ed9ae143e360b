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
#include "Runtime/Serialization/Tests/StoredLayout.h"
#include "Runtime/Serialization/Tests/VisitRecordingFunctor.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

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
