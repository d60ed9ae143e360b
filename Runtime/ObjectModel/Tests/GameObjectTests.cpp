/*
 * Exercises game objects and their component lists: queries, adding and removing, activation
 * through the hierarchy, consistency repair and dependency collection. Recorder components append
 * each awake, deactivate and message to a shared event list, so a test can compare the exact order
 * of calls. That list is cleared in SetUp and again inside tests, once the preparation is done.
 * The repair tests damage a list or a back reference by hand, run CheckConsistency, and then check
 * both the log text and the resulting links.
 */
#include <gtest/gtest.h>

#include "Runtime/ObjectModel/DependencyCollector.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/RectTransform.h"
#include "Runtime/ObjectModel/Tests/ObjectModelTestSupport.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
class GameObjectTest : public testing::Test
{
protected:
    void SetUp() override { RecordedEvents().clear(); }
    void TearDown() override
    {
        // All transforms are detached before anything is destroyed, so no object goes away while
        // it is still parent or child of one that is handled later. Objects built without a
        // transform are skipped.
        for (GameObject* gameObject : m_Created)
        {
            if (Transform* transform = gameObject->GetTransform())
                transform->SetParent(nullptr);
        }
        for (GameObject* gameObject : m_Created)
            DestroyGameObjectAndComponents(gameObject);
    }

    // The fixture keeps raw pointers and destroys them in TearDown, so a test must not destroy an
    // object it got from here. New objects are inactive until Activate is called.
    GameObject* Make(const char* name, std::initializer_list<int> classes)
    {
        GameObject* gameObject = MakeGameObject(name, classes);
        m_Created.push_back(gameObject);
        return gameObject;
    }

    std::vector<GameObject*> m_Created;
};

TEST_F(GameObjectTest, ComponentQueriesUseListOrder)
{
    GameObject* go = Make("Query", {kTransformClassID});
    RecorderComponent* first = AddRecorder(*go, "a");
    RecorderComponent* second = AddRecorder(*go, "b");
    EXPECT_EQ(go->GetTransform(), &go->GetComponentAtIndex(0));
    EXPECT_EQ(go->QueryComponentExactType(kRecorderComponentClassID), first);
    // The abstract class has no objects of its own, so an exact query finds nothing, while the
    // query by type below accepts the recorders derived from it.
    EXPECT_EQ(go->QueryComponentExactType(kTestAbstractComponentClassID), nullptr);
    EXPECT_EQ(go->QueryComponentByType(kTestAbstractComponentClassID), first);
    // The transform is a component too and comes first in the list, so it wins over the recorders.
    EXPECT_EQ(go->QueryComponentByType(kComponentClassID), go->GetTransform());
    // The transform and the two recorders make three.
    EXPECT_EQ(go->CountDerivedComponents(kComponentClassID), 3);
    EXPECT_EQ(go->GetComponentIndex(second), 2);
    EXPECT_EQ(go->GetComponentIndex(nullptr), -1);
    // A component has no name of its own: reading and setting go through to its game object.
    EXPECT_STREQ(second->GetName(), "Query");
    second->SetName("Renamed");
    EXPECT_STREQ(go->GetName(), "Renamed");
}

TEST_F(GameObjectTest, AddAndRemoveSendMessagesAndAwake)
{
    GameObject* go = Make("Adds", {kTransformClassID});
    RecorderComponent* existing = AddRecorder(*go, "existing");
    go->Activate();
    RecordedEvents().clear();

    auto* added = static_cast<RecorderComponent*>(Object::Produce(kRecorderComponentClassID, 0, kMemBaseObject, kCreateObjectDefault));
    added->m_Label = "added";
    // A bit that no other component here asks for, so its effect on the combined mask can be seen.
    added->m_SupportedMask = 0x4;
    // Set before the component is added, because adding copies the flags onto it.
    go->SetHideFlags(3);
    go->AddComponentInternal(added);
    EXPECT_EQ(added->GetGameObjectPtr(), go);
    EXPECT_EQ(added->GetHideFlags(), 3);
    // Recorders listen to "OnTransformChanged", so the transform asks for bit 8.
    EXPECT_EQ(go->GetSupportedMessages(), 0xCu);
    // The combined mask is 0x8 | 0x4 = 0xC, and components that were already there are told about
    // the change.
    EXPECT_EQ(existing->m_ToldMask, 0xCu);
    // The new component awakes before the message goes out, and it receives the message about its
    // own arrival.
    EXPECT_EQ(RecordedEvents(), (std::vector<std::string>{"awake:added:8", "message:OnDidAddComponent:existing",
                                                          "message:OnDidAddComponent:added"}));

    RecordedEvents().clear();
    // Removal detaches the component without destroying it, so the test still owns it and destroys
    // it at the end. It is out of the list before the message is sent and so does not hear of its
    // own removal.
    go->RemoveComponentAtIndex(go->GetComponentIndex(added));
    EXPECT_EQ(added->GetGameObjectPtr(), nullptr);
    // The mask is computed anew from what is left, so bit 0x4 disappears with the component that
    // asked for it.
    EXPECT_EQ(go->GetSupportedMessages(), 0x8u);
    EXPECT_EQ(RecordedEvents(), std::vector<std::string>{"message:OnDidRemoveComponent:existing"});
    DestroySingleObject(added);
}

