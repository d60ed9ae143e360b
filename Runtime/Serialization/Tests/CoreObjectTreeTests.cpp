/*
 * Checks the serialized layout of the core objects and the paths that read or rewrite their
 * references. The tree tests build a type tree from a live object or value and compare it node by
 * node with a hand-written table. The checked-read tests pair such a tree with the bytes of the
 * same object and load them into a fresh copy. The remap test sends references through a recording
 * functor, which must see the same flags that the tables list for those fields. Objects come from
 * an ObjectScope that is local to each test.
 */
#include "Runtime/Serialization/Tests/CoreObjectTestSupport.h"

#include "Runtime/CoreServices/Files/StreamedResource.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Gradient.h"
#include "Runtime/CoreServices/Math/Rect.h"

namespace
{
// One expected node: (level, type, name, byte size, meta flags, version).
struct ExpectedNode
{
    // Depth below the root, which is 0. Rows stand in depth-first order, so a row's parent is the
    // nearest earlier row that is one level lower.
    int level;
    const char* type;
    const char* name;
    // A fixed size is the sum of the children: the pair is 4 + 12 = 16. A node with an array
    // anywhere below it has -1, and this carries up to the root.
    int32_t byteSize;
    // Compared as one exact value, not bit by bit. In these tables 0x8000 stands on each node that
    // has a 0x4000 node somewhere below it, as m_Name does over its 0x4001 array.
    uint32_t metaFlags;
    int version;
};

// Walks both lists by index, so a missing or extra node would shift every later row. Names are
// compared as text through the iterator, while the numbers come from the raw node.
void ExpectTree(const TypeTree& tree, const std::vector<ExpectedNode>& expected)
{
    // Guards the loop's indexing. A fatal assertion in a helper leaves only the helper, so the
    // calling test goes on with its next statement.
    ASSERT_EQ(tree.GetNodes().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        const TypeTreeNode& node = *it.GetNode();
        SCOPED_TRACE(testing::Message() << "node " << i << " " << expected[i].name);
        EXPECT_EQ(node.m_Level, expected[i].level);
        EXPECT_STREQ(it.GetTypeName(), expected[i].type);
        EXPECT_STREQ(it.GetName(), expected[i].name);
        EXPECT_EQ(node.m_ByteSize, expected[i].byteSize);
        EXPECT_EQ(node.m_MetaFlag, expected[i].metaFlags);
        EXPECT_EQ(node.m_Version, expected[i].version);
    }
}

// Sixteen nodes, eight of which (m_Component and everything below it) form the component list. The
// test for the cloning build relies on that count.
const std::vector<ExpectedNode> kGameObjectTree = {
    {0, "GameObject", "Base", -1, 0x8000, 4},
    {1, "vector", "m_Component", -1, 0x10041, 1},
    {2, "Array", "Array", -1, 0x10041, 1},
    {3, "int", "size", 4, 0x10041, 1},
    {3, "pair", "data", 16, 0x10041, 1},
    {4, "int", "first", 4, 0x10041, 1},
    {4, "PPtr<Component>", "second", 12, 0x10041, 1},
    {5, "int", "m_FileID", 4, 0x10041, 1},
    {5, "SInt64", "m_PathID", 8, 0x10041, 1},
    {1, "unsigned int", "m_Layer", 4, 0, 1},
    {1, "string", "m_Name", -1, 0x8000, 1},
    {2, "Array", "Array", -1, 0x4001, 1},
    {3, "int", "size", 4, 0x1, 1},
    {3, "char", "data", 1, 0x1, 1},
    {1, "UInt16", "m_Tag", 2, 0, 1},
    {1, "bool", "m_IsActive", 1, 0, 1},
};

// Stands in for the code that hands out instance IDs during a remap. It logs each visit in order
// and answers from a table, so one object serves for looking and for replacing.
struct IDRecorder : GenerateIDFunctor
{
    std::vector<std::pair<InstanceID, uint32_t>> visits;
    std::map<InstanceID, InstanceID> replacements;
    // An ID without a replacement is returned unchanged, so a remap that writes back leaves that
    // pointer as it was.
    InstanceID GenerateInstanceID(InstanceID instanceID, uint32_t metaFlags) override
    {
        visits.emplace_back(instanceID, metaFlags);
        auto it = replacements.find(instanceID);
        return it != replacements.end() ? it->second : instanceID;
    }
};

// The root's type name comes from the value's own class. The tables show that its field name is
// "Base", as it is for whole objects.
template<class T>
TypeTree ValueTree(T& value)
{
    return BuildTree(value, T::GetTypeString());
}
} // namespace

