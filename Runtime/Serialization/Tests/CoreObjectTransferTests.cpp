/*
 * Checks the binary streams of game objects, components, transforms and named objects in both
 * directions. Expected or stored bytes are built by hand with FixtureBytes, then compared with
 * what WriteObject produces or fed to ReadObject, natively or byte-swapped. Most tests start from
 * a PlayerScene, whose live objects serve as the targets of the references in the stream. Transfer
 * flags choose the variant: with 0x1 references go through the installed location converter, and
 * with 0x4000 the links between objects are left out. The loading hooks are global, so the test
 * that sets them resets them at its end.
 */
#include "Runtime/Serialization/Tests/CoreObjectTestSupport.h"

#include "Runtime/ObjectModel/ObjectModelHooks.h"

namespace
{
// A game object named "Player" on layer 5, tag 0, active, with a transform and a second component.
struct PlayerScene
{
    // Owns the three objects and destroys them in reverse order: part, transform, then the game
    // object.
    ObjectScope scope;
    GameObject* gameObject;
    Transform* transform;
    TestPartComponent* part;

    PlayerScene()
    {
        gameObject = scope.Produce<GameObject>(kGameObjectClassID);
        transform = scope.Produce<Transform>(kTransformClassID);
        part = scope.Produce<TestPartComponent>(kTestPartComponentClassID);
        // The order of these two calls is the order of the entries in the written component list.
        gameObject->AppendComponentRaw(transform);
        gameObject->AppendComponentRaw(part);
        gameObject->SetName("Player");
        gameObject->SetLayer(5);
        gameObject->SetActive(true);
    }
};

// The stream of the player game object: component pairs as (class ID, file ID, path ID).
FixtureBytes PlayerBytes(bool bigEndian, const std::vector<std::pair<int32_t, int64_t>>& references, int32_t transformClass,
                         int32_t partClass)
{
    // The fixture applies the byte order to each number as it is put, so one sequence of calls
    // serves both native and swapped streams.
    FixtureBytes bytes(bigEndian);
    bytes.Put<int32_t>(2);
    bytes.Put<int32_t>(transformClass).Put<int32_t>(references[0].first).Put<int64_t>(references[0].second);
    bytes.Put<int32_t>(partClass).Put<int32_t>(references[1].first).Put<int64_t>(references[1].second);
    // The name is 6 characters long, so two padding bytes follow it before the 16-bit tag.
    bytes.Put<uint32_t>(5).Put<int32_t>(6).PutRaw({'P', 'l', 'a', 'y', 'e', 'r'}).Align4();
    bytes.Put<uint16_t>(0).Put<uint8_t>(1);
    return bytes;
}
} // namespace

TEST(CoreObjectTransfer, GameObjectWithTwoComponentsWritesTheDocumentedBytes)
{
    PlayerScene scene;
    std::vector<uint8_t> written = WriteObject(*scene.gameObject);
    // Without the file flag a reference is stored as the instance ID in the file ID slot, with a
    // path ID of 0.
    FixtureBytes expected = PlayerBytes(false,
                                        {{scene.transform->GetInstanceID(), 0}, {scene.part->GetInstanceID(), 0}},
                                        kTransformClassID, kTestPartComponentClassID);
    EXPECT_EQ(written, expected.bytes);
    // 4 for the count, 2 x 16 for the entries, 4 for the layer, 4 + 6 + 2 for the name and its
    // padding, 2 for the tag and 1 for the active byte. Nothing pads the end.
    EXPECT_EQ(written.size(), 55u);
}

