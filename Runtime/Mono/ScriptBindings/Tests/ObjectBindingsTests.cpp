/*
 * Calls the managed ObjectCalls methods from native code and checks how the engine's object
 * bindings treat live, null and destroyed objects. Engine objects come from Make, which notes
 * their instance IDs for TearDown. A scripting wrapper can outlive its engine object, and
 * DestroyedWrapper produces exactly that state. CallOk serves the calls that must succeed, Call
 * with an exception pointer those that must raise.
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

using namespace BindingsTest;

namespace
{
// The text ends after the colon and space, so it is the whole description of an exception with an
// empty message and also the prefix of one with a message.
const char* const kNullReference = "System.NullReferenceException: ";

// Game objects made by a test, destroyed at its end unless the test destroyed them first.
class ObjectBindingsTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // IDs are kept instead of pointers because a test may already have destroyed the object,
        // which would leave a pointer dangling; the lookup gives null for such an ID.
        for (InstanceID id : m_Made)
            DestroyObjectImmediately(FindLiveObject(id), false);
    }

    GameObject* Make(const char* name)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_Made.push_back(gameObject->GetInstanceID());
        return gameObject;
    }

    // A wrapper whose engine object is gone.
    ScriptingObject* DestroyedWrapper()
    {
        GameObject* gameObject = Make("Doomed");
        // The wrapper has to be made while the object is alive. The ID stays in m_Made, where
        // TearDown finds no live object for it.
        ScriptingObject* wrapper = GetOrCreateScriptingWrapper(gameObject);
        DestroyObjectImmediately(gameObject, false);
        return wrapper;
    }

    std::vector<InstanceID> m_Made;
};

bool CallBool(const char* method, std::vector<void*> arguments)
{
    // A managed bool comes back boxed as a single byte, hence the uint8_t and the comparison with
    // zero.
    return Unbox<uint8_t>(CallOk("ObjectCalls", method, std::move(arguments))) != 0;
}
}

TEST_F(ObjectBindingsTest, NameCrossesBothWays)
{
    GameObject* gameObject = Make("Alpha");
    ScriptingObject* wrapper = GetOrCreateScriptingWrapper(gameObject);
    EXPECT_EQ(ToString(CallOk("ObjectCalls", "GetName", {wrapper})), "Alpha");

    // The last character takes two bytes in UTF-8, so the string conversion is tested beyond
    // ASCII.
    CallOk("ObjectCalls", "SetName", {wrapper, ScriptingStringNew("Beta \xc3\xa9")});
    EXPECT_STREQ(gameObject->GetName(), "Beta \xc3\xa9");
    // A null managed string is accepted and leaves the name empty.
    CallOk("ObjectCalls", "SetName", {wrapper, nullptr});
    EXPECT_STREQ(gameObject->GetName(), "");
}

TEST_F(ObjectBindingsTest, NullOrDestroyedReceiverRaisesEmptyNullReference)
{
    ScriptingObject* destroyed = DestroyedWrapper();
    int flags = 1;
    struct Case
    {
        const char* method;
        bool withArgument;
    };
    const Case cases[] = {{"GetName", false}, {"SetName", true}, {"SetHideFlags", true}};
    for (ScriptingObject* receiver : {static_cast<ScriptingObject*>(nullptr), destroyed})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.method << (receiver == nullptr ? " on null" : " on destroyed"));
            std::vector<void*> arguments{receiver};
            // A managed string is passed as the object reference itself, an int as the address of
            // its value.
            if (c.withArgument)
                arguments.push_back(std::string(c.method) == "SetName" ? static_cast<void*>(ScriptingStringNew("x")) : &flags);
            ScriptingException* exception = nullptr;
            Call("ObjectCalls", c.method, arguments, &exception);
            // The engine raises with an empty message; a null receiver may already be refused by
            // the managed call with the runtime's own text.
            if (receiver == nullptr)
                EXPECT_EQ(Describe(exception).rfind(kNullReference, 0), 0u) << Describe(exception);
            else
                EXPECT_EQ(Describe(exception), kNullReference);
        }
    }
}

TEST_F(ObjectBindingsTest, ToStringNamesTheEngineClassAndAcceptsDestroyedObjects)
{
    ScriptingObject* wrapper = GetOrCreateScriptingWrapper(Make("Alpha"));
    EXPECT_EQ(ToString(CallOk("ObjectCalls", "Describe", {wrapper})), "Alpha (ZolvaEngine.GameObject)");
    EXPECT_EQ(ToString(CallOk("ObjectCalls", "Describe", {DestroyedWrapper()})), "null");
}

TEST_F(ObjectBindingsTest, HideFlagsReachTheEngineObject)
{
    GameObject* gameObject = Make("Hidden");
    int flags = 61;
    CallOk("ObjectCalls", "SetHideFlags", {GetOrCreateScriptingWrapper(gameObject), &flags});
    // The value arrives whole, with no bit masked off on the way.
    EXPECT_EQ(gameObject->GetHideFlags(), 61);
}

// A wrapper whose engine object is gone is still a real managed reference: the overloaded
// comparison calls it null, the plain reference check does not. Two different destroyed wrappers
// therefore also compare equal to each other, while a live object equals only itself here.
TEST_F(ObjectBindingsTest, DestroyedWrapperComparesEqualToNull)
{
    ScriptingObject* first = DestroyedWrapper();
    ScriptingObject* second = DestroyedWrapper();
    ScriptingObject* live = GetOrCreateScriptingWrapper(Make("Live"));
    ScriptingObject* other = GetOrCreateScriptingWrapper(Make("Other"));

    EXPECT_TRUE(CallBool("IsNull", {first}));
    EXPECT_FALSE(CallBool("IsTrue", {first}));
    EXPECT_FALSE(CallBool("IsReferenceNull", {first}));
    EXPECT_TRUE(CallBool("IsNull", {nullptr}));
    EXPECT_TRUE(CallBool("AreEqual", {nullptr, nullptr}));
    EXPECT_TRUE(CallBool("AreEqual", {first, second}));
    EXPECT_TRUE(CallBool("EqualsText", {first}));
    // A live wrapper hashes to its nonzero instance ID, a destroyed one to 0, so the hash code
    // changes when the engine object is destroyed.
    EXPECT_EQ(Unbox<int>(CallOk("ObjectCalls", "HashCode", {first})), 0);
    EXPECT_EQ(Unbox<int>(CallOk("ObjectCalls", "InstanceID", {first})), 0);

    EXPECT_FALSE(CallBool("IsNull", {live}));
    EXPECT_TRUE(CallBool("IsTrue", {live}));
    EXPECT_FALSE(CallBool("AreEqual", {live, other}));
    EXPECT_TRUE(CallBool("AreNotEqual", {live, other}));
    EXPECT_TRUE(CallBool("AreEqual", {live, live}));
    EXPECT_FALSE(CallBool("AreEqual", {live, first}));
    EXPECT_FALSE(CallBool("EqualsText", {live}));
    const int hash = Unbox<int>(CallOk("ObjectCalls", "HashCode", {live}));
    EXPECT_EQ(hash, Unbox<int>(CallOk("ObjectCalls", "InstanceID", {live})));
    EXPECT_EQ(hash, ScriptingObjectGetInstanceID(live));
    EXPECT_NE(hash, 0);
}

TEST_F(ObjectBindingsTest, InstantiateRefusesNullAndDestroyedOriginals)
{
    ScriptingException* exception = nullptr;
    Call("ObjectCalls", "Instantiate", {nullptr}, &exception);
    EXPECT_EQ(Describe(exception), "System.ArgumentException: The Object you want to instantiate is null.");
    // Unlike null, a destroyed original does not get the argument error, although it compares
    // equal to null; it raises the same empty null reference error as a destroyed receiver.
    Call("ObjectCalls", "Instantiate", {DestroyedWrapper()}, &exception);
    EXPECT_EQ(Describe(exception), kNullReference);
}

TEST_F(ObjectBindingsTest, InstantiateReturnsTheCloneWrapper)
{
    GameObject* original = Make("Alpha");
    ScriptingObject* clone = CallOk("ObjectCalls", "Instantiate", {GetOrCreateScriptingWrapper(original)});
    auto* copy = static_cast<GameObject*>(ScriptingObjectGetCachedPtr(clone));
    ASSERT_NE(copy, nullptr);
    // The clone did not come from Make, so its ID is added by hand for TearDown to destroy it.
    m_Made.push_back(copy->GetInstanceID());
    EXPECT_NE(copy, original);
    EXPECT_STREQ(copy->GetName(), "Alpha(Clone)");
    // The clone's cached wrapper is the very object the call returned, so there is no second
    // wrapper for it.
    EXPECT_EQ(copy->GetCachedScriptingObject(), clone);
}

TEST_F(ObjectBindingsTest, DestroyImmediateIgnoresTheAssetFlagAndAcceptsNull)
{
    for (uint8_t allowAssets : {uint8_t(0), uint8_t(1)})
    {
        GameObject* gameObject = Make("Gone");
        // Read before the destruction, since gameObject dangles after DestroyNow and only the ID
        // can still be looked up.
        const InstanceID id = gameObject->GetInstanceID();
        ScriptingObject* wrapper = GetOrCreateScriptingWrapper(gameObject);
        CallOk("ObjectCalls", "DestroyNow", {wrapper, &allowAssets});
        EXPECT_EQ(FindLiveObject(id), nullptr);
        EXPECT_TRUE(CallBool("IsNull", {wrapper}));
    }
    uint8_t flag = 0;
    // CallOk expects no exception, so destroying null has to pass quietly.
    CallOk("ObjectCalls", "DestroyNow", {nullptr, &flag});
}