TEST_F(GameObjectTest, LayerRange)
{
    GameObject* go = Make("Layers", {kTransformClassID});
    AddRecorder(*go, "r");
    LogCapture capture;
    // 32 is the first value out of range. It must leave the layer at 0 and send no message, while
    // 31 is the last one accepted.
    go->SetLayer(32);
    std::string log = capture.Take();
    EXPECT_NE(log.find("A game object can only be in one layer. The layer needs to be in the range [0...31]"), std::string::npos);
    EXPECT_EQ(go->GetLayer(), 0u);
    EXPECT_TRUE(RecordedEvents().empty());

    go->SetLayer(31);
    EXPECT_EQ(go->GetLayer(), 31u);
    EXPECT_EQ(RecordedEvents(), std::vector<std::string>{"message:OnLayersChanged:r"});
}

TEST_F(GameObjectTest, ActivationAwakensChildrenFirstAndSkipsInactiveChildren)
{
    GameObject* parent = Make("Parent", {kTransformClassID});
    GameObject* child = Make("Child", {kTransformClassID});
    GameObject* hidden = Make("Hidden", {kTransformClassID});
    AddRecorder(*parent, "parent");
    AddRecorder(*child, "child");
    AddRecorder(*hidden, "hidden");
    child->GetTransform()->SetParent(parent->GetTransform());
    hidden->GetTransform()->SetParent(parent->GetTransform());
    // The parent is still inactive, so this only marks the child as active in itself. It awakes
    // when the parent is activated.
    child->Activate();
    // As after loading: the inactive child's state is known, so the pass leaves it alone.
    EXPECT_FALSE(hidden->IsActive());
    RecordedEvents().clear();

    parent->Activate();
    EXPECT_TRUE(parent->IsActive());
    EXPECT_TRUE(child->IsActive());
    EXPECT_FALSE(hidden->IsActive());
    EXPECT_FALSE(hidden->IsSelfActiveChain());
    // The child awakes before its parent, and the inactive sibling records nothing.
    EXPECT_EQ(RecordedEvents(), (std::vector<std::string>{"awake:child:8", "awake:parent:8"}));

    RecordedEvents().clear();
    // Only the parent is switched off. The child becomes inactive in the hierarchy but keeps its
    // own flag, and again it is handled before its parent.
    parent->Deactivate(0);
    EXPECT_FALSE(child->IsActive());
    EXPECT_TRUE(child->IsSelfActive());
    EXPECT_EQ(RecordedEvents(), (std::vector<std::string>{"deactivate:child", "deactivate:parent"}));
}

TEST_F(GameObjectTest, ReparentingUnderAnInactiveParentDeactivates)
{
    GameObject* parent = Make("InactiveParent", {kTransformClassID});
    GameObject* child = Make("Mover", {kTransformClassID});
    AddRecorder(*child, "mover");
    child->Activate();
    RecordedEvents().clear();
    child->GetTransform()->SetParent(parent->GetTransform());
    EXPECT_FALSE(child->IsActive());
    // The first message arrives while the object is still active, and the second after its
    // deactivation, so a handler of the second already sees the new state.
    EXPECT_EQ(RecordedEvents(), (std::vector<std::string>{"message:OnBeforeTransformParentChanged:mover", "deactivate:mover",
                                                          "message:OnTransformParentChanged:mover"}));
}

TEST_F(GameObjectTest, PersistentGameObjectsAreNeverActive)
{
    GameObject* prefab = Make("Prefab", {kTransformClassID});
    EditorExtension::SetIsPersistent(*prefab, true);
    prefab->Activate();
    // The object's own flag is set as usual. Being persistent only keeps the flag from taking
    // effect.
    EXPECT_TRUE(prefab->IsSelfActive());
    EXPECT_FALSE(prefab->IsActive());
    EditorExtension::SetIsPersistent(*prefab, false);
}

