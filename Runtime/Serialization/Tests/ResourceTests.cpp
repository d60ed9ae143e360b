/*
 * Tests the built-in resource table, lookups in it by name and class, and the path and dependency
 * records of ResourceManager. The built-in tests run against a small file of three textures that
 * is remapped to the library path; a lookup goes from name and class to an instance ID and then to
 * the loaded object, and a failure shows as null plus a logged message. The ResourceManager tests
 * fill a manager by hand, then query it, store it and read it back, or watch the order in which
 * dependencies awake.
 */
#include "Runtime/Serialization/Tests/PersistentManagerTestSupport.h"

#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/BuiltinResourceTable.h"
#include "Runtime/Serialization/ResourceManager.h"

namespace
{
// The initialiser runs before main, so the class is registered by the time the first test asks for
// a ResourceManager.
inline const bool g_ResourceManagerRegistered = [] {
    RegisterResourceManagerClass();
    return true;
}();

// Puts a built-in resource manager on top of the persistent manager fixture. Teardown goes the
// other way round: loaded objects, then the built-in manager, then the base fixture.
class BuiltinResourceTest : public PersistentManagerTest
{
protected:
    void SetUp() override
    {
        // The base comes first because the remap below needs m_Manager.
        PersistentManagerTest::SetUp();
        const std::string path = PathOf("zolva default resources");
        {
            FixtureFile file;
            // The last argument is the value a test finds in m_Value, which tells the textures
            // apart: Soft.psd leads to 10001 and value 1, Arial.ttf to 10103 and value 2.
            file.Add<TestTexture2D>(10001, kTexture2DClassID, 1);
            file.Add<TestTexture2D>(10103, kTexture2DClassID, 2);
            file.Add<TestTexture2D>(11001, kTexture2DClassID, 3);
            file.WriteTo(path);
        }
        m_Manager->AddPathRemap("library/zolva default resources", path.c_str());
        CreateBuiltinResourceManager();
    }
    void TearDown() override
    {
        GetBuiltinResourceManager().DestroyAllResources();
        DestroyBuiltinResourceManager();
        PersistentManagerTest::TearDown();
    }

    // The resource and the errors its lookup logged.
    Object* Lookup(int classID, const char* name, std::string& log)
    {
        // GoogleTest allows one stdout capture at a time, so a caller must not hold its own
        // capture while calling this.
        StdoutCapture capture;
        Object* object = GetBuiltinResourceManager().GetResource(classID, name);
        // The text replaces what log held, so a caller sees the messages of this lookup alone.
        log = capture.Take();
        return object;
    }
};

std::string MissingMessage(const char* name)
{
    return std::string("The resource ") + name + " could not be loaded from the resource file!";
}
} // namespace

TEST(BuiltinResourceTable, PathIDsAreUniqueAndTheSkinTexturesFollowInOrder)
{
    size_t count = 0;
    const BuiltinResourceRow* rows = GetBuiltinResourceRows(count);
    ASSERT_EQ(count, 72u);
    std::set<int64_t> pathIDs;
    // insert reports false for an ID already in the set, which names the duplicate row.
    for (size_t i = 0; i < count; ++i)
        EXPECT_TRUE(pathIDs.insert(rows[i].localFileID).second) << rows[i].name;
    EXPECT_STREQ(rows[0].name, "Internal-ErrorShader.shader");
    EXPECT_EQ(rows[0].localFileID, 17);
    // The skin textures count up with their rows: row 40 has 11001, so row 65 has 11001 + 25 =
    // 11026.
    EXPECT_EQ(rows[40].localFileID, 11001);
    EXPECT_STREQ(rows[40].name, "GameSkin/box.png");
    EXPECT_STREQ(rows[65].name, "GameSkin/textfield hover.png");
    EXPECT_EQ(rows[65].localFileID, 11026);
}

