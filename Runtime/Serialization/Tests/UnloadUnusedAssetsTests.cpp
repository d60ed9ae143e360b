#include "Runtime/Serialization/Tests/PersistentManagerTestSupport.h"

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/Serialization/AssetBundle.h"
#include "Runtime/Serialization/BatchDelete.h"
#include "Runtime/Serialization/UnloadUnusedAssets.h"

namespace
{
// A stand-in for a managed object: the engine object it wraps (0 for a plain managed object)
// and the managed objects its fields reference.
struct FakeManaged
{
    InstanceID wrapped = 0;
    std::vector<FakeManaged*> fields;
};

ScriptingObject* AsScripting(FakeManaged& managed)
{
    return reinterpret_cast<ScriptingObject*>(&managed);
}

struct FakeScan
{
    ManagedLivenessHooks::MarkCallback callback;
    void* userData;
};
std::vector<FakeManaged*> g_Statics;
void (*g_DuringStaticScan)() = nullptr;

void Reach(FakeManaged& managed, FakeScan& scan)
{
    if (managed.wrapped != 0)
        scan.callback(AsScripting(managed), scan.userData);
    for (FakeManaged* field : managed.fields)
        Reach(*field, scan);
}

ManagedLivenessHooks FakeLiveness()
{
    ManagedLivenessHooks hooks;
    hooks.begin = [](int, ManagedLivenessHooks::MarkCallback callback, void* userData) -> void* {
        return new FakeScan{callback, userData};
    };
    hooks.scanStatics = [](void* state) {
        if (g_DuringStaticScan != nullptr)
            g_DuringStaticScan();
        for (FakeManaged* root : g_Statics)
            Reach(*root, *static_cast<FakeScan*>(state));
    };
    hooks.scanFromRoot = [](ScriptingObject* root, void* state) {
        Reach(*reinterpret_cast<FakeManaged*>(root), *static_cast<FakeScan*>(state));
    };
    hooks.finish = [](void* state) { delete static_cast<FakeScan*>(state); };
    hooks.getInstanceID = [](ScriptingObject* wrapper) { return reinterpret_cast<FakeManaged*>(wrapper)->wrapped; };
    return hooks;
}

// A class's own visit that follows only the second link.
void VisitSecondLinkOnly(Object& object, UnusedObjectMarkFunction mark, void* scan)
{
    const TestLoadComponent& component = static_cast<TestLoadComponent&>(object);
    if (component.m_Links.size() > 1)
        mark(component.m_Links[1].GetInstanceID(), scan);
}

class UnloadUnusedAssetsTest : public PersistentManagerTest
{
protected:
    void SetUp() override
    {
        PersistentManagerTest::SetUp();
        InitBatchDelete();
        SetManagedLivenessHooks(FakeLiveness());
        g_Statics.clear();
        g_DuringStaticScan = nullptr;
        m_Path = PathOf("assets.assets");
        FixtureFile file;
        file.Add<TestLoadAsset>(1, kTestLoadAssetClassID, 1, {FixtureLink(0, 2)});
        file.Add<TestTexture2D>(2, kTexture2DClassID, 2);
        for (int i = 3; i <= 8; ++i)
            file.Add<TestLoadAsset>(i, kTestLoadAssetClassID, i);
        file.WriteTo(m_Path);
    }
    void TearDown() override
    {
        for (InstanceID instanceID : m_GameObjects)
        {
            if (auto* gameObject = static_cast<GameObject*>(FindLiveObject(instanceID)))
                DestroyGameObjectHierarchy(*gameObject);
        }
        CleanupBatchDelete();
        SetManagedLivenessHooks(ManagedLivenessHooks());
        PersistentManagerTest::TearDown();
    }

    InstanceID Load(int64_t pathID)
    {
        Object* object = Resolve(m_Path, pathID);
        return object != nullptr ? object->GetInstanceID() : 0;
    }
    static bool IsLive(InstanceID instanceID) { return FindLiveObject(instanceID) != nullptr; }

    std::string Collect()
    {
        StdoutCapture log;
        UnloadUnusedObjects(true);
        return log.Take();
    }

    TestLoadComponent* SceneComponent(std::vector<InstanceID> links)
    {
        auto* component = ProduceTestObject<TestLoadComponent>(kTestLoadComponentClassID);
        for (InstanceID link : links)
            component->m_Links.push_back(PPtr<Object>(link));
        KeepForCleanup(component->GetInstanceID());
        return component;
    }

