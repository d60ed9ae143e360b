/*
 * Tests cloning of game object hierarchies, components and plain objects. The fixture builds a
 * two-level hierarchy whose parts refer to each other's side and to an outside asset, then each
 * test clones it and compares copy and source by pointer, instance ID and value. Copies of fixture
 * objects are handed to Keep, so that TearDown destroys them along with the source hierarchy.
 * InstantiateObject returns copies that are already awake, while InstantiateWithPose fills a table
 * that must be passed to AwakeAndActivateClones afterwards.
 */
#include "Runtime/Serialization/Tests/CoreObjectTestSupport.h"

#include <cmath>

#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/Serialization/CloneObject.h"

namespace
{
enum
{
    kTestCloneComponentClassID = 294
};

// A component with values, a list long enough to span several 256-byte blocks, and two references.
class TestCloneComponent : public Component
{
public:
    explicit TestCloneComponent(MemLabelId label) : Component(label) {}
    int GetClassIDVirtual() const override { return kTestCloneComponentClassID; }
    static const char* GetTypeString() { return "TestCloneComponent"; }

    // Stores each mode instead of setting a flag, so a test sees how often the call came as well
    // as with what mode.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override { m_AwakeModes.push_back(int(mode)); }

    int32_t m_Value = 0;
    std::vector<int32_t> m_Numbers;
    PPtr<Object> m_Target;
    PPtr<Object> m_Asset;
    // Left out of Transfer, so it is not cloned: what a copy holds here was recorded by the copy
    // itself.
    std::vector<int> m_AwakeModes;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The base state is transferred too; without this call a clone would lose whatever
        // Component serializes.
        Component::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Numbers, "m_Numbers");
        transfer.Transfer(m_Target, "m_Target");
        transfer.Transfer(m_Asset, "m_Asset");
    }
    ZOLVA_INLINE_TRANSFER_SLOTS

    static void RegisterClass()
    {
        Object::RegisterClass(kTestCloneComponentClassID, kComponentClassID, "TestCloneComponent",
                              sizeof(TestCloneComponent), &Object::ProduceHelper<TestCloneComponent>, false);
    }
};

// Runs during static initialization, ahead of the test environment's SetUp, so the class is
// already listed when classes are initialized. The bool merely gives the lambda a variable to
// initialize.
inline const bool g_TestCloneComponentRegistered = [] {
    Object::RegisterClassCallbacks(kTestCloneComponentClassID, &TestCloneComponent::RegisterClass, nullptr, nullptr, nullptr);
    return true;
}();

