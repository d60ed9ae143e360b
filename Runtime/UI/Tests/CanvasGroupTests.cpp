/*
 * Checks how canvas groups store their fields, bound their alpha, combine along the hierarchy and
 * announce changes. The storage tests pass groups without a game object through WriteGroup and
 * ReadGroup as raw bytes. The hierarchy tests attach groups with AddGroup, then either compute
 * alphas through ElementAlpha or read the names that probe components leave in
 * CanvasGroupChangedReceivers. That list keeps growing, so it is cleared before a new change is
 * tried.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/Tests/UITestSupport.h"

namespace
{
class CanvasGroupTest : public UIObjectsTest
{
protected:
    CanvasGroup& AddGroup(GameObject& gameObject, float alpha)
    {
        CanvasGroup& group = Add<CanvasGroup>(gameObject, CanvasGroup::kClassID);
        group.SetAlpha(alpha);
        return group;
    }
    static float ElementAlpha(GameObject& element, GameObject* stop, float inherited)
    {
        return GetGroupAlpha(element.GetTransform(), stop != nullptr ? stop->GetTransform() : nullptr, inherited);
    }
};

// The group has no game object to own it, so the caller destroys it.
CanvasGroup* ProduceDetachedGroup()
{
    return static_cast<CanvasGroup*>(Object::Produce(CanvasGroup::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

// Copies from the first cache block alone, so the written data must fit into one block. The length
// is read after CompleteWriting has finished the data.
std::vector<uint8_t> WriteGroup(CanvasGroup& group)
{
    BlockMemoryCacheWriter memory(kMemSerialization);
    NativeStreamWriter writer(0);
    writer.GetCacheWriter().InitWrite(memory);
    group.TransferWrite(writer);
    writer.GetCacheWriter().CompleteWriting();
    const uint8_t* first = static_cast<const uint8_t*>(memory.GetCacheBlocks()[0]);
    return std::vector<uint8_t>(first, first + memory.GetFileLength());
}

// The bytes are copied into a zero-filled block of full size, because the cacher is given the
// block size as well as the shorter data length. The input must be no longer than kBlockSize, and
// the block has to outlive the read.
void ReadGroup(const std::vector<uint8_t>& bytes, CanvasGroup& group)
{
    std::vector<uint8_t> block(BlockMemoryCacheWriter::kBlockSize, 0);
    memcpy(block.data(), bytes.data(), bytes.size());
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks cacher(blocks, bytes.size(), block.size());
    NativeStreamReader reader(0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
    group.TransferRead(reader);
}
} // namespace

TEST_F(CanvasGroupTest, StoresItsFieldsInOrderAfterTheBehaviour)
{
    CanvasGroup* group = ProduceDetachedGroup();
    EXPECT_TRUE(group->GetEnabled());
    EXPECT_EQ(group->GetAlpha(), 1.0f);
    EXPECT_TRUE(group->GetInteractable());
    EXPECT_TRUE(group->GetBlocksRaycasts());
    EXPECT_FALSE(group->GetIgnoreParentGroups());

    TypeTree tree;
    {
        TypeTreeBuilder builder(0, tree, group, sizeof(CanvasGroup));
        builder.BeginTransfer("Base", "CanvasGroup", group, 0);
        group->TransferTypeTree(builder);
        builder.EndTransfer();
    }
    std::vector<std::string> fields;
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
        fields.push_back(std::string(child.GetName()) + ":" + child.GetTypeName());
    EXPECT_EQ(fields, (std::vector<std::string>{"m_GameObject:PPtr<GameObject>", "m_Enabled:UInt8", "m_Alpha:float",
                                                "m_Interactable:bool", "m_BlocksRaycasts:bool",
                                                "m_IgnoreParentGroups:bool"}));

    // Both values differ from the defaults checked above, so the copy can have them only from the
    // bytes.
    group->SetAlpha(0.25f);
    group->SetIgnoreParentGroups(true);
    // The owner link (4 + 8 bytes), m_Enabled padded to 4, the alpha and three flags padded to 4.
    const std::vector<uint8_t> bytes = WriteGroup(*group);
    EXPECT_EQ(bytes.size(), 24u);
    CanvasGroup* copy = ProduceDetachedGroup();
    ReadGroup(bytes, *copy);
    EXPECT_EQ(copy->GetAlpha(), 0.25f);
    EXPECT_TRUE(copy->GetIgnoreParentGroups());
    EXPECT_TRUE(copy->GetInteractable());
    DestroySingleObject(copy);
    DestroySingleObject(group);
}

// A stored alpha outside 0..1 is clamped by the consistency check. NaN would survive a clamp and
// reach the float-to-byte conversion of the vertex colours: it counts as 0, loaded or set.
TEST_F(CanvasGroupTest, LoadedAndSetAlphasAreKeptWithinZeroToOne)
{
    struct Row
    {
        float stored;
        float expected;
    };
    const Row rows[] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}, {0.4f, 0.4f}};
    CanvasGroup* source = ProduceDetachedGroup();
    std::vector<uint8_t> bytes = WriteGroup(*source);
    // The alpha is followed by the three flags and one byte of padding.
    const size_t alphaOffset = bytes.size() - 8;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.stored);
        // The stored size is 24, so the offset is 16 and bytes 16 to 19 are replaced; the owner
        // link, m_Enabled and the flags stay as written.
        memcpy(bytes.data() + alphaOffset, &row.stored, sizeof(float));
        CanvasGroup* loaded = ProduceDetachedGroup();
        ReadGroup(bytes, *loaded);
        // A loaded alpha is compared after this call, while SetAlpha below must keep the limits by
        // itself. NaN equals nothing, so a surviving NaN would fail the comparison with 0.
        loaded->CheckConsistency();
        EXPECT_EQ(loaded->GetAlpha(), row.expected);
        DestroySingleObject(loaded);

        source->SetAlpha(row.stored);
        EXPECT_EQ(source->GetAlpha(), row.expected);
    }
    DestroySingleObject(source);
}

TEST_F(CanvasGroupTest, GroupAlphaMultipliesTheEnabledGroupsBelowTheStop)
{
    GameObject& canvas = MakeGameObject("canvas");
    GameObject& outer = MakeGameObject("outer", &canvas);
    GameObject& inner = MakeGameObject("inner", &outer);
    GameObject& element = MakeGameObject("element", &inner);
    AddGroup(canvas, 0.1f);
    CanvasGroup& outerGroup = AddGroup(outer, 0.5f);
    CanvasGroup& innerGroup = AddGroup(inner, 0.5f);

    EXPECT_FLOAT_EQ(ElementAlpha(element, &canvas, 1.0f), 0.25f) << "the stop's own group is left out";
    // The inherited alpha is one more factor: 0.5 * 0.5 * 0.5 = 0.125. Without a stop the canvas's
    // group joins in instead: 0.1 * 0.5 * 0.5 = 0.025.
    EXPECT_FLOAT_EQ(ElementAlpha(element, &canvas, 0.5f), 0.125f);
    EXPECT_FLOAT_EQ(ElementAlpha(element, nullptr, 1.0f), 0.025f) << "without a stop the walk reaches the root";
    // With the element itself as the stop no group is visited, and the inherited alpha comes back
    // unchanged.
    EXPECT_FLOAT_EQ(ElementAlpha(element, &element, 0.5f), 0.5f);

    innerGroup.SetEnabled(false);
    EXPECT_FLOAT_EQ(ElementAlpha(element, &canvas, 1.0f), 0.5f) << "a disabled group contributes nothing";
    innerGroup.SetEnabled(true);

    // The inner group's own 0.5 is what remains; with the inherited 0.5 the result would be 0.25.
    innerGroup.SetIgnoreParentGroups(true);
    EXPECT_FLOAT_EQ(ElementAlpha(element, nullptr, 0.5f), 0.5f) << "neither the groups above nor the inherited alpha apply";
    outerGroup.SetIgnoreParentGroups(true);
    innerGroup.SetIgnoreParentGroups(false);
    // The outer group cuts off what lies above but still counts itself: 0.5 * 0.5 = 0.25, without
    // the canvas's 0.1 or the inherited 0.5.
    EXPECT_FLOAT_EQ(ElementAlpha(element, nullptr, 0.5f), 0.25f);
}

TEST_F(CanvasGroupTest, ChangesAreBroadcastToTheGroupsBranch)
{
    GameObject& root = MakeGameObject("root");
    GameObject& other = MakeGameObject("other");
    GameObject& branch = MakeGameObject("branch", &root);
    GameObject& child = MakeGameObject("child", &branch);
    GameObject& sibling = MakeGameObject("sibling", &root);
    // Each object gets a probe, so a message that strayed to the root, the sibling or the other
    // tree would show up in the list.
    for (GameObject* gameObject : {&root, &other, &branch, &child, &sibling})
        Add<Component>(*gameObject, kCanvasGroupProbeClassID);
    CanvasGroup& group = AddGroup(branch, 0.5f);
    const std::vector<std::string> branchOnly = {"branch", "child"};

    CanvasGroupChangedReceivers().clear();
    branch.GetTransform()->SetParent(other.GetTransform());
    EXPECT_EQ(CanvasGroupChangedReceivers(), branchOnly) << "moving the branch";

    CanvasGroupChangedReceivers().clear();
    group.SetAlpha(0.25f);
    // Setting the same value again must send nothing, or the two names would appear twice.
    group.SetAlpha(0.25f);
    EXPECT_EQ(CanvasGroupChangedReceivers(), branchOnly) << "an alpha change, once";

    CanvasGroupChangedReceivers().clear();
    group.SetEnabled(false);
    EXPECT_EQ(CanvasGroupChangedReceivers(), branchOnly) << "disabling";

    CanvasGroupChangedReceivers().clear();
    group.SetEnabled(true);
    group.AwakeAfterLoad(AwakeFromLoadMode(1 | 4));
    EXPECT_EQ(CanvasGroupChangedReceivers(), branchOnly) << "enabling; no message for awake mode 5";
    // The list still holds the two names from enabling, so two more make 4.
    group.AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(CanvasGroupChangedReceivers().size(), 4u) << "a plain awake tells the branch";

    CanvasGroupChangedReceivers().clear();
    branch.SetActive(false);
    EXPECT_EQ(CanvasGroupChangedReceivers(), std::vector<std::string>()) << "an inactive branch is not told";
}