TEST(CoreObjectTransfer, GameObjectReadsBackInEitherByteOrder)
{
    PlayerScene scene;
    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "swapped" : "native");
        FixtureBytes stored = PlayerBytes(swapped, {{scene.transform->GetInstanceID(), 0}, {scene.part->GetInstanceID(), 0}},
                                          kTransformClassID, kTestPartComponentClassID);
        ObjectScope scope;
        GameObject* copy = scope.Produce<GameObject>(kGameObjectClassID);
        // The consumed size must equal the stored size; a field that is skipped or read with the
        // wrong width would show here.
        EXPECT_EQ(ReadObject(*copy, stored.bytes, swapped), stored.bytes.size());
        ASSERT_EQ(copy->GetComponentCount(), 2);
        EXPECT_EQ(copy->GetComponentClassIDAtIndex(0), kTransformClassID);
        // Comparing addresses shows that the reference resolved to the live object itself and not
        // to a copy.
        EXPECT_EQ(&copy->GetComponentAtIndex(0), scene.transform);
        EXPECT_EQ(copy->GetComponentClassIDAtIndex(1), kTestPartComponentClassID);
        EXPECT_EQ(&copy->GetComponentAtIndex(1), scene.part);
        EXPECT_EQ(copy->GetLayer(), 5u);
        EXPECT_STREQ(copy->GetName(), "Player");
        EXPECT_EQ(copy->GetTag(), 0u);
        EXPECT_TRUE(copy->IsSelfActive());
    }
}

TEST(CoreObjectTransfer, ReadingShrinksAndGrowsTheComponentListToTheStoredCount)
{
    PlayerScene scene;
    FixtureBytes one;
    // The scene's game object already has two components, so reading a count of 1 has to drop one
    // entry and replace the other.
    one.Put<int32_t>(1).Put<int32_t>(kTestPartComponentClassID).Put<int32_t>(scene.part->GetInstanceID()).Put<int64_t>(0);
    // An empty name is just its length of 0. The stream is at offset 28 after it, already a
    // multiple of 4, so no padding is needed.
    one.Put<uint32_t>(0).Put<int32_t>(0).Put<uint16_t>(3).Put<uint8_t>(0);
    EXPECT_EQ(ReadObject(*scene.gameObject, one.bytes, false), one.bytes.size());
    ASSERT_EQ(scene.gameObject->GetComponentCount(), 1);
    EXPECT_EQ(&scene.gameObject->GetComponentAtIndex(0), scene.part);
    EXPECT_STREQ(scene.gameObject->GetName(), "");
    EXPECT_EQ(scene.gameObject->GetTag(), 3u);
    EXPECT_FALSE(scene.gameObject->IsSelfActive());
}

TEST(CoreObjectTransfer, CloningPassesLeaveOutComponentListAndOwnerLink)
{
    PlayerScene scene;
    // With 0x4000 the stream begins at the layer: neither the component count nor any entry is
    // written.
    std::vector<uint8_t> gameObject = WriteObject(*scene.gameObject, 0x4000);
    FixtureBytes expected;
    expected.Put<uint32_t>(5).Put<int32_t>(6).PutRaw({'P', 'l', 'a', 'y', 'e', 'r'}).Align4().Put<uint16_t>(0).Put<uint8_t>(1);
    EXPECT_EQ(gameObject, expected.bytes);
    // The owner link is the only thing this component stores, so without it nothing is left.
    EXPECT_TRUE(WriteObject(*scene.part, 0x4000).empty());

    // A clone read keeps the list and the owner it already has.
    ObjectScope scope;
    TestPartComponent* copy = scope.Produce<TestPartComponent>(kTestPartComponentClassID);
    // Set beforehand so that the read has something to preserve; the empty input would fail to
    // supply an owner if the link were read.
    copy->SetGameObjectInternal(scene.gameObject);
    EXPECT_EQ(ReadObject(*copy, {}, false, 0x10004000), 0u);
    EXPECT_EQ(copy->GetGameObjectPtr(), scene.gameObject);
    // The link is one-sided: copy was never added to the scene game object's list. It is removed
    // before copy is destroyed.
    copy->SetGameObjectInternal(nullptr);
}