// Player (hidden, at (1, 2, 3), layer 5) with a transform and a part whose target is the child
// game object; its child Hand (at (0, 1, 0)) has a part whose target is the root's transform.
// Both parts reference an asset outside the hierarchy.
class CloneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Must exist before MakeGameObject runs, because each part takes its reference from
        // m_Asset.
        m_Asset = ProduceTestObject<TestNamedAsset>(kTestNamedAssetClassID);
        m_Asset->SetName("Asset");
        m_Root = MakeGameObject("Player", Vector3f(1, 2, 3), 11);
        m_Hand = MakeGameObject("Hand", Vector3f(0, 1, 0), 22);
        // Keeps (0, 1, 0) as an offset from the new parent instead of preserving Hand's world
        // position.
        m_Hand->GetTransform()->SetParent(m_Root->GetTransform(), kLocalPositionStays);
        // The targets are set here because each part refers to the other game object's side, which
        // exists only after both calls above.
        Part(*m_Root).m_Target = PPtr<Object>(m_Hand);
        Part(*m_Hand).m_Target = PPtr<Object>(m_Root->GetTransform());
        m_Root->SetLayer(5);
        m_Hand->SetActive(true);
        m_Root->SetActive(true);
        // A non-zero value, so that a copy reading 0 proves the flags were reset and not carried
        // over.
        m_Root->SetHideFlags(1);
        // Only the root is listed: Hand is destroyed with its parent's hierarchy, and listing it
        // as well would destroy it twice.
        m_Roots.push_back(m_Root);
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_Roots)
            DestroyGameObjectHierarchy(*gameObject);
        // The asset belongs to no hierarchy, so it needs its own call; it goes after the parts
        // that refer to it.
        DestroySingleObject(m_Asset);
    }

    GameObject* MakeGameObject(const char* name, const Vector3f& position, int value)
    {
        GameObject* gameObject = ProduceTestObject<GameObject>(kGameObjectClassID);
        Transform* transform = ProduceTestObject<Transform>(kTransformClassID);
        auto* part = ProduceTestObject<TestCloneComponent>(kTestCloneComponentClassID);
        // The order matters: the transform takes index 0 and the part index 1, which is where Part
        // looks.
        gameObject->AppendComponentRaw(transform);
        gameObject->AppendComponentRaw(part);
        gameObject->SetName(name);
        transform->SetLocalPosition(position);
        part->m_Value = value;
        // 200 values of 4 bytes make 800 bytes, more than three 256-byte blocks. Value 11 gives
        // 11000 to 11199 and value 22 gives 22000 to 22199, so the two lists cannot be mistaken
        // for each other.
        for (int i = 0; i < 200; ++i)
            part->m_Numbers.push_back(value * 1000 + i);
        part->m_Asset = PPtr<Object>(m_Asset);
        // Drops anything recorded while the object was being produced.
        part->m_AwakeModes.clear();
        return gameObject;
    }
    // The cast is unchecked, so the game object must have a TestCloneComponent at index 1. It
    // serves copies too, as long as cloning keeps the component order.
    static TestCloneComponent& Part(const GameObject& gameObject)
    {
        return static_cast<TestCloneComponent&>(gameObject.GetComponentAtIndex(1));
    }
    // Lets null through, so a call can be wrapped before its result is checked. Since a failed
    // ASSERT leaves the test at once, a copy recorded here first is still destroyed in TearDown.
    GameObject* Keep(GameObject* gameObject)
    {
        if (gameObject != nullptr)
            m_Roots.push_back(gameObject);
        return gameObject;
    }

    TestNamedAsset* m_Asset = nullptr;
    GameObject* m_Root = nullptr;
    GameObject* m_Hand = nullptr;
    std::vector<GameObject*> m_Roots;
};

