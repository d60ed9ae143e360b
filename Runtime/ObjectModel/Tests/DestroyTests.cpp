/*
 * Checks the order in which immediate destruction deletes objects, and the cases in which it
 * refuses and logs an error instead. Make builds game objects and AddHook attaches a component
 * whose callbacks let a test call back into destruction while it is under way. Deletions are
 * recorded through WatchDeletion into the shared TickLog, and error texts are read through
 * LogCapture. Since pointers are useless after a deletion, the tests note instance IDs beforehand
 * and ask FindLiveObject whether an object still exists.
 */
#include <gtest/gtest.h>

#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/Tests/BehaviourTestSupport.h"
#include "Runtime/ObjectModel/Tests/ObjectModelTestSupport.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
class DestroyTest : public testing::Test
{
protected:
    void SetUp() override { TickLog().clear(); }
    void TearDown() override
    {
        // Objects a test has already destroyed are looked up as null, and destroying null does
        // nothing.
        for (InstanceID id : m_Created)
            DestroyObjectImmediately(FindLiveObject(id), false);
    }

    GameObject* Make(const char* name, Transform* parent = nullptr)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        // Only roots are recorded for TearDown, because a child is destroyed together with its
        // parent.
        if (parent != nullptr)
            gameObject->GetTransform()->SetParent(parent);
        else
            m_Created.push_back(gameObject->GetInstanceID());
        return gameObject;
    }

    HookComponent* AddHook(GameObject& gameObject)
    {
        return static_cast<HookComponent*>(AddComponent(gameObject, kHookComponentClassID, nullptr, nullptr));
    }

    std::vector<InstanceID> m_Created;
};

TEST_F(DestroyTest, HierarchiesAreDeletedBottomUp)
{
    GameObject* parent = Make("Parent");
    GameObject* first = Make("First", parent->GetTransform());
    GameObject* second = Make("Second", parent->GetTransform());
    GameObject* grandChild = Make("GrandChild", first->GetTransform());
    struct Watched
    {
        Object* object;
        const char* name;
    };
    const Watched watched[] = {
        {parent, "Parent"},
        {parent->GetTransform(), "Parent.Transform"},
        {AddHook(*parent), "Parent.Hook"},
        {first, "First"},
        {first->GetTransform(), "First.Transform"},
        {second, "Second"},
        {second->GetTransform(), "Second.Transform"},
        {grandChild, "GrandChild"},
        {grandChild->GetTransform(), "GrandChild.Transform"},
    };
    // The IDs are gathered while the objects are alive; after the destruction, w.object may no
    // longer be dereferenced.
    std::vector<InstanceID> ids;
    for (const Watched& w : watched)
    {
        WatchDeletion(*w.object, w.name);
        ids.push_back(w.object->GetInstanceID());
    }

    DestroyObjectImmediately(parent, false);
    // Children go before their parent, and siblings in the order they were attached: First with
    // its GrandChild, then Second. Within one game object the components go first, in the order
    // they were added, so Parent.Transform precedes Parent.Hook and Parent itself comes last.
    EXPECT_EQ(TickLog(), (std::vector<std::string>{"deleted:GrandChild.Transform", "deleted:GrandChild", "deleted:First.Transform",
                                                   "deleted:First", "deleted:Second.Transform", "deleted:Second",
                                                   "deleted:Parent.Transform", "deleted:Parent.Hook", "deleted:Parent"}));
    for (InstanceID id : ids)
        EXPECT_EQ(FindLiveObject(id), nullptr);
}

TEST_F(DestroyTest, DestroyingAChildDetachesIt)
{
    GameObject* parent = Make("Parent");
    GameObject* child = Make("Child", parent->GetTransform());
    DestroyObjectImmediately(child, false);
    // The parent must drop its link to the child's transform, or it would keep pointing at a
    // deleted object.
    EXPECT_EQ(parent->GetTransform()->GetChildrenCount(), 0);
}

