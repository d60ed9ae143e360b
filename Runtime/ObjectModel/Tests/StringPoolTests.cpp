/*
 * Checks the table of common strings and the string type that borrows from it. One half pins where
 * known texts lie in kCommonStringBlob and what they hash to. The other follows ConstantString
 * through assigning, sharing and releasing, and reads the 32-bit header kept four bytes before a
 * heap copy's text: reference count in the low 16 bits, memory label above.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/ObjectModel/CommonStringPool.h"
#include "Runtime/ObjectModel/ConstantString.h"

namespace
{
TEST(CommonStringPool, OffsetsAreTheFileFormat)
{
    // Offsets count the terminators: "Array" at 49 takes six bytes, so "Base" starts at 55.
    struct Case
    {
        const char* text;
        ptrdiff_t offset;
    } cases[] = {{"AABB", 0}, {"Array", 49}, {"Base", 55}, {"char", 81}, {"data", 106}, {"float", 161}, {"int", 222}, {"m_Name", 427}, {"PPtr<GameObject>", 564}, {"string", 840}, {"unsigned int", 934}, {"vector", 981}, {"Vector3f", 997}, {"m_ScriptingClassIdentifier", 1015}, {"", 1042}};
    const CommonStringPool* pool = GetCommonStringPool();
    ASSERT_NE(pool, nullptr);
    for (const Case& c : cases)
    {
        const char* found = pool->Find(c.text);
        ASSERT_NE(found, nullptr) << c.text;
        EXPECT_EQ(found - kCommonStringBlob, c.offset) << c.text;
    }
    EXPECT_EQ(pool->Find("Player"), nullptr);
    EXPECT_EQ(pool->Find(nullptr), nullptr);
    // A pointer already inside the blob comes back as it is, even from the middle of an entry.
    EXPECT_EQ(pool->Find(kCommonStringBlob + 2), kCommonStringBlob + 2);
}

TEST(CommonStringPool, Hash)
{
    // Each character is added after a shift by four bits: 0x41, 0x451, 0x4552, 0x45562.
    EXPECT_EQ(CommonStringPool::Hash("AABB"), 0x45562u);
    EXPECT_EQ(CommonStringPool::Hash("AABB") % 19, 9u);
    EXPECT_EQ(CommonStringPool::Hash("m_Name"), 0x7344835u);
    EXPECT_EQ(CommonStringPool::Hash("m_Name") % 19, 3u);
    EXPECT_EQ(CommonStringPool::Hash("string"), 0x7AB9047u);
    EXPECT_EQ(CommonStringPool::Hash("string") % 19, 10u);
    EXPECT_EQ(CommonStringPool::Hash(""), 0u);
}

// Valid for heap copies, since a pooled text has no header in front of it.
uint32_t HeaderOf(const ConstantString& text)
{
    uint32_t header;
    memcpy(&header, text.c_str() - 4, sizeof(header));
    return header;
}

TEST(ConstantString, PooledTextsAreShared)
{
    ConstantString name;
    EXPECT_EQ(name.c_str(), kCommonStringBlob + 1042);
    name.Assign("m_Name", kMemString);
    EXPECT_EQ(name.c_str(), kCommonStringBlob + 427);
    EXPECT_FALSE(name.IsHeapCopy());
    name.Release();
}

TEST(ConstantString, HeapCopiesAreCountedAndFreedOnce)
{
    ConstantString first;
    first.Assign("Player", kMemString);
    ASSERT_TRUE(first.IsHeapCopy());
    EXPECT_STREQ(first.c_str(), "Player");
    EXPECT_EQ(HeaderOf(first), 1u | (uint32_t(kMemString) << 16));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first.c_str() - 4) % 16, 0u);

    ConstantString second;
    second.AssignShared(first);
    EXPECT_EQ(second.c_str(), first.c_str());
    EXPECT_EQ(HeaderOf(first) & 0xFFFF, 2u);
    // Sharing with itself must not add a reference.
    second.AssignShared(second);
    EXPECT_EQ(HeaderOf(first) & 0xFFFF, 2u);
    second.Release();
    EXPECT_EQ(HeaderOf(first) & 0xFFFF, 1u);

    // Assigning a string its own text must not read freed memory.
    first.Assign(first.c_str(), kMemString);
    EXPECT_STREQ(first.c_str(), "Player");
}

TEST(ConstantString, CountSaturatesInsteadOfWrapping)
{
    ConstantString original;
    original.Assign("Saturated name", kMemString);
    std::vector<ConstantString> holders(ConstantString::kSaturatedRefCount + 10);
    for (ConstantString& holder : holders)
        holder.AssignShared(original);
    EXPECT_EQ(HeaderOf(original), uint32_t(ConstantString::kSaturatedRefCount) | (uint32_t(kMemString) << 16));
    holders.clear();
    // A saturated count has lost track of its holders, so releases no longer lower it and the text
    // stays allocated.
    EXPECT_EQ(HeaderOf(original), uint32_t(ConstantString::kSaturatedRefCount) | (uint32_t(kMemString) << 16));
    EXPECT_STREQ(original.c_str(), "Saturated name");
}
} // namespace