// Damaged data may name an object of the wrong class in a typed reference: a component entry naming
// a game object, an owner link naming a component, a parent naming a game object. Each resolves to
// null with an error, never to an object of the wrong class.
TEST(CoreObjectTransfer, ReferencesToObjectsOfAnotherClassReadAsNull)
{
    PlayerScene scene;
    ObjectScope scope;
    GameObject* gameObject = scope.Produce<GameObject>(kGameObjectClassID);
    // The first entry claims to be a transform but carries the game object's ID; the second is
    // valid and shows that reading goes on correctly after the bad one.
    FixtureBytes components = PlayerBytes(false, {{scene.gameObject->GetInstanceID(), 0}, {scene.part->GetInstanceID(), 0}},
                                          kTransformClassID, kTestPartComponentClassID);
    {
        // The inner scope ends this capture before the next one starts.
        StdoutCapture capture;
        ReadObject(*gameObject, components.bytes, false);
        EXPECT_NE(capture.Take().find("names a GameObject, which is not of the class the reference expects"), std::string::npos);
    }
    // The raw list is needed because GetComponentAtIndex returns a reference, which cannot stand
    // for a null component.
    GameObject::ComponentList& list = gameObject->GetComponentContainerInternal();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].component, nullptr);
    EXPECT_EQ(list[1].component, scene.part);
    list.clear();

    TestPartComponent* part = scope.Produce<TestPartComponent>(kTestPartComponentClassID);
    FixtureBytes owner;
    // The owner field expects a GameObject, but this ID belongs to a Transform.
    owner.Put<int32_t>(scene.transform->GetInstanceID()).Put<int64_t>(0);
    {
        StdoutCapture capture;
        ReadObject(*part, owner.bytes, false);
        EXPECT_NE(capture.Take().find("names a Transform"), std::string::npos);
    }
    EXPECT_EQ(part->GetGameObjectPtr(), nullptr);
}

// Damaged data may also record the wrong class beside a component (two entries' classes swapped):
// the entry takes the component's own class as it is read, before anything searches or messages
// the list by class.
TEST(CoreObjectTransfer, AComponentEntryTakesItsComponentsOwnClassWhenRead)
{
    PlayerScene scene;
    ObjectScope scope;
    GameObject* gameObject = scope.Produce<GameObject>(kGameObjectClassID);
    // The two class IDs are passed in exchanged order, while each reference still names the right
    // object.
    FixtureBytes swapped = PlayerBytes(false, {{scene.transform->GetInstanceID(), 0}, {scene.part->GetInstanceID(), 0}},
                                       kTestPartComponentClassID, kTransformClassID);
    ReadObject(*gameObject, swapped.bytes, false);
    ASSERT_EQ(gameObject->GetComponentCount(), 2);
    EXPECT_EQ(gameObject->GetComponentClassIDAtIndex(0), kTransformClassID);
    EXPECT_EQ(gameObject->GetComponentClassIDAtIndex(1), kTestPartComponentClassID);
    // A search by class must reach the part, although the stream listed it under the transform's
    // class.
    EXPECT_EQ(gameObject->QueryComponentByType(kTestPartComponentClassID), scene.part);
    gameObject->GetComponentContainerInternal().clear();
}

TEST(CoreObjectTransfer, ComponentOwnerLinkRoundTripsAsTwelveBytes)
{
    PlayerScene scene;
    std::vector<uint8_t> written = WriteObject(*scene.part);
    FixtureBytes expected;
    // A reference is 4 bytes of file ID and 8 of path ID, with no padding between them, which
    // gives the 12 bytes read below.
    expected.Put<int32_t>(scene.gameObject->GetInstanceID()).Put<int64_t>(0);
    EXPECT_EQ(written, expected.bytes);

    for (bool swapped : {false, true})
    {
        FixtureBytes stored(swapped);
        stored.Put<int32_t>(scene.gameObject->GetInstanceID()).Put<int64_t>(0);
        ObjectScope scope;
        TestPartComponent* copy = scope.Produce<TestPartComponent>(kTestPartComponentClassID);
        EXPECT_EQ(ReadObject(*copy, stored.bytes, swapped), 12u);
        EXPECT_EQ(copy->GetGameObjectPtr(), scene.gameObject) << swapped;
        copy->SetGameObjectInternal(nullptr);
    }
}