    std::string m_Path;
    std::vector<InstanceID> m_GameObjects;
};
} // namespace

TEST_F(UnloadUnusedAssetsTest, AssetsReachableFromTheSceneSurviveAndTheRestGo)
{
    const InstanceID material = Load(1);
    const InstanceID texture = m_Manager->GetInstanceIDForPath(m_Path.c_str(), 2);
    ASSERT_NE(PPtr<Object>(texture).Resolve(), nullptr);
    const InstanceID unused = Load(3);
    TestLoadComponent* renderer = SceneComponent({material});
    const size_t liveBefore = InstanceIDMap::GetSize();

    std::string text = Collect();
    EXPECT_TRUE(IsLive(material));
    EXPECT_TRUE(IsLive(texture));
    EXPECT_FALSE(IsLive(unused));
    const std::string expected = "\nUnloading 1 unused Assets to reduce memory usage. Loaded Objects now: " +
                                 std::to_string(liveBefore - 1) + ".\n";
    EXPECT_EQ(text.find(expected), 0u) << text;
    EXPECT_NE(text.find("Total: "), std::string::npos);
    EXPECT_NE(text.find(" ms (FindLiveObjects: "), std::string::npos);
    EXPECT_NE(text.find(" ms  DeleteObjects: "), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 6), " ms)\n\n");

    DestroySingleObject(renderer);
    text = Collect();
    EXPECT_FALSE(IsLive(material));
    EXPECT_FALSE(IsLive(texture));
    EXPECT_NE(text.find("Unloading 2 unused Assets"), std::string::npos);
    EXPECT_NE(PPtr<Object>(material).Resolve(), nullptr) << "an unloaded asset loads again from its file";
}

TEST_F(UnloadUnusedAssetsTest, KeepFlagManagersAndNativeRootsKeepAssets)
{
    const InstanceID kept = Load(3);
    FindLiveObject(kept)->SetHideFlags(32);
    const InstanceID pinned = Load(4);
    const InstanceID dropped = Load(5);
    auto* manager = ProduceTestObject<TestLoadManager>(kTestLoadManagerClassID);
    manager->m_Links.push_back(PPtr<Object>(Load(6)));
    const InstanceID managed = manager->m_Links[0].GetInstanceID();
    GameManagerTable& table = GetGameManagerTable();
    Object* savedSlot = table.managers[kGameManagerSlotResourceManager];
    table.managers[kGameManagerSlotResourceManager] = manager;
    {
        ScopedUnloadRoot root(FindLiveObject(pinned));
        Collect();
    }
    table.managers[kGameManagerSlotResourceManager] = savedSlot;
    DestroySingleObject(manager);
    EXPECT_TRUE(IsLive(kept)) << "hide flag 32";
    EXPECT_TRUE(IsLive(pinned)) << "held by native code";
    EXPECT_TRUE(IsLive(managed)) << "referenced by a project manager";
    EXPECT_FALSE(IsLive(dropped));
}

TEST_F(UnloadUnusedAssetsTest, AssetsReferencedFromManagedMemorySurvive)
{
    const InstanceID fromStatic = Load(3);
    const InstanceID fromField = Load(4);
    const InstanceID fromDetached = Load(5);

    FakeManaged staticWrapper{fromStatic, {}};
    FakeManaged holder{0, {&staticWrapper}};
    g_Statics.push_back(&holder);

    GameObject* gameObject = CreateGameObject("Scripted", "Transform", nullptr);
    m_GameObjects.push_back(gameObject->GetInstanceID());
    auto* script = ProduceTestObject<TestScriptComponent>(kMonoBehaviourClassID);
    gameObject->AppendComponentRaw(script);
    FakeManaged fieldWrapper{fromField, {}};
    FakeManaged scriptInstance{script->GetInstanceID(), {&fieldWrapper}};
    script->SetCachedScriptingObject(AsScripting(scriptInstance));

    auto* detached = ProduceTestObject<TestScriptComponent>(kMonoBehaviourClassID);
    const InstanceID detachedID = detached->GetInstanceID();
    FakeManaged detachedField{fromDetached, {}};
    FakeManaged detachedInstance{detachedID, {&detachedField}};
    detached->SetCachedScriptingObject(AsScripting(detachedInstance));

    Collect();
    EXPECT_TRUE(IsLive(fromStatic)) << "reachable from a static field";
    EXPECT_TRUE(IsLive(fromField)) << "reachable from an attached script component's fields";
    EXPECT_FALSE(IsLive(detachedID)) << "a script component on no game object is no root";
    EXPECT_FALSE(IsLive(fromDetached));

    script->SetCachedScriptingObject(nullptr);
}

