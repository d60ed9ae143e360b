/*
 * Runs managed code that loads resources by path and type, reads a text asset and follows an asset
 * bundle creation request. The fixture fills a resource manager's container by hand and installs
 * it in its game manager slot before the test body runs. Tests call static methods of the managed
 * class ResourceCalls and compare the native object behind the returned wrapper with the one
 * stored. The bundle test uses no container: it points a managed request at an operation on its
 * own stack.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/AssetBundle.h"
#include "Runtime/Serialization/AssetBundleCreateOperation.h"
#include "Runtime/Serialization/ResourceManager.h"

using namespace BindingsTest;

namespace
{
// Runs during static initialisation, before main, so the class is registered by the time SetUp
// produces a ResourceManager. The bool only gives the lambda a place to run.
const bool g_ResourceManagerRegistered = [] {
    RegisterResourceManagerClass();
    return true;
}();

ScriptingObject* TypeOf(const char* name)
{
    return ScriptingClassGetSystemType(ScriptingClassFromName(EngineImage(), "ZolvaEngine", name));
}

// A resource container with a text asset, a prefab whose root carries a rect transform, and a text
// stored under a key with capitals, which a lookup can never reach.
class ResourcesBindingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Resources = static_cast<ResourceManager*>(Object::Produce(ResourceManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        SetGameManagerAt(kGameManagerSlotResourceManager, m_Resources);
        // The length is passed because the text holds a zero byte: built from the bare literal,
        // the string would end at "second" and leave nothing to cut.
        m_Text = MakeText(std::string("first line\nsecond\0after the zero", 31));
        m_Prefab = CreateGameObject("Hero", "RectTransform", nullptr);
        m_Resources->m_Container.insert({"texts/welcome", PPtr<Object>(m_Text)});
        m_Resources->m_Container.insert({"prefabs/hero", PPtr<Object>(m_Prefab)});
        m_Resources->m_Container.insert({"Texts/Unreachable", PPtr<Object>(MakeText("never"))});
    }
    void TearDown() override
    {
        // Cleared first, so that the slot does not point to a destroyed manager.
        SetGameManagerAt(kGameManagerSlotResourceManager, nullptr);
        DestroySingleObject(m_Resources);
        // IDs are kept instead of pointers because a test may destroy a text itself, as the zero
        // byte test does with m_Text; a kept pointer would dangle here.
        for (InstanceID id : m_Texts)
            DestroySingleObject(FindLiveObject(id));
        DestroyObjectImmediately(m_Prefab, false);
    }

    TextAsset* MakeText(const std::string& text)
    {
        auto* asset = static_cast<TextAsset*>(Object::Produce(TextAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        asset->SetScriptText(text);
        m_Texts.push_back(asset->GetInstanceID());
        return asset;
    }

    // Returns the native object behind the script's result, so that it compares directly with the
    // fixture's pointers. An exception in the managed call fails the test through CallOk.
    Object* Load(const char* path, const char* typeName)
    {
        return static_cast<Object*>(ScriptingObjectGetCachedPtr(CallOk("ResourceCalls", "Load", {Str(path), TypeOf(typeName)})));
    }

    ResourceManager* m_Resources = nullptr;
    TextAsset* m_Text = nullptr;
    GameObject* m_Prefab = nullptr;
    std::vector<InstanceID> m_Texts;
};
}

TEST_F(ResourcesBindingsTest, LoadByPathAndType)
{
    struct Case
    {
        const char* path;
        const char* type;
        Object* expected;
    };
    // "TEXTS/WELCOME" folds to "texts/welcome" and matches, while "Texts/Unreachable" folds to
    // "texts/unreachable" and misses its own key. The type then decides what is returned: the hero
    // answers as a game object or through a component it carries, so RectTransform and Transform
    // both give its rect transform, and AssetBundle gives null.
    const Case cases[] = {
        {"texts/welcome", "TextAsset", m_Text},
        {"Texts/Welcome", "TextAsset", m_Text},
        {"TEXTS/WELCOME", "Object", m_Text},
        {"texts/welcome", "GameObject", nullptr},
        {"Texts/Unreachable", "TextAsset", nullptr},
        {"prefabs/hero", "GameObject", m_Prefab},
        {"prefabs/hero", "RectTransform", m_Prefab->GetTransform()},
        {"prefabs/hero", "Transform", m_Prefab->GetTransform()},
        {"prefabs/hero", "AssetBundle", nullptr},
        {"prefabs/missing", "Object", nullptr},
        {"", "Object", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Load(c.path, c.type), c.expected) << c.path << " as " << c.type;

    // Only A-Z fold: a capital outside them stays as it is.
    m_Resources->m_Container.insert({"texts/\xc3\x84pfel", PPtr<Object>(m_Text)});
    // The bytes c3 84 and c3 a4 are UTF-8 for capital and small A with umlaut. Folding leaves 84
    // alone, so this path matches and the next one, with a4, does not.
    EXPECT_EQ(Load("TEXTS/\xc3\x84pfel", "TextAsset"), m_Text);
    EXPECT_EQ(Load("texts/\xc3\xa4pfel", "TextAsset"), nullptr);

    // A path alone asks for any object: the text asset there is found.
    EXPECT_EQ(ScriptingObjectGetCachedPtr(CallOk("ResourceCalls", "LoadAny", {Str("Texts/Welcome")})), m_Text);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(CallOk("ResourceCalls", "LoadAny", {Str("Prefabs/Hero")})), m_Prefab);
}

TEST_F(ResourcesBindingsTest, LoadWithANullTypeRaises)
{
    ScriptingException* exception = nullptr;
    Call("ResourceCalls", "Load", {Str("texts/welcome"), nullptr}, &exception);
    EXPECT_EQ(Describe(exception), "System.NullReferenceException: (null)");
}

TEST_F(ResourcesBindingsTest, TextEndsAtTheFirstZeroByte)
{
    EXPECT_EQ(ToString(CallOk("ResourceCalls", "Text", {GetOrCreateScriptingWrapper(m_Text)})),
              "first line\nsecond|first line\nsecond");
    // Fetched while the text is alive: the managed wrapper outlives the native object, and using
    // it afterwards must raise.
    ScriptingObject* wrapper = GetOrCreateScriptingWrapper(m_Text);
    DestroySingleObject(m_Text);
    ScriptingException* exception = nullptr;
    Call("ResourceCalls", "Text", {wrapper}, &exception);
    EXPECT_EQ(Describe(exception), "System.NullReferenceException: ");
}

namespace
{
class TestCreateOperation : public AssetBundleCreateOperation
{
public:
    bool IsDone() const override { return true; }
    float GetProgress() const override { return 1.0f; }
};

}

TEST(AssetBundleCreateRequestBindings, BundleAndCompatibilityFlagOfTheOperation)
{
    ScriptingObject* request = CallOk("ResourceCalls", "MakeCreateRequest", {});
    ASSERT_NE(request, nullptr);
    // Without an operation: no bundle, and switching the check off has nothing to change.
    EXPECT_EQ(CallOk("ResourceCalls", "CreatedBundle", {request}), nullptr);
    CallOk("ResourceCalls", "DisableChecks", {request});

    TestCreateOperation operation;
    OperationField(request) = &operation;
    EXPECT_EQ(CallOk("ResourceCalls", "CreatedBundle", {request}), nullptr) << "no bundle produced yet";
    auto* bundle = static_cast<AssetBundle*>(Object::Produce(AssetBundle::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    operation.m_AssetBundle = bundle;
    EXPECT_EQ(CallOk("ResourceCalls", "CreatedBundle", {request}), GetOrCreateScriptingWrapper(bundle));
    EXPECT_TRUE(operation.m_CompatibilityChecks);
    CallOk("ResourceCalls", "DisableChecks", {request});
    EXPECT_FALSE(operation.m_CompatibilityChecks);
    DestroySingleObject(bundle);
    EXPECT_EQ(CallOk("ResourceCalls", "CreatedBundle", {request}), nullptr) << "a destroyed bundle";
    // The operation lives in this stack frame, so the request must let go of it before the test
    // returns.
    OperationField(request) = nullptr;
}