TEST(CoreObjectTransfer, FileReferencesGoThroughTheLocationConverter)
{
    FakeLocationConverter converter;
    // Declared after the converter, so it goes out of scope first and never refers to a destroyed
    // one.
    ScopedLocationConverter installed(&converter);
    PlayerScene scene;
    // Mirrors the fake converter's mapping: instance ID 10 becomes file 3, path 10 * 2^32 + 7 =
    // 42949672967. The path exceeds 32 bits, so a truncated path ID would be noticed.
    auto location = [](InstanceID id) { return std::pair<int32_t, int64_t>(3, int64_t(id) * 0x100000000LL + 7); };

    std::vector<uint8_t> written = WriteObject(*scene.gameObject, 0x1);
    FixtureBytes expected = PlayerBytes(false, {location(scene.transform->GetInstanceID()), location(scene.part->GetInstanceID())},
                                        kTransformClassID, kTestPartComponentClassID);
    EXPECT_EQ(written, expected.bytes);

    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "swapped" : "native");
        // The second reference names a file the reader does not list: its pair keeps a null
        // component, which the consistency check removes.
        FixtureBytes stored = PlayerBytes(swapped, {location(scene.transform->GetInstanceID()), {9, 44}}, kTransformClassID,
                                          kTestPartComponentClassID);
        ObjectScope scope;
        GameObject* copy = scope.Produce<GameObject>(kGameObjectClassID);
        EXPECT_EQ(ReadObject(*copy, stored.bytes, swapped, 0x1), stored.bytes.size());
        // The unresolved entry still counts until the consistency check runs.
        ASSERT_EQ(copy->GetComponentCount(), 2);
        EXPECT_EQ(&copy->GetComponentAtIndex(0), scene.transform);
        EXPECT_EQ(copy->GetComponentContainerInternal()[1].component, nullptr);
        // Only keeps the check's output off the console; the text is not examined.
        StdoutCapture log;
        copy->CheckConsistency();
        log.Take();
        EXPECT_EQ(copy->GetComponentCount(), 1);
    }
}

TEST(CoreObjectTransfer, NullAndUnfiledReferencesAreStoredAsZeroAndReadAsNull)
{
    FakeLocationConverter converter;
    ScopedLocationConverter installed(&converter);
    ObjectScope scope;
    TestPartComponent* detached = scope.Produce<TestPartComponent>(kTestPartComponentClassID);
    FixtureBytes zero;
    zero.Put<int32_t>(0).Put<int64_t>(0);
    // A component without an owner stores zeros in both slots, even with a converter installed.
    EXPECT_EQ(WriteObject(*detached, 0x1), zero.bytes);

    // Any stored path ID 0 is null, whatever the file ID.
    FixtureBytes stored;
    stored.Put<int32_t>(3).Put<int64_t>(0);
    GameObject* owner = scope.Produce<GameObject>(kGameObjectClassID);
    // Gives the component a real owner first, so the null below proves that the read overwrote it.
    detached->SetGameObjectInternal(owner);
    ReadObject(*detached, stored.bytes, false, 0x1);
    EXPECT_EQ(detached->GetGameObjectPtr(), nullptr);
}