TEST_F(BuiltinResourceTest, LookupsByNameAndClass)
{
    std::string log;
    EXPECT_EQ(Lookup(kTexture2DClassID, "GameSkin/box.png", log), nullptr);
    EXPECT_EQ(log, "") << "before the table is complete most names are not looked up";
    EXPECT_EQ(Lookup(kTexture2DClassID, "Soft.psd", log), nullptr);
    EXPECT_NE(log.find(MissingMessage("Soft.psd")), std::string::npos) << "an always-served name is looked up";

    // From here on the table is complete, and the names that gave null above can be resolved.
    GetBuiltinResourceManager().Initialize();
    const std::vector<BuiltinResourceManager::Entry>& entries = GetBuiltinResourceManager().GetEntries();
    ASSERT_EQ(entries.size(), 72u);
    for (size_t i = 1; i < entries.size(); ++i)
    {
        // Entries must be ordered by name and then by class ID, with ties allowed when both are
        // equal.
        const int order = strcmp(entries[i - 1].name, entries[i].name);
        // Classes this program lacks all resolve to -1 and tie.
        EXPECT_TRUE(order < 0 || (order == 0 && entries[i - 1].classID <= entries[i].classID)) << entries[i].name;
    }
    EXPECT_EQ(GetBuiltinResourceManager().FindInstanceID(kTexture2DClassID, "Arial.ttf"),
              m_Manager->GetInstanceIDForPath(kBuiltinResourcesPath, 10103));
    // The class has to match exactly: asking for the base class does not find the texture entry
    // and gives 0.
    EXPECT_EQ(GetBuiltinResourceManager().FindInstanceID(kObjectClassID, "Arial.ttf"), 0);

    auto* soft = static_cast<TestTexture2D*>(Lookup(kTexture2DClassID, "Soft.psd", log));
    ASSERT_NE(soft, nullptr);
    EXPECT_EQ(soft->m_Value, 1);
    EXPECT_EQ(log, "");
    auto* arial = static_cast<TestTexture2D*>(Lookup(kTexture2DClassID, "Arial.ttf", log));
    ASSERT_NE(arial, nullptr) << "the entry of exactly the requested class";
    EXPECT_EQ(arial->m_Value, 2);
    ASSERT_NE(Lookup(kTexture2DClassID, "GameSkin/box.png", log), nullptr);

    struct Case
    {
        int classID;
        const char* name;
    };
    // Each row must return null and log its name. The first fails on class, as a base class is no
    // match; for the others the fixture file has no object, since it stores only 10001, 10103 and
    // 11001.
    const Case failures[] = {
        {kObjectClassID, "Arial.ttf"},
        {kTexture2DClassID, "Font.mat"},
        {kTexture2DClassID, "UI/UI-Default.shader"},
        {kTexture2DClassID, "GameSkin/button.png"},
    };
    for (const Case& c : failures)
    {
        EXPECT_EQ(Lookup(c.classID, c.name, log), nullptr) << c.name;
        EXPECT_NE(log.find(MissingMessage(c.name)), std::string::npos) << c.name << ": " << log;
    }

    // The ID is taken while the object still exists, because soft dangles once the resources are
    // destroyed.
    const InstanceID softID = soft->GetInstanceID();
    GetBuiltinResourceManager().DestroyAllResources();
    EXPECT_EQ(FindLiveObject(softID), nullptr);
    // A lookup after the destruction does not load the texture again; it fails with the usual
    // message.
    EXPECT_EQ(Lookup(kTexture2DClassID, "Soft.psd", log), nullptr);
    EXPECT_NE(log.find(MissingMessage("Soft.psd")), std::string::npos);
}