TEST(CoreObjectTree, GameObjectTree)
{
    ObjectScope scope;
    GameObject* gameObject = scope.Produce<GameObject>(kGameObjectClassID);
    TypeTree tree;
    GenerateTypeTreeForObject(*gameObject, tree, 0);
    ExpectTree(tree, kGameObjectTree);

    // A cloning build leaves the component list out.
    TypeTree clone;
    GenerateTypeTreeForObject(*gameObject, clone, 0x4000);
    // 16 - 8 leaves the root, m_Layer, the four nodes of m_Name, m_Tag and m_IsActive.
    EXPECT_EQ(clone.GetNodes().size(), kGameObjectTree.size() - 8);
}

TEST(CoreObjectTree, TransformAndRectTransformTrees)
{
    ObjectScope scope;
    RectTransform* rect = scope.Produce<RectTransform>(kRectTransformClassID);
    TypeTree tree;
    GenerateTypeTreeForObject(*rect, tree, 0);
    // The fields shared with a plain transform come first and the rectangle's own follow. The root
    // is -1 because m_Children has no fixed size, though everything else here has one.
    std::vector<ExpectedNode> expected = {
        {0, "RectTransform", "Base", -1, 0, 1},
        {1, "PPtr<GameObject>", "m_GameObject", 12, 0x10041, 1},
        {2, "int", "m_FileID", 4, 0x10041, 1},
        {2, "SInt64", "m_PathID", 8, 0x10041, 1},
        {1, "Quaternionf", "m_LocalRotation", 16, 0x200800, 1},
        {2, "float", "x", 4, 0x200800, 1},
        {2, "float", "y", 4, 0x200800, 1},
        {2, "float", "z", 4, 0x200800, 1},
        {2, "float", "w", 4, 0x200800, 1},
        {1, "Vector3f", "m_LocalPosition", 12, 0x200800, 1},
        {2, "float", "x", 4, 0x200800, 1},
        {2, "float", "y", 4, 0x200800, 1},
        {2, "float", "z", 4, 0x200800, 1},
        {1, "Vector3f", "m_LocalScale", 12, 0x200800, 1},
        {2, "float", "x", 4, 0x200800, 1},
        {2, "float", "y", 4, 0x200800, 1},
        {2, "float", "z", 4, 0x200800, 1},
        {1, "vector", "m_Children", -1, 0x10041, 1},
        {2, "Array", "Array", -1, 0x10041, 1},
        {3, "int", "size", 4, 0x10041, 1},
        {3, "PPtr<Transform>", "data", 12, 0x10041, 1},
        {4, "int", "m_FileID", 4, 0x10041, 1},
        {4, "SInt64", "m_PathID", 8, 0x10041, 1},
        {1, "PPtr<Transform>", "m_Father", 12, 0x10001, 1},
        {2, "int", "m_FileID", 4, 0x10001, 1},
        {2, "SInt64", "m_PathID", 8, 0x10001, 1},
    };
    // Five fields of three nodes each bring the 26 rows above to 41. The order of the names is the
    // order in the stream, so it matters as much as the names do.
    for (const char* anchor : {"m_AnchorMin", "m_AnchorMax", "m_AnchoredPosition", "m_SizeDelta", "m_Pivot"})
    {
        expected.push_back({1, "Vector2f", anchor, 8, 0x200000, 1});
        expected.push_back({2, "float", "x", 4, 0x200000, 1});
        expected.push_back({2, "float", "y", 4, 0x200000, 1});
    }
    ExpectTree(tree, expected);
}

