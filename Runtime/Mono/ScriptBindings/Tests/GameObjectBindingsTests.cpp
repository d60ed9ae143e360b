/*
 * Checks the game object and component calls that scripts use, by running managed GameObjectCalls
 * methods and comparing their results with the state of the engine objects behind the wrappers.
 * Objects come either from the engine through Make or from the managed constructor through Adopt,
 * and both end up in one list of instance IDs that TearDown destroys. CallOk serves the calls that
 * should succeed, while expected exceptions are collected through Call and compared as type and
 * message.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/Tests/CoreObjectTestSupport.h"

using namespace BindingsTest;

namespace
{
class GameObjectBindingsTest : public testing::Test
{
protected:
    void TearDown() override
    {
        for (InstanceID id : m_Made)
            DestroyObjectImmediately(FindLiveObject(id), false);
    }

    GameObject* Make(const char* name)
    {
        return Adopt(CreateGameObject(name, "Transform", nullptr));
    }

    // Hands an object made elsewhere, such as by the managed constructor, to the fixture for
    // destruction. It returns its argument so that Make can wrap the creation call in it.
    GameObject* Adopt(GameObject* gameObject)
    {
        m_Made.push_back(gameObject->GetInstanceID());
        return gameObject;
    }

    // The cast is unchecked, so the wrapper has to belong to a game object.
    GameObject* Engine(ScriptingObject* wrapper)
    {
        return static_cast<GameObject*>(ScriptingObjectGetCachedPtr(wrapper));
    }

    std::vector<InstanceID> m_Made;
};
}

TEST_F(GameObjectBindingsTest, ManagedConstructorCreatesAndBindsTheGameObject)
{
    struct Case
    {
        const char* name;
        const char* expected;
    };
    // A null name is accepted and replaced by the default "New Game Object".
    const Case cases[] = {{"Made", "Made"}, {nullptr, "New Game Object"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        ScriptingObject* wrapper = CallOk("GameObjectCalls", "Create", {Str(c.name)});
        GameObject* gameObject = Engine(wrapper);
        ASSERT_NE(gameObject, nullptr);
        Adopt(gameObject);
        EXPECT_STREQ(gameObject->GetName(), c.expected);
        // The binding is checked in both directions: Engine went from the wrapper to the object,
        // and here the object must lead back to the same wrapper and share its instance ID.
        EXPECT_EQ(gameObject->GetCachedScriptingObject(), wrapper);
        EXPECT_EQ(ScriptingObjectGetInstanceID(wrapper), gameObject->GetInstanceID());
        ASSERT_NE(gameObject->GetTransform(), nullptr);
    }
}

TEST_F(GameObjectBindingsTest, TransformAndGameObjectAccessorsShareWrappers)
{
    GameObject* gameObject = Make("Owner");
    ScriptingObject* wrapper = GetOrCreateScriptingWrapper(gameObject);
    ScriptingObject* transform = CallOk("GameObjectCalls", "TransformOf", {wrapper});
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(transform), gameObject->GetTransform());
    EXPECT_EQ(CallOk("GameObjectCalls", "ComponentTransform", {transform}), transform);
    EXPECT_EQ(CallOk("GameObjectCalls", "ComponentGameObject", {transform}), wrapper);
}

TEST_F(GameObjectBindingsTest, DetachedComponentHasNoTransform)
{
    auto* component = ProduceTestObject<TestPartComponent>(kTestPartComponentClassID);
    ScriptingObject* wrapper = GetOrCreateScriptingWrapper(component);
    ScriptingException* exception = nullptr;
    Call("GameObjectCalls", "ComponentTransform", {wrapper}, &exception);
    // Without a game object the two accessors differ: asking for the transform raises, while
    // asking for the game object answers null.
    EXPECT_EQ(Describe(exception), "ZolvaEngine.ZolvaException: The component is not attached to any game object!");
    EXPECT_EQ(CallOk("GameObjectCalls", "ComponentGameObject", {wrapper}), nullptr);
    // This component never entered m_Made, so the test destroys it itself.
    DestroySingleObject(component);
}

TEST_F(GameObjectBindingsTest, TagsAreCheckedByName)
{
    GameObject* gameObject = Make("Tagged");
    ScriptingObject* transform = GetOrCreateScriptingWrapper(gameObject->GetTransform());
    struct Case
    {
        const char* tag;
        bool expected;
        const char* exception;
    };
    // A new object answers to "Untagged". "Player" is a defined tag that it does not carry, so the
    // result is false, whereas the undefined "Nope" and a null name raise.
    const Case cases[] = {
        {"Untagged", true, nullptr},
        {"Player", false, nullptr},
        {nullptr, false, "System.NullReferenceException: Tag: tag name is null."},
        {"Nope", false, "ZolvaEngine.ZolvaException: Tag: Nope is not defined."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tag != nullptr ? c.tag : "null");
        ScriptingException* exception = nullptr;
        ScriptingObject* result = Call("GameObjectCalls", "CompareTag", {transform, Str(c.tag)}, &exception);
        if (c.exception != nullptr)
        {
            EXPECT_EQ(Describe(exception), c.exception);
            continue;
        }
        ASSERT_EQ(exception, nullptr) << Describe(exception);
        EXPECT_EQ(Unbox<uint8_t>(result) != 0, c.expected);
    }
}

TEST_F(GameObjectBindingsTest, FindGameObjectsWithTagCollectsActiveCarriers)
{
    GameObject* player = Make("Hero");
    // The tag changes while the object is inactive, and the lookup for "Player" below must find
    // the object under it after it is activated again.
    player->Deactivate(0);
    player->SetTag(6);
    player->Activate();

    ScriptingObject* none = CallOk("GameObjectCalls", "WithTag", {Str("Finish")});
    // A defined tag that nobody carries gives an empty array, not null; only the undefined tag
    // further down raises.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(ScriptingArrayLength(static_cast<ScriptingArray*>(none)), 0);

    auto* found = static_cast<ScriptingArray*>(CallOk("GameObjectCalls", "WithTag", {Str("Player")}));
    ASSERT_EQ(ScriptingArrayLength(found), 1);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(*ScriptingArrayElementRef(found, 0)), player);

    ScriptingException* exception = nullptr;
    Call("GameObjectCalls", "WithTag", {Str("Nope")}, &exception);
    EXPECT_EQ(Describe(exception), "ZolvaEngine.ZolvaException: Tag: Nope is not defined.");
}

TEST_F(GameObjectBindingsTest, LayersActivityAndLayerNames)
{
    GameObject* gameObject = Make("Layered");
    ScriptingObject* wrapper = GetOrCreateScriptingWrapper(gameObject);
    int layer = 9;
    EXPECT_EQ(Unbox<int>(CallOk("GameObjectCalls", "SetLayer", {wrapper, &layer})), 9);
    {
        // The inner scope limits the recorder to the call with layer 40. That value is refused
        // with one log entry, and the layer stays 9 from the call before.
        BindingsLogRecorder recorder;
        int outside = 40;
        EXPECT_EQ(Unbox<int>(CallOk("GameObjectCalls", "SetLayer", {wrapper, &outside})), 9);
        EXPECT_EQ(recorder.entries.size(), 1u);
    }

    EXPECT_EQ(ToString(CallOk("GameObjectCalls", "Activity", {wrapper})), "self/hierarchy");
    uint8_t off = 0;
    CallOk("GameObjectCalls", "SetActive", {wrapper, &off});
    EXPECT_EQ(ToString(CallOk("GameObjectCalls", "Activity", {wrapper})), "-/-");
    // The flag travels as one byte, and 2 shows that a nonzero value other than 1 also switches
    // the object on.
    uint8_t on = 2;
    CallOk("GameObjectCalls", "SetActive", {wrapper, &on});
    EXPECT_TRUE(gameObject->IsActive());

    int props = 9;
    EXPECT_EQ(ToString(CallOk("GameObjectCalls", "LayerName", {&props})), "Props");
    EXPECT_EQ(Unbox<int>(CallOk("GameObjectCalls", "LayerIndex", {Str("Props")})), 9);
    // An unknown layer name gives -1 and raises nothing, unlike an unknown tag.
    EXPECT_EQ(Unbox<int>(CallOk("GameObjectCalls", "LayerIndex", {Str("Nope")})), -1);
}

TEST_F(GameObjectBindingsTest, FindAndSilentSendMessage)
{
    GameObject* root = Make("FindRoot");
    GameObject* child = Make("FindChild");
    child->GetTransform()->SetParent(root->GetTransform());
    // The slash walks from parent to child, so this finds FindChild only because it was put under
    // FindRoot above.
    EXPECT_EQ(CallOk("GameObjectCalls", "Find", {Str("FindRoot/FindChild")}), GetOrCreateScriptingWrapper(child));
    EXPECT_EQ(CallOk("GameObjectCalls", "Find", {Str("Nowhere")}), nullptr);

    // Created after the lookups, so the empty list speaks for Send alone: a message that no
    // component handles leaves no log entry.
    BindingsLogRecorder recorder;
    CallOk("GameObjectCalls", "Send", {GetOrCreateScriptingWrapper(root), Str("NobodyHasThis")});
    EXPECT_TRUE(recorder.entries.empty());
}