TEST_F(CloneTest, GameObjectCloneCopiesTheHierarchyAndRemapsItsReferences)
{
    // Activation during set-up may have left entries, and the later check that the sources stay
    // empty would then say nothing about cloning.
    Part(*m_Root).m_AwakeModes.clear();
    Part(*m_Hand).m_AwakeModes.clear();
    Object* result = InstantiateObject(m_Root);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->GetClassID(), kGameObjectClassID);
    GameObject* copy = Keep(static_cast<GameObject*>(result));
    EXPECT_NE(copy, m_Root);
    EXPECT_STREQ(copy->GetName(), "Player(Clone)");
    EXPECT_STREQ(m_Root->GetName(), "Player") << "the source keeps its name";
    EXPECT_EQ(copy->GetLayer(), 5u);

    Transform* copyTransform = copy->GetTransform();
    ASSERT_NE(copyTransform, nullptr);
    EXPECT_NE(copyTransform, m_Root->GetTransform());
    EXPECT_EQ(copyTransform->GetParent(), nullptr);
    ASSERT_EQ(copyTransform->GetChildrenCount(), 1);
    Transform& copyChild = copyTransform->GetChild(0);
    EXPECT_EQ(copyChild.GetParent(), copyTransform);
    GameObject& copyHand = copyChild.GetGameObject();
    EXPECT_NE(&copyHand, m_Hand);
    EXPECT_STREQ(copyHand.GetName(), "Hand");
    // Root (1, 2, 3) plus local (0, 1, 0) gives (1, 3, 3), which holds only if the copied child
    // kept its offset and hangs under a copy of the root's position.
    const Vector3f handPosition = copyChild.GetPosition();
    EXPECT_FLOAT_EQ(handPosition.x, 1.0f);
    EXPECT_FLOAT_EQ(handPosition.y, 3.0f);
    EXPECT_FLOAT_EQ(handPosition.z, 3.0f);
    EXPECT_EQ(m_Root->GetTransform()->GetChildrenCount(), 1) << "the source hierarchy is untouched";

    ASSERT_EQ(copy->GetComponentCount(), 2);
    TestCloneComponent& rootPart = Part(*copy);
    TestCloneComponent& handPart = Part(copyHand);
    EXPECT_NE(&rootPart, &Part(*m_Root));
    EXPECT_EQ(rootPart.GetGameObjectPtr(), copy);
    EXPECT_EQ(copy->GetComponentClassIDAtIndex(1), kTestCloneComponentClassID);
    EXPECT_EQ(rootPart.m_Value, 11);
    EXPECT_EQ(handPart.m_Value, 22);
    EXPECT_EQ(handPart.m_Numbers, Part(*m_Hand).m_Numbers) << "state spanning several blocks arrives whole";
    // The two targets cross, root part to child and child part to root. Finishing one game object
    // before creating the other would leave one reference without a copy to name.
    EXPECT_EQ(rootPart.m_Target.GetInstanceID(), copyHand.GetInstanceID()) << "internal reference to a game object";
    EXPECT_EQ(handPart.m_Target.GetInstanceID(), copyTransform->GetInstanceID()) << "internal reference to a transform";
    EXPECT_EQ(rootPart.m_Asset.GetInstanceID(), m_Asset->GetInstanceID()) << "an asset reference keeps its target";
    EXPECT_EQ(Part(*m_Root).m_Target.GetInstanceID(), m_Hand->GetInstanceID());

    for (Object* object : std::initializer_list<Object*>{copy, copyTransform, &rootPart, &copyHand, &handPart})
        EXPECT_EQ(object->GetHideFlags(), 0) << object->GetClassName();
    EXPECT_EQ(m_Root->GetHideFlags(), 1);
    // The one-element list also rules out a second awake call.
    EXPECT_EQ(rootPart.m_AwakeModes, (std::vector<int>{kInstantiateOrCreateFromCodeAwakeFromLoad}));
    EXPECT_EQ(handPart.m_AwakeModes, (std::vector<int>{kInstantiateOrCreateFromCodeAwakeFromLoad}));
    EXPECT_TRUE(Part(*m_Root).m_AwakeModes.empty()) << "sources are not awakened";
    EXPECT_TRUE(copy->IsActive());
    EXPECT_TRUE(copy->GetActiveGONode().IsLinked());
    EXPECT_TRUE(copyHand.GetActiveGONode().IsLinked());
}

TEST_F(CloneTest, ComponentCloneCopiesItsWholeGameObject)
{
    Object* result = InstantiateObject(&Part(*m_Root));
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->GetClassID(), kTestCloneComponentClassID);
    auto* part = static_cast<TestCloneComponent*>(result);
    // Cloning a component returns the matching component, so the copy's game object is fetched
    // from it; TearDown destroys hierarchies, not components.
    GameObject* copy = Keep(part->GetGameObjectPtr());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, m_Root);
    // The returned pointer is the part inside the copied game object, not a separate instance.
    EXPECT_EQ(&Part(*copy), part);
    EXPECT_STREQ(copy->GetName(), "Player(Clone)") << "renaming a component renames its game object";
    EXPECT_STREQ(m_Root->GetName(), "Player");
    ASSERT_EQ(copy->GetTransform()->GetChildrenCount(), 1);
    EXPECT_EQ(part->m_Target.GetInstanceID(), copy->GetTransform()->GetChild(0).GetGameObject().GetInstanceID());
}

TEST_F(CloneTest, InactiveSourceGivesAnInactiveUnlinkedCopy)
{
    // Only the root is switched off. Hand's own flag stays true, yet it counts as inactive because
    // its parent is.
    m_Root->SetActive(false);
    GameObject* copy = Keep(static_cast<GameObject*>(InstantiateObject(m_Root)));
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->IsSelfActive());
    EXPECT_FALSE(copy->IsActive());
    EXPECT_FALSE(copy->GetActiveGONode().IsLinked());
    GameObject& copyHand = copy->GetTransform()->GetChild(0).GetGameObject();
    EXPECT_TRUE(copyHand.IsSelfActive()) << "the child keeps its own flag";
    EXPECT_FALSE(copyHand.IsActive());
    EXPECT_FALSE(copyHand.GetActiveGONode().IsLinked());
}