TEST_F(UnloadUnusedAssetsTest, SixHundredObjectsGoInBatchesOf256)
{
    BatchDelete batch;
    BatchDelete::CreateBatch(batch, 600);
    EXPECT_EQ(batch.capacity, 256);
    BatchDelete::CommitBatch(batch);
    BatchDelete::CreateBatch(batch, 88);
    EXPECT_EQ(batch.capacity, 88);
    BatchDelete::CommitBatch(batch);

    std::vector<InstanceID> ids;
    for (int i = 0; i < 600; ++i)
        ids.push_back(ProduceTestObject<TestLoadAsset>(kTestLoadAssetClassID)->GetInstanceID());
    const int destroyedBefore = g_RecorderDestructions.load();
    const std::string text = Collect();
    EXPECT_NE(text.find("Unloading 600 unused Assets"), std::string::npos) << text;
    for (InstanceID instanceID : ids)
        ASSERT_FALSE(IsLive(instanceID));
    CleanupBatchDelete();
    EXPECT_FALSE(IsBatchDeleteRunning());
    EXPECT_EQ(g_RecorderDestructions.load() - destroyedBefore, 600) << "every committed batch is freed by shut-down";
}

// Sound behaviour: objects loaded while marking may be referenced only by what the scan did not
// see, so the collection reports it and deletes nothing.
TEST_F(UnloadUnusedAssetsTest, LoadDuringTheCollectionIsReportedAndDeletesNothing)
{
    const InstanceID unused = Load(3);
    static std::string s_Path;
    s_Path = m_Path;
    g_DuringStaticScan = [] { PPtr<Object>(GetPersistentManager().GetInstanceIDForPath(s_Path.c_str(), 7)).Resolve(); };
    KeepForCleanup(m_Manager->GetInstanceIDForPath(m_Path.c_str(), 7));
    const std::string text = Collect();
    EXPECT_NE(text.find("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes."),
              std::string::npos);
    EXPECT_TRUE(IsLive(unused));
    EXPECT_EQ(text.find("Unloading "), std::string::npos);
    g_DuringStaticScan = nullptr;
}

TEST_F(UnloadUnusedAssetsTest, AssetBundlesStayAndKeepNoneOfTheirAssets)
{
    const std::string bundlePath = PathOf("bundle.assets");
    {
        FixtureFile file;
        file.AddObject(1, AssetBundle::kClassID, ProduceTestObject<AssetBundle>(AssetBundle::kClassID));
        file.WriteTo(bundlePath);
    }
    Object* loaded = Resolve(bundlePath, 1);
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->IsPersistent());
    const InstanceID loadedID = loaded->GetInstanceID();
    const InstanceID onlyInBundle = Load(3);
    auto* made = ProduceTestObject<AssetBundle>(AssetBundle::kClassID);
    made->m_Container.insert(AssetBundle::Container::value_type("a", AssetInfo{0, 0, PPtr<Object>(onlyInBundle)}));
    const InstanceID madeID = made->GetInstanceID();
    KeepForCleanup(madeID);

    const std::string text = Collect();
    EXPECT_TRUE(IsLive(loadedID)) << "a loaded bundle nothing references";
    EXPECT_TRUE(IsLive(madeID)) << "a bundle made at run time";
    EXPECT_FALSE(IsLive(onlyInBundle)) << "bundles are not followed";
    EXPECT_NE(text.find("Unloading 1 unused Assets"), std::string::npos) << text;
}

TEST_F(UnloadUnusedAssetsTest, AClassVisitReplacesTheGenericReferenceVisit)
{
    const InstanceID first = Load(3);
    const InstanceID second = Load(4);
    SceneComponent({first, second});
    RegisterUnusedObjectVisit(kTestLoadComponentClassID, &VisitSecondLinkOnly);
    Collect();
    UnregisterUnusedObjectVisit(kTestLoadComponentClassID);
    EXPECT_FALSE(IsLive(first)) << "the class's visit does not list it";
    EXPECT_TRUE(IsLive(second));

    const InstanceID again = Load(3);
    Collect();
    EXPECT_TRUE(IsLive(again)) << "unregistered: every reference is followed again";
}