TEST(CoreObjectTree, ValueTypeTrees)
{
    ColorRGBA color(0, 0, 0, 0);
    ExpectTree(ValueTree(color), {{0, "ColorRGBA", "Base", 16, 0x200000, 1},
                                  {1, "float", "r", 4, 0x200001, 1},
                                  {1, "float", "g", 4, 0x200001, 1},
                                  {1, "float", "b", 4, 0x200001, 1},
                                  {1, "float", "a", 4, 0x200001, 1}});
    Rectf rect(0, 0, 0, 0);
    ExpectTree(ValueTree(rect), {{0, "Rectf", "Base", 16, 0, 2},
                                 {1, "float", "x", 4, 0, 1},
                                 {1, "float", "y", 4, 0, 1},
                                 {1, "float", "width", 4, 0, 1},
                                 {1, "float", "height", 4, 0, 1}});

    Gradient gradient;
    TypeTree tree = ValueTree(gradient);
    // The size is exact because nothing in a gradient varies: 8 keys of 4 bytes, 16 times of 2 and
    // 2 counts of 1 give 32 + 32 + 2 = 66.
    std::vector<ExpectedNode> expected = {{0, "GradientNEW", "Base", 66, 0x8000, 1}};
    const char* keys[8] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
    for (const char* key : keys)
    {
        // The same type name as the four-float color above, but 4 packed bytes instead of 16. The
        // version, 2 here and 1 there, tells the two layouts apart.
        expected.push_back({1, "ColorRGBA", key, 4, 0x1, 2});
        expected.push_back({2, "unsigned int", "rgba", 4, 0x1, 1});
    }
    const char* times[16] = {"ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7",
                             "atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7"};
    for (const char* time : times)
        expected.push_back({1, "UInt16", time, 2, 0x1, 1});
    expected.push_back({1, "UInt8", "m_NumColorKeys", 1, 0x1, 1});
    // The last field alone carries 0x4000 here, which is why the root has 0x8000.
    expected.push_back({1, "UInt8", "m_NumAlphaKeys", 1, 0x4001, 1});
    ExpectTree(tree, expected);

    StreamedResource resource;
    ExpectTree(ValueTree(resource), {{0, "StreamedResource", "Base", -1, 0x8000, 1},
                                     {1, "string", "m_Source", -1, 0x8001, 1},
                                     {2, "Array", "Array", -1, 0x4001, 1},
                                     {3, "int", "size", 4, 0x1, 1},
                                     {3, "char", "data", 1, 0x1, 1},
                                     {1, "UInt64", "m_Offset", 8, 0x1, 1},
                                     {1, "UInt64", "m_Size", 8, 0x1, 1}});
}

// Reads one set of bytes again and again under different claimed versions. Only the version and
// the persistent flag change between rows, so a different result can come from nothing else.
TEST(CoreObjectChecked, OldGameObjectLayoutsLoadPersistentObjectsActive)
{
    ObjectScope scope;
    GameObject* source = scope.Produce<GameObject>(kGameObjectClassID);
    source->SetName("Old");
    TypeTree tree;
    GenerateTypeTreeForObject(*source, tree, 0);
    std::vector<uint8_t> bytes = WriteObject(*source);

    struct Row
    {
        int storedVersion;
        bool persistent;
        bool expectActive;
    };
    // Version 4 is the current one and gives the stored value, which is false for this source.
    // Versions 1 and 3 yield true for a persistent object, while a version 3 object that is not
    // persistent keeps the stored false.
    const Row rows[] = {{3, true, true}, {3, false, false}, {4, true, false}, {1, true, true}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "version " << row.storedVersion << (row.persistent ? " persistent" : ""));
        // The tree is shared by the rows, but each row sets the version anew, so their order does
        // not matter.
        tree.GetNode(tree.Root()).m_Version = uint16_t(row.storedVersion);
        GameObject* copy = scope.Produce<GameObject>(kGameObjectClassID);
        // The flag has to be set before the read, since the read decides the active state from it.
        copy->SetIsPersistentFlag(row.persistent);
        EXPECT_EQ(CheckedRead(tree, bytes, *copy), bytes.size());
        EXPECT_STREQ(copy->GetName(), "Old");
        EXPECT_EQ(copy->IsSelfActive(), row.expectActive);
        copy->SetIsPersistentFlag(false);
    }
}