TEST_F(DestroyTest, ComponentRefusals)
{
    GameObject* gameObject = Make("Obj");
    Component* filter = AddComponent(*gameObject, kMeshFilterClassID, nullptr, nullptr);
    Component* body = AddComponent(*gameObject, kRigidbodyClassID, nullptr, nullptr);
    // The joint depends on the Rigidbody, which is what makes the removal of body fail below.
    AddComponent(*gameObject, kHingeJointClassID, nullptr, nullptr);
    InstanceID filterID = filter->GetInstanceID();
    InstanceID bodyID = body->GetInstanceID();

    std::string error;
    // CanRemoveComponent only answers and fills in the error text; DestroyObjectImmediately
    // further down logs the same reason and leaves the component in place.
    EXPECT_FALSE(CanRemoveComponent(*body, &error));
    EXPECT_EQ(error, "Can't remove Rigidbody because HingeJoint depends on it");
    EXPECT_FALSE(CanRemoveComponent(*gameObject->GetTransform(), &error));
    EXPECT_EQ(error, "Can't destroy Transform component of 'Obj'. If you want to destroy the game object, please call 'Destroy' on the game object instead. Destroying the transform component is not allowed.");

    LogCapture capture;
    DestroyObjectImmediately(body, false);
    DestroyObjectImmediately(gameObject->GetTransform(), false);
    std::string log = capture.Take();
    EXPECT_NE(log.find("Can't remove Rigidbody because HingeJoint depends on it"), std::string::npos) << log;
    EXPECT_NE(log.find("Can't destroy Transform component of 'Obj'."), std::string::npos) << log;
    // The body is compared by ID lookup, so the check does not depend on the pointer still being
    // valid.
    EXPECT_EQ(FindLiveObject(bodyID), body);
    EXPECT_NE(gameObject->GetTransform(), nullptr);

    // No class requires a MeshFilter; the removal tells the remaining components.
    DestroyObjectImmediately(filter, false);
    EXPECT_EQ(FindLiveObject(filterID), nullptr);
    // Four components less the filter: Transform, Rigidbody and HingeJoint remain.
    EXPECT_EQ(gameObject->GetComponentCount(), 3);

    // Skipping the dependency check lets the transform go.
    Transform* transform = gameObject->GetTransform();
    // The second argument skips the check that refused this same transform above. The game object
    // lives on without a transform and is destroyed in TearDown.
    DestroyObjectImmediately(transform, true);
    EXPECT_EQ(gameObject->GetTransform(), nullptr);
}

TEST_F(DestroyTest, RefusedDuringActivationAndSecondDestruction)
{
    GameObject* gameObject = Make("Obj");
    InstanceID id = gameObject->GetInstanceID();
    HookComponent* hook = AddHook(*gameObject);
    // Called from inside SetActive(false), when the object is halfway through its change of state;
    // the destruction must be refused and the object stay alive.
    hook->m_OnDeactivate = [gameObject] { DestroyObjectImmediately(gameObject, false); };
    {
        LogCapture capture;
        gameObject->SetActive(false);
        std::string log = capture.Take();
        EXPECT_NE(log.find("Cannot destroy GameObject while it is being activated or deactivated."), std::string::npos) << log;
        EXPECT_EQ(FindLiveObject(id), gameObject);
    }
    // A callback left in place would try to destroy the object again at any later deactivation and
    // add messages to the next capture.
    hook->m_OnDeactivate = nullptr;
    gameObject->SetActive(true);

    // Both calls come while the outer destruction is in progress, one for the game object and one
    // for the component being told. Each must be refused with its own message, and neither may
    // delete anything early.
    hook->m_OnWillBeDestroyed = [gameObject, hook] {
        DestroyObjectImmediately(gameObject, false);
        DestroyObjectImmediately(hook, false);
    };
    {
        LogCapture capture;
        DestroyObjectImmediately(gameObject, false);
        std::string log = capture.Take();
        const std::string twice = "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
        size_t first = log.find(twice);
        EXPECT_NE(first, std::string::npos) << log;
        // The second search starts behind the end of the first match, so it succeeds only if the
        // message was logged twice.
        EXPECT_NE(log.find(twice, first + twice.size()), std::string::npos) << log;
    }
    // The refused inner calls do not stop the outer one, which still completes.
    EXPECT_EQ(FindLiveObject(id), nullptr);
}

TEST_F(DestroyTest, RefusedWhileImmediateDestructionIsDisabled)
{
    GameObject* gameObject = Make("Obj");
    Component* light = AddComponent(*gameObject, kLightClassID, nullptr, nullptr);
    // This is a global switch, not a setting of one object. It is turned back before the checks,
    // because TearDown relies on immediate destruction to remove the game object.
    SetDisableImmediateDestroy(true);
    LogCapture capture;
    DestroyObjectImmediately(light, false);
    DestroyObjectImmediately(gameObject, false);
    std::string log = capture.Take();
    SetDisableImmediateDestroy(false);
    EXPECT_NE(log.find("Destroying components immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. You must use Destroy instead."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. You must use Destroy instead."),
              std::string::npos)
        << log;
    // Transform and Light are both still there, so neither the component nor its game object was
    // touched.
    EXPECT_EQ(gameObject->GetComponentCount(), 2);
}

TEST_F(DestroyTest, DetachedComponentsAndOtherObjects)
{
    // Created without a game object, so there is no owner to remove it from; WillBeDestroyed must
    // run all the same before the object is deleted.
    Object* detached = Object::Produce(kHookComponentClassID, 0, kMemBaseObject, kCreateObjectDefault);
    bool told = false;
    static_cast<HookComponent*>(detached)->m_OnWillBeDestroyed = [&] { told = true; };
    InstanceID id = detached->GetInstanceID();
    DestroyObjectImmediately(detached, false);
    EXPECT_TRUE(told);
    EXPECT_EQ(FindLiveObject(id), nullptr);
    DestroyObjectImmediately(nullptr, false);
}
} // namespace