TEST(CoreObjectTransfer, ReadsFromFilesProduceReferencedObjectsThroughTheLoadingPath)
{
    // A static local can be used in the hook below without a capture. It outlives a single run, so
    // it is cleared first in case the test is repeated in one process.
    static std::vector<InstanceID> s_Threaded;
    s_Threaded.clear();
    PersistentManagerHooks hooks;
    hooks.loadObjectThreaded = [](InstanceID id) {
        s_Threaded.push_back(id);
        // The object is already live, so the hook only has to look it up.
        return Object::IDToPointer(id, 0);
    };
    SetPersistentManagerHooks(hooks);

    PlayerScene scene;
    FixtureBytes stored;
    stored.Put<int32_t>(scene.gameObject->GetInstanceID()).Put<int64_t>(0);
    ObjectScope scope;
    TestPartComponent* copy = scope.Produce<TestPartComponent>(kTestPartComponentClassID);
    ReadObject(*copy, stored.bytes, false);
    // Without 0x800000 the live object is found without calling the hook.
    EXPECT_TRUE(s_Threaded.empty());
    ReadObject(*copy, stored.bytes, false, 0x800000);
    // With the flag the hook is asked exactly once, even though the object is already live.
    EXPECT_EQ(s_Threaded, std::vector<InstanceID>{scene.gameObject->GetInstanceID()});
    EXPECT_EQ(copy->GetGameObjectPtr(), scene.gameObject);
    copy->SetGameObjectInternal(nullptr);
    SetPersistentManagerHooks(PersistentManagerHooks());
}