TEST(CoreObjectChecked, ReferencesReadByNameWithFileIdentities)
{
    FakeLocationConverter converter;
    ScopedLocationConverter installed(&converter);
    ObjectScope scope;
    GameObject* owner = scope.Produce<GameObject>(kGameObjectClassID);
    TestPartComponent* part = scope.Produce<TestPartComponent>(kTestPartComponentClassID);
    part->SetGameObjectInternal(owner);
    TypeTree tree;
    GenerateTypeTreeForObject(*part, tree, 0);
    std::vector<uint8_t> bytes = WriteObject(*part, 0x1);
    part->SetGameObjectInternal(nullptr);

    TestPartComponent* copy = scope.Produce<TestPartComponent>(kTestPartComponentClassID);
    // 12 bytes are the owner reference alone: 4 for m_FileID and 8 for m_PathID. Write and read
    // get the same 0x1, so both sides agree on what the file number means.
    EXPECT_EQ(CheckedRead(tree, bytes, *copy, 0x1), 12u);
    // The test never gave the copy an owner, so this pointer can only come from the bytes.
    EXPECT_EQ(copy->GetGameObjectPtr(), owner);
    copy->SetGameObjectInternal(nullptr);
}

TEST(CoreObjectRemap, VisitsComponentsAndOwnerWithStrongFlagsAndReplacesPointers)
{
    ObjectScope scope;
    GameObject* gameObject = scope.Produce<GameObject>(kGameObjectClassID);
    GameObject* other = scope.Produce<GameObject>(kGameObjectClassID);
    Transform* transform = scope.Produce<Transform>(kTransformClassID);
    TestPartComponent* part = scope.Produce<TestPartComponent>(kTestPartComponentClassID);
    TestPartComponent* replacement = scope.Produce<TestPartComponent>(kTestPartComponentClassID);
    // Appending also sets the component's link back to the game object; the owner check further
    // down depends on it.
    gameObject->AppendComponentRaw(transform);
    gameObject->AppendComponentRaw(part);

    IDRecorder recorder;
    recorder.replacements[part->GetInstanceID()] = replacement->GetInstanceID();
    // With false as the second argument the functor is asked but its answer is dropped: slot 1
    // still holds the old part although a replacement was offered.
    PPtrRemapper collect(0, false);
    collect.SetGenerateIDFunctor(&recorder);
    gameObject->TransferRemap(collect);
    // Visits follow the order of the component list, and 0x10041 is the flag value of "second" in
    // the game object's tree.
    std::vector<std::pair<InstanceID, uint32_t>> expected = {{transform->GetInstanceID(), 0x10041}, {part->GetInstanceID(), 0x10041}};
    EXPECT_EQ(recorder.visits, expected);
    EXPECT_EQ(&gameObject->GetComponentAtIndex(1), part);

    PPtrRemapper replace(0, true);
    replace.SetGenerateIDFunctor(&recorder);
    gameObject->TransferRemap(replace);
    EXPECT_EQ(&gameObject->GetComponentAtIndex(0), transform);
    EXPECT_EQ(&gameObject->GetComponentAtIndex(1), replacement);

    // The owner link, and nothing at all in a cloning remap.
    recorder.visits.clear();
    // Replacing the whole map drops the earlier part mapping. The old part still names gameObject
    // as its owner, because the remap above changed the list and not the components in it.
    recorder.replacements = {{gameObject->GetInstanceID(), other->GetInstanceID()}};
    part->TransferRemap(replace);
    EXPECT_EQ(recorder.visits, (std::vector<std::pair<InstanceID, uint32_t>>{{gameObject->GetInstanceID(), 0x10041}}));
    EXPECT_EQ(part->GetGameObjectPtr(), other);
    recorder.visits.clear();
    PPtrRemapper clone(0x4000, true);
    clone.SetGenerateIDFunctor(&recorder);
    gameObject->TransferRemap(clone);
    part->TransferRemap(clone);
    EXPECT_TRUE(recorder.visits.empty());
    // The part now points at other, which never had it in its list. Both links are cleared before
    // the scope ends.
    part->SetGameObjectInternal(nullptr);
    transform->SetGameObjectInternal(nullptr);
}
