/*
 * Tests loading assets from an AssetBundle through managed calls, using a bundle built in memory
 * around live game objects. The fixture fills the bundle's container, each test passes the
 * bundle's managed wrapper to static methods of AssetBundleCalls, and the returned wrappers are
 * turned back into native pointers for comparison. The container's contents and order decide the
 * expected results, so a new entry in SetUp affects the tests that load everything or search by
 * name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Mono/Bindings/Tests/BindingsTestSupport.h"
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
        Add("prefabs/hero.prefab", m_Hero);
        // The second entry under the same key gives one name two assets. A load of "hero" then has
        // to choose by type: the game object entry comes first, the transform entry second.
        Add("prefabs/hero.prefab", m_Hero->GetTransform());
        Add("prefabs/other.prefab", m_Other);
    }
    void TearDown() override
    {
        DestroyObjectImmediately(m_Hero, false);
        DestroyObjectImmediately(m_Other, false);
        // Goes through the ID rather than m_Bundle, because a test may already have destroyed the
        // bundle. The lookup then finds nothing and the stale pointer is never touched.
        if (Object* bundle = FindLiveObject(m_BundleID))
            DestroySingleObject(bundle);
    }

    void Add(const char* key, Object* asset)
    {
        // The entry refers to the asset through a PPtr, so the bundle does not own the objects and
        // TearDown destroys them separately.
        m_Bundle->m_Container.insert(AssetBundle::Container::value_type(key, AssetInfo{0, 0, PPtr<Object>(asset)}));
        m_BundleID = m_Bundle->GetInstanceID();
    }
    ScriptingObject* Wrapper() { return GetOrCreateScriptingWrapper(m_Bundle); }

    // Unpacks a managed array of wrappers into the native objects behind them, keeping the order,
    // so that results can be compared with a plain vector.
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

ScriptingString* Str(const char* text)
{
    return ScriptingStringNew(text);
}
}

// "Hero" matches the key "prefabs/hero.prefab" without its folder, extension or case. Asking for a
// Transform passes over the game object stored first and returns the second entry.
TEST_F(AssetBundleBindingsTest, LoadAssetAnswersTheFirstEntryOfTheType)
{
    ScriptingObject* wrapper = Wrapper();
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(CallOk("AssetBundleCalls", "LoadTransform", { wrapper, Str("Hero") })),
              m_Hero->GetTransform());
    EXPECT_EQ(ScriptingObjectGetCachedPtr(CallOk("AssetBundleCalls", "LoadGameObject", { wrapper, Str("prefabs/hero.prefab") })),
              m_Hero);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(CallOk("AssetBundleCalls", "LoadAny", { wrapper, Str("other") })), m_Other);
    // The name exists, but its one entry is a game object, so the typed load gives null and no
    // exception, just as an unknown name does.
    EXPECT_EQ(CallOk("AssetBundleCalls", "LoadTransform", { wrapper, Str("other") }), nullptr);
    EXPECT_EQ(CallOk("AssetBundleCalls", "LoadAny", { wrapper, Str("missing") }), nullptr);
}

TEST_F(AssetBundleBindingsTest, SubAssetsComeInContainerOrderOnePerEntry)
{
    ScriptingObject* wrapper = Wrapper();
    EXPECT_EQ(Elements(CallOk("AssetBundleCalls", "LoadEverything", { wrapper })),
              (std::vector<Object*>{ m_Hero, m_Hero->GetTransform(), m_Other }));
    // Only the transform qualifies as a component. The game object under the same name is left
    // out, not converted.
    EXPECT_EQ(Elements(CallOk("AssetBundleCalls", "LoadAllComponents", { wrapper, Str("hero") })),
              std::vector<Object*>{ m_Hero->GetTransform() });
    EXPECT_TRUE(Elements(CallOk("AssetBundleCalls", "LoadWithNullType", { wrapper })).empty()) << "a null type fits nothing";
}

TEST_F(AssetBundleBindingsTest, ArgumentsAndReceiverAreChecked)
{
    ScriptingObject* wrapper = Wrapper();
    struct Case { const char* method; ScriptingString* name; const char* error; };
    const Case cases[] = {
        { "LoadAny", nullptr, "System.NullReferenceException: The name of the asset to load must not be null." },
        { "LoadAny", Str(""), "System.ArgumentException: The name of the asset to load must not be empty." },
        { "LoadWithoutType", Str("hero"), "System.NullReferenceException: The type of the asset to load must not be null." },
    };
    for (const Case& c : cases)
    {
        // Starts at null for each case, so an exception from the previous case cannot be mistaken
        // for this one's.
        ScriptingException* exception = nullptr;
        Call("AssetBundleCalls", c.method, { wrapper, c.name }, &exception);
        EXPECT_EQ(Describe(exception), c.error) << c.method;
    }

    // Destroys the native bundle while its managed wrapper is still held, so the call below
    // reaches the binding with a receiver that has no native object behind it.
    DestroySingleObject(m_Bundle);
    ScriptingException* exception = nullptr;
    Call("AssetBundleCalls", "LoadAny", { wrapper, Str("hero") }, &exception);
    EXPECT_EQ(Describe(exception), "System.NullReferenceException: ") << "a destroyed bundle";
}