TEST_F(GameObjectTest, ReenteringActivationIsRefused)
{
    GameObject* go = Make("Reentrant", {kTransformClassID});
    RecorderComponent* recorder = AddRecorder(*go, "r");
    go->Activate();
    // The recorder asks for the activation of the same object from inside its deactivate callback,
    // which is the nested call under test.
    recorder->m_ReactivateOnDeactivate = go;
    LogCapture capture;
    go->SetActive(false);
    std::string log = capture.Take();
    EXPECT_NE(log.find("GameObject is already being activated or deactivated."), std::string::npos);
    // The refused call changes nothing, so the outer deactivation runs to its end.
    EXPECT_FALSE(go->IsActive());
    // Cleared so that destroying the object in TearDown cannot call back into it.
    recorder->m_ReactivateOnDeactivate = nullptr;
}

TEST_F(GameObjectTest, ActiveListsFollowTheTag)
{
    GameObject* tagged = Make("Tagged", {kTransformClassID});
    GameObject* untagged = Make("Untagged", {kTransformClassID});
    // The tag is set before activation, since activation puts the object into the list that fits
    // its tag.
    tagged->SetTag(5);
    tagged->Activate();
    untagged->Activate();
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    ASSERT_NE(lists, nullptr);
    // The list head is not an entry itself, so its next node is the first active object.
    EXPECT_EQ(lists->tagged.next->owner, tagged);
    EXPECT_EQ(lists->untagged.next->owner, untagged);
    untagged->Deactivate(0);
    EXPECT_FALSE(untagged->GetActiveGONode().IsLinked());
}

TEST_F(GameObjectTest, EnsureTransformMovesTheTransformFirst)
{
    GameObject* go = Make("Order", {});
    AddRecorder(*go, "r");
    Object* transform = Object::Produce(kTransformClassID, 0, kMemBaseObject, kCreateObjectDefault);
    // The transform lands at index 1, behind the recorder. EnsureTransform has to swap the order,
    // as other code expects it at index 0.
    go->AppendComponentRaw(static_cast<Component*>(transform));
    EXPECT_EQ(go->EnsureTransform(false, false), GameObject::kOneTransformFound);
    EXPECT_EQ(&go->GetComponentAtIndex(0), transform);
    EXPECT_EQ(go->GetComponentClassIDAtIndex(1), kRecorderComponentClassID);
}

TEST_F(GameObjectTest, CheckConsistencyAddsAMissingTransform)
{
    GameObject* go = Make("NoTransform", {});
    AddRecorder(*go, "r");
    LogCapture capture;
    go->CheckConsistency();
    std::string log = capture.Take();
    EXPECT_NE(log.find("Transform component could not be found on game object. Adding one!"), std::string::npos);
    // An absent transform must not also be reported as a duplicate.
    EXPECT_EQ(log.find("multiple Transform"), std::string::npos);
    // The recorder and the new transform, which goes to the front although it was added last.
    ASSERT_EQ(go->GetComponentCount(), 2);
    EXPECT_EQ(go->GetComponentClassIDAtIndex(0), kTransformClassID);
}