TEST_F(CloneTest, PoseCloneWaitsForTheCallerToAwaken)
{
    CloneRemapTable table;
    // A rotation of 90 degrees about z: the sine and cosine of the half angle, 45 degrees, are
    // both the square root of 0.5.
    const Quaternionf quarterTurn(0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f));
    GameObject* copy = Keep(static_cast<GameObject*>(InstantiateWithPose(m_Root, Vector3f(10, 0, 0), quarterTurn, table)));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetName(), "Player(Clone)");
    // The asset has no entry, since it is referenced but not copied.
    EXPECT_EQ(table.size(), 6u) << "two game objects, two transforms, two parts";
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.first < b.first; }));
    const Vector3f position = copy->GetTransform()->GetPosition();
    // The given position replaces the root's own (1, 2, 3); adding the two would give x = 11.
    EXPECT_FLOAT_EQ(position.x, 10.0f);
    EXPECT_FLOAT_EQ(position.y, 0.0f);
    const Quaternionf rotation = copy->GetTransform()->GetRotation();
    EXPECT_NEAR(rotation.z, quarterTurn.z, 1e-6f);
    EXPECT_NEAR(rotation.w, quarterTurn.w, 1e-6f);
    // Until the caller passes the table on, the copy has its state and pose but has had no awake
    // call and is not linked as active.
    EXPECT_TRUE(Part(*copy).m_AwakeModes.empty());
    EXPECT_FALSE(copy->GetActiveGONode().IsLinked());

    AwakeAndActivateClones(table);
    EXPECT_EQ(Part(*copy).m_AwakeModes, (std::vector<int>{kInstantiateOrCreateFromCodeAwakeFromLoad}));
    EXPECT_EQ(copy->GetHideFlags(), 0);
    EXPECT_TRUE(copy->GetActiveGONode().IsLinked());
}

TEST(Clone, SingleObjectCloneRemapsSelfReferencesAndKeepsOthers)
{
    ObjectScope scope;
    TestLinkObject* other = scope.Add(ProduceLinkObject(1));
    TestLinkObject* source = scope.Add(ProduceLinkObject(42));
    source->m_Label = std::string(300, 'x');
    // Holds one reference to the source itself and one to a separate object, so a single list
    // covers both the remapped and the untouched case.
    source->m_Strong = {PPtr<Object>(source), PPtr<Object>(other)};
    source->m_Weak = PPtr<Object>(other);

    auto* copy = static_cast<TestLinkObject*>(InstantiateObject(source));
    ASSERT_NE(copy, nullptr);
    scope.Add(copy);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->GetClassID(), kTestLinkObjectClassID);
    EXPECT_EQ(copy->m_Value, 42);
    EXPECT_EQ(copy->m_Label, source->m_Label);
    ASSERT_EQ(copy->m_Strong.size(), 2u);
    EXPECT_EQ(copy->m_Strong[0].GetInstanceID(), copy->GetInstanceID()) << "a reference to the source names the copy";
    EXPECT_EQ(copy->m_Strong[1].GetInstanceID(), other->GetInstanceID());
    EXPECT_EQ(copy->m_Weak.GetInstanceID(), other->GetInstanceID());
    // Remapping must change the copy's list alone; the source still refers to itself.
    EXPECT_EQ(source->m_Strong[0].GetInstanceID(), source->GetInstanceID());

    TestNamedAsset* asset = scope.Add(ProduceTestObject<TestNamedAsset>(kTestNamedAssetClassID));
    asset->SetName("Coin");
    Object* assetCopy = scope.Add(InstantiateObject(asset));
    ASSERT_NE(assetCopy, nullptr);
    EXPECT_STREQ(assetCopy->GetName(), "Coin(Clone)") << "the name travels with the state, then gets the suffix";
    EXPECT_STREQ(asset->GetName(), "Coin");
}

TEST(Clone, NullProducesNothing)
{
    // Comparing the instance count before and after shows that neither null call left an object
    // registered, which the null results alone would not reveal.
    const size_t before = InstanceIDMap::GetSize();
    CloneRemapTable table;
    EXPECT_EQ(InstantiateObject(nullptr), nullptr);
    EXPECT_EQ(InstantiateWithPose(nullptr, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), table), nullptr);
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(InstanceIDMap::GetSize(), before);
}
} // namespace