TEST_F(PersistentManagerTest, ResourcePathsAreFoundInLowerCaseInStoredOrder)
{
    ResourceManager* manager = ProduceTestObject<ResourceManager>(ResourceManager::kClassID);
    // Two entries share one key. The later search must give 12 before 10, which is insertion order
    // and not ID order.
    manager->m_Container.emplace("ui/icon", PPtr<Object>(12));
    manager->m_Container.emplace("ui/icon", PPtr<Object>(10));
    // These two bytes are the UTF-8 form of a capital A with diaeresis. Folding leaves them alone,
    // so the lower-case form finds nothing while the same bytes do.
    manager->m_Container.emplace("ui/\xC3\x84", PPtr<Object>(14));
    // The search text is folded to "ui/upper" but the stored key is not, so the two never meet.
    manager->m_Container.emplace("UI/Upper", PPtr<Object>(16));

    std::vector<InstanceID> found;
    for (ResourceManager::Range range = manager->FindPath("UI/Icon"); range.first != range.second; ++range.first)
        found.push_back(range.first->second.GetInstanceID());
    EXPECT_EQ(found, (std::vector<InstanceID>{12, 10}));
    EXPECT_EQ(manager->FindPath("ui/\xC3\xA4").first, manager->FindPath("ui/\xC3\xA4").second) << "only A to Z fold";
    EXPECT_NE(manager->FindPath("ui/\xC3\x84").first, manager->FindPath("ui/\xC3\x84").second);
    EXPECT_EQ(manager->FindPath("UI/Upper").first, manager->FindPath("UI/Upper").second) << "keys with capitals are unreachable";

    // A stored manager reads back with its dependency records sorted for lookups.
    const std::string path = PathOf("mainData");
    manager->m_DependentAssets.resize(2);
    // The records are stored with path ID 9 before 3, and the checks after loading expect 3 first,
    // so the sort must have happened during the read.
    manager->m_DependentAssets[0].m_Object = PPtr<Object>(FixtureLink(0, 9));
    manager->m_DependentAssets[1].m_Object = PPtr<Object>(FixtureLink(0, 3));
    manager->m_DependentAssets[1].m_Dependencies.push_back(PPtr<Object>(FixtureLink(0, 9)));
    manager->m_Container.clear();
    manager->m_Container.emplace("a", PPtr<Object>(FixtureLink(0, 3)));
    {
        FixtureFile file;
        file.AddObject(1, ResourceManager::kClassID, manager);
        file.WriteTo(path);
    }
    auto* loaded = Resolve<ResourceManager>(path, 1);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->m_DependentAssets.size(), 2u);
    EXPECT_EQ(loaded->m_DependentAssets[0].m_Object.GetInstanceID(), m_Manager->GetInstanceIDForPath(path.c_str(), 3));
    EXPECT_EQ(loaded->m_DependentAssets[0].m_Dependencies[0].GetInstanceID(), m_Manager->GetInstanceIDForPath(path.c_str(), 9));
    EXPECT_EQ(loaded->FindPath("A").first->second.GetInstanceID(), m_Manager->GetInstanceIDForPath(path.c_str(), 3));
}

TEST_F(PersistentManagerTest, DependenciesPreloadScriptsFirstAndStopAtCycles)
{
    const std::string path = PathOf("resources.assets");
    {
        FixtureFile file;
        file.Add<TestLoadAsset>(1, kTestLoadAssetClassID, 1);
        file.Add<TestLoadAsset>(2, kTestLoadAssetClassID, 2);
        file.Add<TestLoadAsset>(3, kTestLoadAssetClassID, 3);
        file.Add<TestTexture2D>(4, kTexture2DClassID, 4);
        file.Add<TestMonoScript>(5, kMonoScriptClassID, 5);
        file.WriteTo(path);
    }
    InstanceID id[6] = {0};
    // Slot 0 stays unused so that id[n] belongs to the object with path ID n.
    for (int i = 1; i <= 5; ++i)
    {
        id[i] = m_Manager->GetInstanceIDForPath(path.c_str(), i);
        KeepForCleanup(id[i]);
    }
    ResourceManager* manager = ProduceTestObject<ResourceManager>(ResourceManager::kClassID);
    auto record = [](InstanceID object, std::vector<InstanceID> dependencies) {
        ResourceManagerDependency dependency;
        dependency.m_Object = PPtr<Object>(object);
        for (InstanceID d : dependencies)
            dependency.m_Dependencies.push_back(PPtr<Object>(d));
        return dependency;
    };
    // 1 -> 2 -> 1, and 3 -> texture 4 -> script 5; sorted by object ID as a read leaves them.
    manager->m_DependentAssets = {record(id[1], {id[2]}), record(id[2], {id[1]}), record(id[3], {id[4]}), record(id[4], {id[5]})};

    // Object 1 leads to 2, and 2 leads back to 1. The walk must end there, and 1 gets loaded
    // because it is a dependency of 2, not because it was asked for.
    manager->PreloadDependencies(id[1]);
    std::vector<InstanceID> order;
    for (const LoadEvent& event : AwakeEvents())
        order.push_back(event.instanceID);
    EXPECT_EQ(order, (std::vector<InstanceID>{id[2], id[1]})) << "B, then A as B's dependency";

    // Drops the events of the first preload, which would otherwise come first in the second order.
    g_LoadEvents.clear();
    manager->PreloadDependencies(id[3]);
    order.clear();
    for (const LoadEvent& event : AwakeEvents())
        order.push_back(event.instanceID);
    EXPECT_EQ(order, (std::vector<InstanceID>{id[5], id[4]})) << "the script before the texture that leads to it";
    EXPECT_EQ(FindLiveObject(id[3]), nullptr) << "the object itself is not among its dependencies";

    // This ID has no record; the test asks no more than that the call returns.
    manager->PreloadDependencies(-2);
    DestroySingleObject(manager);
}