TEST(CoreObjectTransfer, TransformStreamsOwnerPoseChildrenAndParent)
{
    PlayerScene scene;
    ObjectScope scope;
    Transform* child = scope.Produce<Transform>(kTransformClassID);
    FixtureBytes stored(true);
    stored.Put<int32_t>(scene.gameObject->GetInstanceID()).Put<int64_t>(0);
    // Ten floats: rotation x, y, z, w, then position, then scale. 0.6 and 0.8 form a unit
    // quaternion, since 0.36 + 0.64 = 1.
    for (float value : {0.0f, 0.0f, 0.6f, 0.8f, 1.0f, 2.0f, 3.0f, 2.0f, 2.0f, 2.0f})
        stored.Put<float>(value);
    stored.Put<int32_t>(1).Put<int32_t>(child->GetInstanceID()).Put<int64_t>(0);
    stored.Put<int32_t>(0).Put<int64_t>(0);
    // The owner takes 12 bytes, the pose 10 x 4, the child list a 4-byte count plus one 12-byte
    // reference, and the null parent 12, for a total of 80.
    EXPECT_EQ(stored.bytes.size(), 12u + 40u + 16u + 12u);

    Transform* copy = scope.Produce<Transform>(kTransformClassID);
    EXPECT_EQ(ReadObject(*copy, stored.bytes, true), stored.bytes.size());
    EXPECT_EQ(copy->GetGameObjectPtr(), scene.gameObject);
    EXPECT_EQ(copy->GetLocalRotation(), Quaternionf(0.0f, 0.0f, 0.6f, 0.8f));
    EXPECT_EQ(copy->GetLocalPosition(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(copy->GetLocalScale(), Vector3f(2.0f, 2.0f, 2.0f));
    // The scale kind is not in the stream; it has to be derived from the three equal scale values.
    EXPECT_EQ(copy->GetScaleKind(), kUniformScaleTransform);
    ASSERT_EQ(copy->GetChildren().size(), 1u);
    EXPECT_EQ(copy->GetChildren()[0], child);
    EXPECT_EQ(copy->GetParent(), nullptr);

    // Written back natively, the same fields in the same order.
    FixtureBytes native;
    native.Put<int32_t>(scene.gameObject->GetInstanceID()).Put<int64_t>(0);
    for (float value : {0.0f, 0.0f, 0.6f, 0.8f, 1.0f, 2.0f, 3.0f, 2.0f, 2.0f, 2.0f})
        native.Put<float>(value);
    native.Put<int32_t>(1).Put<int32_t>(child->GetInstanceID()).Put<int64_t>(0);
    native.Put<int32_t>(0).Put<int64_t>(0);
    EXPECT_EQ(WriteObject(*copy), native.bytes);
    copy->SetGameObjectInternal(nullptr);
}

// A child reference that names no transform reads as a null child, which stays until the
// transform's consistency check; what runs before it (a canvas waking in an earlier load bucket
// broadcasts down its hierarchy) walks past it.
TEST(CoreObjectTransfer, AChildThatCannotBeLoadedIsSkippedByHierarchyWalksUntilTheCheck)
{
    PlayerScene scene;
    ObjectScope scope;
    Transform* child = scope.Produce<Transform>(kTransformClassID);
    FixtureBytes stored;
    stored.Put<int32_t>(0).Put<int64_t>(0);
    for (float value : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f})
        stored.Put<float>(value);
    // Two children are stored: the first ID belongs to a game object and so cannot resolve to a
    // transform, the second is a real transform.
    stored.Put<int32_t>(2).Put<int32_t>(scene.gameObject->GetInstanceID()).Put<int64_t>(0);
    stored.Put<int32_t>(child->GetInstanceID()).Put<int64_t>(0);
    stored.Put<int32_t>(0).Put<int64_t>(0);
    Transform* parent = scope.Produce<Transform>(kTransformClassID);
    {
        // Holds back the error printed for the mismatched child reference.
        StdoutCapture capture;
        ReadObject(*parent, stored.bytes, false);
    }
    ASSERT_EQ(parent->GetChildren().size(), 2u);
    ASSERT_EQ(parent->GetChildren()[0], nullptr);
    MessageArgument argument;
    // The null entry comes first, so a walk that failed to skip it would meet it before the valid
    // child.
    parent->BroadcastMessageAny(kTransformChildrenChanged, argument);
    parent->SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(parent->GetChildren().size(), 2u) << "only the check repairs the list";
    StdoutCapture capture;
    parent->CheckConsistency();
    // Both entries go, not just the null one: child resolved, but nothing here made parent its own
    // parent.
    EXPECT_TRUE(parent->GetChildren().empty());
}

TEST(CoreObjectTransfer, RectTransformAppendsTenFloatsAfterTheTransform)
{
    ObjectScope scope;
    RectTransform* rect = scope.Produce<RectTransform>(kRectTransformClassID);
    // With 0x4000 the base part shrinks to the ten pose floats, without owner, children or parent,
    // so the rectangle's values start at byte 40.
    std::vector<uint8_t> written = WriteObject(*rect, 0x4000);
    ASSERT_EQ(written.size(), 40u + 40u);
    float tail[10];
    // Copied out because the byte buffer cannot be read directly as floats.
    memcpy(tail, written.data() + 40, sizeof(tail));
    // These are the values of a freshly produced object. All of them are exact in binary, so
    // comparing with == is sound.
    const float expected[10] = {0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 100.0f, 100.0f, 0.5f, 0.5f};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(tail[i], expected[i]) << i;
}

TEST(CoreObjectTransfer, NamedObjectStoresItsNameAligned)
{
    ObjectScope scope;
    TestNamedAsset* asset = scope.Produce<TestNamedAsset>(kTestNamedAssetClassID);
    asset->SetName("abcde");
    FixtureBytes expected;
    // 4 bytes of length and 5 characters make 9, which the alignment pads to 12.
    expected.Put<int32_t>(5).PutRaw({'a', 'b', 'c', 'd', 'e'}).Align4();
    EXPECT_EQ(WriteObject(*asset), expected.bytes);

    for (bool swapped : {false, true})
    {
        FixtureBytes stored(swapped);
        stored.Put<int32_t>(5).PutRaw({'a', 'b', 'c', 'd', 'e'}).Align4();
        TestNamedAsset* copy = scope.Produce<TestNamedAsset>(kTestNamedAssetClassID);
        // The count includes the three padding bytes, so a field that followed would start on a
        // multiple of 4.
        EXPECT_EQ(ReadObject(*copy, stored.bytes, swapped), 12u) << swapped;
        EXPECT_STREQ(copy->GetName(), "abcde") << swapped;
    }
}
