/*
 * Drives the managed asset bundle calls against a bundle whose container is filled by hand, so no
 * bundle file is read. Tests pass the bundle's managed wrapper to the script and compare the
 * native pointers cached in the returned wrappers with the fixture's objects, or compare the text
 * the script made of the outcome. Two tests destroy the native bundle while its wrapper lives on,
 * which separates errors raised for the arguments from those raised for the dead receiver.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/AssetBundle.h"

using namespace BindingsTest;

namespace
{
// A bundle made in memory whose entries name live objects: "hero" stores a game object, then its
// transform; "other" stores another game object.
class AssetBundleBindingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Hero = CreateGameObject("Hero", "Transform", nullptr);
        m_Other = CreateGameObject("Other", "Transform", nullptr);
        m_Bundle = static_cast<AssetBundle*>(Object::Produce(AssetBundle::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // The same key goes in twice on purpose. The container keeps both entries, the game object
        // before its transform, and the first-match and order tests depend on that.
        Add("prefabs/hero.prefab", m_Hero);
        Add("prefabs/hero.prefab", m_Hero->GetTransform());
        Add("prefabs/other.prefab", m_Other);
    }
    void TearDown() override
    {
        DestroyObjectImmediately(m_Hero, false);
        DestroyObjectImmediately(m_Other, false);
        // Looked up by ID because some tests destroy the bundle themselves, after which m_Bundle
        // points at freed memory. The lookup then gives null and nothing is destroyed twice.
        if (Object* bundle = FindLiveObject(m_BundleID))
            DestroySingleObject(bundle);
    }

    void Add(const char* key, Object* asset)
    {
        m_Bundle->m_Container.insert(AssetBundle::Container::value_type(key, AssetInfo{0, 0, PPtr<Object>(asset)}));
        // Remembered while the bundle is alive, since the ID can't be read from it once a test has
        // destroyed it.
        m_BundleID = m_Bundle->GetInstanceID();
    }
    // Needs a live bundle, so tests that destroy it fetch the wrapper first.
    ScriptingObject* Wrapper() { return GetOrCreateScriptingWrapper(m_Bundle); }

    // Turns a managed array back into native pointers in the same order, so results are compared
    // by identity with the fixture's objects. An empty array gives an empty vector.
    static std::vector<Object*> Elements(ScriptingObject* array)
    {
        std::vector<Object*> objects;
        auto* typed = static_cast<ScriptingArray*>(array);
        for (int i = 0; i < ScriptingArrayLength(typed); ++i)
            objects.push_back(static_cast<Object*>(ScriptingObjectGetCachedPtr(*ScriptingArrayElementRef(typed, i))));
        return objects;
    }

    GameObject* m_Hero = nullptr;
    GameObject* m_Other = nullptr;
    AssetBundle* m_Bundle = nullptr;
    InstanceID m_BundleID = 0;
};

// Gives the System.Type object of an engine class, for script methods that take the wanted type as
// an argument.
ScriptingObject* TypeOf(const char* nameSpace, const char* name)
{
    return ScriptingClassGetSystemType(ScriptingClassFromName(EngineImage(), nameSpace, name));
}
}

TEST_F(AssetBundleBindingsTest, LoadAssetAnswersTheFirstEntryOfTheType)
{
    ScriptingObject* wrapper = Wrapper();
    ASSERT_NE(wrapper, nullptr);
    // "Hero" matches "prefabs/hero.prefab" without its folder, extension or exact case. Of the two
    // entries under that key the game object comes first but is no Transform, so the second one is
    // the answer.
    EXPECT_EQ(ScriptingObjectGetCachedPtr(CallOk("AssetBundleCalls", "LoadTransform", {wrapper, Str("Hero")})),
              m_Hero->GetTransform());
    EXPECT_EQ(ScriptingObjectGetCachedPtr(CallOk("AssetBundleCalls", "LoadGameObject", {wrapper, Str("prefabs/hero.prefab")})),
              m_Hero);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(CallOk("AssetBundleCalls", "LoadAny", {wrapper, Str("other")})), m_Other);
    // A name that matches without an entry of the type, and a name that matches nothing, both give
    // null. Neither raises, or CallOk would fail the test.
    EXPECT_EQ(CallOk("AssetBundleCalls", "LoadTransform", {wrapper, Str("other")}), nullptr);
    EXPECT_EQ(CallOk("AssetBundleCalls", "LoadAny", {wrapper, Str("missing")}), nullptr);
}

TEST_F(AssetBundleBindingsTest, SubAssetsComeInContainerOrderOnePerEntry)
{
    ScriptingObject* wrapper = Wrapper();
    // Three entries give three elements, although two of them share a key.
    EXPECT_EQ(Elements(CallOk("AssetBundleCalls", "LoadEverything", {wrapper})),
              (std::vector<Object*>{m_Hero, m_Hero->GetTransform(), m_Other}));
    // The name selects both "hero" entries, and the component type then drops the game object.
    EXPECT_EQ(Elements(CallOk("AssetBundleCalls", "LoadAllComponents", {wrapper, Str("hero")})),
              std::vector<Object*>{m_Hero->GetTransform()});
    EXPECT_TRUE(Elements(CallOk("AssetBundleCalls", "LoadWithNullType", {wrapper})).empty()) << "a null type fits nothing";
}

TEST_F(AssetBundleBindingsTest, ArgumentsAndReceiverAreChecked)
{
    ScriptingObject* wrapper = Wrapper();
    struct Case
    {
        const char* method;
        ScriptingString* name;
        const char* error;
    };
    // The third case has a valid name, so it gets past the name checks and reaches the one for the
    // type.
    const Case cases[] = {
        {"LoadAny", nullptr, "System.NullReferenceException: The name of the asset to load must not be null."},
        {"LoadAny", Str(""), "System.ArgumentException: The name of the asset to load must not be empty."},
        {"LoadWithoutType", Str("hero"), "System.NullReferenceException: The type of the asset to load must not be null."},
    };
    for (const Case& c : cases)
    {
        // Starts at null for each case, so an earlier exception can't stand in for one that was
        // not raised.
        ScriptingException* exception = nullptr;
        Call("AssetBundleCalls", c.method, {wrapper, c.name}, &exception);
        EXPECT_EQ(Describe(exception), c.error) << c.method;
    }

    // The wrapper outlives the native object. The arguments are valid now, so the error is about
    // the receiver, and its empty message tells it apart from the argument errors above.
    DestroySingleObject(m_Bundle);
    ScriptingException* exception = nullptr;
    Call("AssetBundleCalls", "LoadAny", {wrapper, Str("hero")}, &exception);
    EXPECT_EQ(Describe(exception), "System.NullReferenceException: ") << "a destroyed bundle";
}

TEST_F(AssetBundleBindingsTest, ArgumentsAreRefusedBeforeTheEngineIsAsked)
{
    ScriptingObject* wrapper = Wrapper();
    ScriptingObject* anyType = TypeOf("ZolvaEngine", "Object");
    // A destroyed bundle would raise an empty null reference in the engine: these never get there.
    DestroySingleObject(m_Bundle);
    // The script answers with the name of the exception's class as text, so nothing escapes to
    // CallOk.
    EXPECT_EQ(ToString(CallOk("ApiBodyCalls", "BundleLoad", {wrapper, Str(""), anyType})), "ArgumentException");
    EXPECT_EQ(ToString(CallOk("ApiBodyCalls", "BundleLoad", {wrapper, nullptr, anyType})), "NullReferenceException");
    EXPECT_EQ(ToString(CallOk("ApiBodyCalls", "BundleLoad", {wrapper, Str("hero"), nullptr})), "NullReferenceException");
}

TEST_F(AssetBundleBindingsTest, RequestLoadsItsAssetOnAsking)
{
    ScriptingObject* wrapper = Wrapper();
    struct Case
    {
        bool withBundle;
        const char* name;
        const char* typeName;
        bool all;
        const char* expected;
    };
    // An empty name is refused when one asset is asked for, but with all set it means the whole
    // bundle: "GameObject" then finds the hero and the other object. A single asset of the wrong
    // type gives null, and a request without a bundle raises, whether for one asset or for all.
    const Case cases[] = {
        {true, "prefabs/hero.prefab", "Transform", false, "Transform"},
        {true, "prefabs/other.prefab", "Transform", false, "null"},
        {true, "", "Object", false, "ArgumentException"},
        {false, "prefabs/hero.prefab", "Object", false, "NullReferenceException"},
        {true, "prefabs/hero.prefab", "Object", true, "GameObject;Transform;"},
        {true, "", "GameObject", true, "GameObject;GameObject;"},
        {false, "", "Object", true, "NullReferenceException"},
    };
    for (const Case& c : cases)
    {
        uint8_t all = c.all;
        ScriptingObject* answer = CallOk("ApiBodyCalls", "BundleRequest",
                                         {c.withBundle ? wrapper : nullptr, Str(c.name), TypeOf("ZolvaEngine", c.typeName), &all});
        EXPECT_EQ(ToString(answer), c.expected) << c.name << " " << c.typeName << (c.all ? " all" : "");
    }
}
