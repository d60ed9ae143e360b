#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "Runtime/Serialization/TypeTree.h"

// One node of a type tree as a test expects it, the rows in tree order.
struct ExpectedTreeNode
{
    int level;
    const char* type;
    const char* name;
    int32_t byteSize;
    uint32_t metaFlags;
    int isArray;
};

// Expects the tree's nodes to be the rows, node for node. A count mismatch is a fatal failure:
// callers that go on to look nodes up wrap the call in ASSERT_NO_FATAL_FAILURE.
template<size_t Count>
void ExpectTreeNodes(const TypeTree& tree, const ExpectedTreeNode (&expected)[Count])
{
    ASSERT_EQ(tree.GetNodes().size(), Count);
    for (size_t i = 0; i < Count; ++i)
    {
        TypeTreeIterator it(&tree, i);
        const TypeTreeNode& node = *it.GetNode();
        EXPECT_EQ(node.m_Level, expected[i].level) << "node " << i;
        EXPECT_STREQ(it.GetTypeName(), expected[i].type) << "node " << i;
        EXPECT_STREQ(it.GetName(), expected[i].name) << "node " << i;
        EXPECT_EQ(node.m_ByteSize, expected[i].byteSize) << "node " << i;
        EXPECT_EQ(node.m_MetaFlag, expected[i].metaFlags) << "node " << i;
        EXPECT_EQ(node.m_IsArray, expected[i].isArray) << "node " << i;
    }
}