// A transform whose entry in its game object's list was lost still names the game object and sits
// under its parent; the game object takes it back rather than adding a second one.
TEST_F(GameObjectTest, CheckConsistencyTakesBackATransformThatStillNamesTheGameObject)
{
    GameObject* parent = Make("Parent", {kTransformClassID});
    GameObject* go = Make("LostEntry", {});
    AddRecorder(*go, "r");
    auto* orphan = static_cast<Transform*>(Object::Produce(kTransformClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // Sets only the reference from component to game object. The game object's own list knows
    // nothing of this transform, which is the damage to be repaired.
    orphan->SetGameObjectInternal(go);
    orphan->SetParent(parent->GetTransform(), kWorldPositionStays);
    ASSERT_EQ(parent->GetTransform()->GetChildrenCount(), 1);

    LogCapture capture;
    go->CheckConsistency();
    EXPECT_NE(capture.Take().find("Taking back the one that names it!"), std::string::npos);
    ASSERT_EQ(go->GetComponentCount(), 2);
    EXPECT_EQ(go->GetTransform(), orphan);
    // The parent still has exactly one child and it is the same object, so the place in the
    // hierarchy survived the repair.
    ASSERT_EQ(parent->GetTransform()->GetChildrenCount(), 1);
    EXPECT_EQ(&parent->GetTransform()->GetChild(0), orphan);
}

TEST_F(GameObjectTest, CheckConsistencyMergesDuplicateTransforms)
{
    GameObject* go = Make("TwoTransforms", {kTransformClassID, kTransformClassID});
    GameObject* child = Make("ChildOfSecond", {kTransformClassID});
    Transform* survivor = static_cast<Transform*>(&go->GetComponentAtIndex(0));
    Transform* extra = static_cast<Transform*>(&go->GetComponentAtIndex(1));
    // The merge destroys the extra transform, so afterwards it can be checked only by ID.
    InstanceID extraID = extra->GetInstanceID();
    // The child hangs below the transform that will go away, so the merge has to move it to the
    // survivor.
    child->GetTransform()->SetParent(extra);

    LogCapture capture;
    go->CheckConsistency();
    std::string log = capture.Take();
    EXPECT_NE(log.find("GameObject has multiple Transform components! Merged into single one."), std::string::npos);
    EXPECT_EQ(go->GetComponentCount(), 1);
    EXPECT_EQ(go->GetTransform(), survivor);
    EXPECT_EQ(InstanceIDToObject(extraID), nullptr);
    EXPECT_EQ(child->GetTransform()->GetParent(), survivor);
    ASSERT_EQ(survivor->GetChildrenCount(), 1);
    EXPECT_EQ(&survivor->GetChild(0), child->GetTransform());
}

TEST_F(GameObjectTest, MergingATransformIntoARectTransformCarriesThePose)
{
    struct Case
    {
        int first;
        int second;
    };
    // Both list orders are tried, because the rect transform must survive wherever it stands. With
    // two of the same kind, the first one stays.
    const Case cases[] = {{kTransformClassID, kRectTransformClassID}, {kRectTransformClassID, kTransformClassID}};
    for (const Case& c : cases)
    {
        GameObject* go = Make("Mixed", {c.first, c.second});
        GameObject* child = Make("Child", {kTransformClassID});
        // The index depends on the case, so both are found by exact class. A rect transform is a
        // transform as well, and a query by type could return either.
        Transform* plain = static_cast<Transform*>(go->QueryComponentExactType(kTransformClassID));
        auto* rect = static_cast<RectTransform*>(go->QueryComponentExactType(kRectTransformClassID));
        // The rotation is 90 degrees about Z. No component of the pose is left at its default, so
        // one that was not carried over would show.
        plain->SetLocalTRS(Vector3f(3.0f, 4.0f, 5.0f), Quaternionf(0.0f, 0.0f, 0.7071068f, 0.7071068f),
                           Vector3f(2.0f, 2.0f, 2.0f));
        child->GetTransform()->SetParent(plain);
        rect->SetHasChanged(false);

        LogCapture capture;
        go->CheckConsistency();
        EXPECT_NE(capture.Take().find("GameObject has multiple Transform components! Merged into single one."),
                  std::string::npos);
        ASSERT_EQ(go->GetComponentCount(), 1);
        EXPECT_EQ(go->GetTransform(), rect);
        EXPECT_EQ(child->GetTransform()->GetParent(), rect);
        EXPECT_FLOAT_EQ(rect->GetLocalPosition().x, 3.0f);
        EXPECT_FLOAT_EQ(rect->GetLocalPosition().z, 5.0f);
        EXPECT_FLOAT_EQ(rect->GetLocalRotation().z, 0.7071068f);
        EXPECT_FLOAT_EQ(rect->GetLocalScale().y, 2.0f);
        // The anchored position has to follow the new local position, x 3 and y 4, or the two
        // would disagree.
        EXPECT_FLOAT_EQ(rect->GetAnchoredPosition().x, 3.0f);
        EXPECT_FLOAT_EQ(rect->GetAnchoredPosition().y, 4.0f);
        // The three bits 0x01, 0x02 and 0x08 must be pending. Others may be set and are ignored.
        EXPECT_EQ(rect->GetPendingChanges() & 0x0B, 0x0B);
        // The scale kind is derived from the scale, so copying the scale without classifying it
        // again would leave it stale.
        EXPECT_EQ(rect->GetScaleKind(), Transform::ClassifyScale(Vector3f(2.0f, 2.0f, 2.0f)));
    }
}

TEST_F(GameObjectTest, MergingTransformsOfOneKindKeepsTheSurvivorsPose)
{
    GameObject* go = Make("Twins", {kTransformClassID, kTransformClassID});
    Transform* survivor = static_cast<Transform*>(&go->GetComponentAtIndex(0));
    Transform* extra = static_cast<Transform*>(&go->GetComponentAtIndex(1));
    survivor->SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    // With two transforms of one kind this pose is discarded, unlike the mixed case, where the
    // pose moves to the rect transform.
    extra->SetLocalPosition(Vector3f(9.0f, 9.0f, 9.0f));
    LogCapture capture;
    go->CheckConsistency();
    ASSERT_EQ(go->GetTransform(), survivor);
    EXPECT_FLOAT_EQ(survivor->GetLocalPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(survivor->GetLocalPosition().y, 0.0f);
}

TEST_F(GameObjectTest, CheckConsistencyRepairsTheComponentList)
{
    GameObject* go = Make("Broken", {kTransformClassID});
    GameObject* other = Make("Other", {kTransformClassID});
    RecorderComponent* orphan = AddRecorder(*go, "orphan");
    // First fault: the component is listed but no longer names its game object.
    orphan->SetGameObjectInternal(nullptr);
    RecorderComponent* twice = AddRecorder(*go, "twice");
    // Second fault: the same component is listed twice.
    go->GetComponentContainerInternal().push_back(ComponentPair{kRecorderComponentClassID, twice});
    RecorderComponent* stolen = AddRecorder(*other, "stolen");
    // Third fault: the list holds a component that belongs to another game object.
    go->GetComponentContainerInternal().push_back(ComponentPair{kRecorderComponentClassID, stolen});
    // Fourth fault: an entry without an object. The pair still carries the class ID, so a message
    // can name the class.
    go->GetComponentContainerInternal().push_back(ComponentPair{kRecorderComponentClassID, nullptr});

    LogCapture capture;
    go->CheckConsistency();
    std::string log = capture.Take();
    for (const char* message :
         {"Object GameObject (named 'Broken') has multiple entries of the same RecorderComponent component. Removing it!",
          "Component RecorderComponent could not be loaded when loading game object. Cleaning up!",
          "Component (RecorderComponent) has a broken GameObject reference. Fixing!",
          "Failed to load component (RecorderComponent)! Removing it!"})
        EXPECT_NE(log.find(message), std::string::npos) << message;

    // Six entries shrink to three: the transform, orphan and twice, in their former order. The
    // second entry of twice, stolen and the null entry are dropped.
    ASSERT_EQ(go->GetComponentCount(), 3);
    EXPECT_EQ(&go->GetComponentAtIndex(1), orphan);
    EXPECT_EQ(&go->GetComponentAtIndex(2), twice);
    EXPECT_EQ(orphan->GetGameObjectPtr(), go);
    EXPECT_EQ(stolen->GetHideFlags(), 61);
    // The foreign component leaves this list but keeps its true owner.
    EXPECT_EQ(stolen->GetGameObjectPtr(), other);
}

TEST_F(GameObjectTest, ComponentCheckConsistencyRelinksItself)
{
    GameObject* go = Make("Relink", {kTransformClassID});
    RecorderComponent* lost = AddRecorder(*go, "lost");
    // Drops the entry just added while the component still names the game object. The repair
    // starts from the component here, not from the game object.
    go->GetComponentContainerInternal().pop_back();
    LogCapture capture;
    lost->CheckConsistency();
    std::string log = capture.Take();
    EXPECT_NE(log.find("CheckConsistency: GameObject does not reference component RecorderComponent. Fixing."), std::string::npos);
    EXPECT_EQ(go->GetComponentIndex(lost), 1);
}
} // namespace

namespace
{
class RecordingCollector : public DependencyCollector
{
public:
    // Keeps the IDs in the order they are marked, with repeats, so the tests can compare whole
    // sequences.
    void MarkInstanceID(InstanceID instanceID) override { marked.push_back(instanceID); }
    std::vector<InstanceID> marked;
};
} // namespace

TEST_F(GameObjectTest, CollectDependenciesMarksComponentsAndOwners)
{
    GameObject* go = Make("Collect", {kTransformClassID});
    RecorderComponent* recorder = AddRecorder(*go, "a");
    RecordingCollector fromGameObject;
    go->CollectDependencies(fromGameObject);
    // The game object marks its components in list order and not itself.
    EXPECT_EQ(fromGameObject.marked, (std::vector<InstanceID>{go->GetTransform()->GetInstanceID(), recorder->GetInstanceID()}));

    RecordingCollector fromComponent;
    recorder->CollectDependencies(fromComponent);
    EXPECT_EQ(fromComponent.marked, (std::vector<InstanceID>{go->GetInstanceID()}));

    // Made directly and not through the fixture, so the test has to destroy it.
    auto* detached = static_cast<Component*>(Object::Produce(kRecorderComponentClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(detached, nullptr);
    RecordingCollector fromDetached;
    detached->CollectDependencies(fromDetached);
    // A component without a game object still marks its owner reference, as ID 0, so a collector
    // must be ready to receive that value.
    EXPECT_EQ(fromDetached.marked, (std::vector<InstanceID>{0}));
    DestroySingleObject(detached);
}
