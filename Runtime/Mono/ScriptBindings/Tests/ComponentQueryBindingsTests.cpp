/*
 * Calls managed methods by class and method name and checks what component queries on engine
 * objects hand back to scripts. A test builds game objects through the fixture, passes their
 * wrappers to the managed side, then compares the returned wrapper by pointer, an array by length
 * and class, or a result as text. Pointer equality means that one engine object must show up as
 * the same wrapper on both sides. Objects are remembered by instance ID and destroyed after each
 * test, even one that failed.
 */
#include <gtest/gtest.h>

#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/Transform.h"

using namespace BindingsTest;

namespace
{
class ComponentQueryBindingsTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // IDs are looked up again instead of keeping pointers, because a test may have destroyed
        // its object already, as the one with Doomed does.
        for (InstanceID id : m_Made)
            DestroyObjectImmediately(FindLiveObject(id), false);
    }

    GameObject* Make(const char* name, const char* transformClass = "Transform")
    {
        // The class names form a list ended by null, so each object gets just one component, its
        // transform.
        GameObject* gameObject = CreateGameObject(name, transformClass, nullptr);
        m_Made.push_back(gameObject->GetInstanceID());
        return gameObject;
    }

    std::vector<InstanceID> m_Made;
};
}

TEST_F(ComponentQueryBindingsTest, GenericFastPathFindsOnlyTheRequestedType)
{
    GameObject* plain = Make("Plain");
    EXPECT_EQ(CallOk("QueryCalls", "FastTransform", {Wrap(plain)}), Wrap(plain->GetTransform()));
    // A plain Transform is not a RectTransform, so the answer is null even though the receiver is
    // itself a transform.
    EXPECT_EQ(CallOk("QueryCalls", "FastRect", {Wrap(plain->GetTransform())}), nullptr);
    GameObject* ui = Make("Ui", "RectTransform");
    EXPECT_EQ(CallOk("QueryCalls", "FastRect", {Wrap(ui->GetTransform())}), Wrap(ui->GetTransform()));
}

TEST_F(ComponentQueryBindingsTest, FastPathOnADestroyedReceiverClearsTheSlotThenRaises)
{
    GameObject* gameObject = Make("Doomed");
    ScriptingObject* wrapper = Wrap(gameObject);
    DestroyObjectImmediately(gameObject, false);

    ScriptingClass* klass = ScriptingClassFromName(EngineImage(), "ZolvaEngine", "GameObject");
    ScriptingMethod* fastPath = ScriptingClassFindMethod(klass, "GetComponentFastPath", 2);
    ASSERT_NE(fastPath, nullptr);
    // The slot starts out holding the wrapper, so finding null in it afterwards proves that the
    // call wrote there. The method is given the address one pointer past the result, &slot[1], and
    // has to step back to reach slot[0]. That address is a plain value and so is passed through a
    // pointer to slotEnd, while the type object is passed directly.
    void* slot[2] = {wrapper, nullptr};
    void* slotEnd = &slot[1];
    ScriptingObject* type = ScriptingClassGetSystemType(ScriptingClassFromName(EngineImage(), "ZolvaEngine", "Transform"));
    void* arguments[] = {type, &slotEnd};
    ScriptingException* exception = nullptr;
    ScriptingMethodInvoke(fastPath, wrapper, arguments, &exception);
    EXPECT_EQ(Describe(exception), "System.NullReferenceException: ");
    EXPECT_EQ(slot[0], nullptr);
}

TEST_F(ComponentQueryBindingsTest, ArraysListsAndChildren)
{
    GameObject* root = Make("Root");
    GameObject* child = Make("Child", "RectTransform");
    GameObject* hidden = Make("Hidden");
    child->GetTransform()->SetParent(root->GetTransform());
    hidden->GetTransform()->SetParent(root->GetTransform());
    hidden->SetActive(false);

    EXPECT_EQ(Unbox<int>(CallOk("QueryCalls", "CountComponents", {Wrap(root)})), 1);
    auto* typed = static_cast<ScriptingArray*>(CallOk("QueryCalls", "TypedArray", {Wrap(root)}));
    ASSERT_EQ(ScriptingArrayLength(typed), 1);
    EXPECT_STREQ(ScriptingClassGetName(ScriptingObjectGetClass(typed)), "Transform[]");

    uint8_t withInactive = 1, activeOnly = 0;
    // With inactive objects included the count is Root, Child and Hidden, 3; without them Hidden
    // drops out and 2 remain. The starting transform counts itself.
    EXPECT_EQ(Unbox<int>(CallOk("QueryCalls", "CountTransformsBelow", {Wrap(root->GetTransform()), &withInactive})), 3);
    EXPECT_EQ(Unbox<int>(CallOk("QueryCalls", "CountTransformsBelow", {Wrap(root->GetTransform()), &activeOnly})), 2);
    EXPECT_EQ(CallOk("QueryCalls", "InChildren", {Wrap(root)}), Wrap(child->GetTransform()));

    // An inactive root contributes nothing, and nothing below it is active either.
    root->SetActive(false);
    EXPECT_EQ(CallOk("QueryCalls", "InChildren", {Wrap(root)}), nullptr);
}

TEST_F(ComponentQueryBindingsTest, FindObjectsOfTypeAndDestroyOfNull)
{
    GameObject* gameObject = Make("Findable");
    EXPECT_NE(Unbox<uint8_t>(CallOk("QueryCalls", "FindsTransform", {Wrap(gameObject->GetTransform())})), 0);
    CallOk("QueryCalls", "DestroyNull", {});
}

TEST_F(ComponentQueryBindingsTest, ManagedComponentBodies)
{
    GameObject* root = Make("Root");
    GameObject* child = Make("Child", "RectTransform");
    child->GetTransform()->SetParent(root->GetTransform());
    struct Case
    {
        const char* call;
        const char* expected;
    };
    // Root carries a plain Transform and its child a RectTransform, so asking root alone for
    // RectTransform gives null while the search through children finds it. The generic
    // GetComponents gives an array of the asked type, the form taking a type object a Component[].
    const Case cases[] = {
        {"GetComponent<RectTransform>", "null"},
        {"Component.GetComponent<Transform>", "Transform"},
        {"Component.GetComponent(type)", "Transform"},
        {"GetComponentInChildren<RectTransform>", "RectTransform"},
        {"GetComponentInChildren<NeedsTransform>", "null"},
        {"GetComponentInChildren<IEnumerable>", "null"},
        {"GetComponents<Transform>", "Transform[]"},
        {"GetComponents(type)", "Component[]"},
        {"Component.GetComponents<Transform>", "Transform[]"},
        // The engine refuses a second transform: the typed form answers null rather than raising.
        {"AddComponent<Transform>", "null"},
        {"AddComponent(type)", "null"},
        {"gameObject", "self"},
    };
    for (const Case& c : cases)
    {
        BindingsLogRecorder quiet;
        EXPECT_EQ(ToString(CallOk("ApiBodyCalls", "Components", {Wrap(root), ScriptingStringNew(c.call)})), c.expected) << c.call;
    }
}
