/*
 * Runs the bundle builder on text sources in a scratch folder and reads the result back, mostly
 * through the persistent manager as a player would, and in places from the raw serialized file.
 * The fixture writes a project with two scenes, which the tests overwrite or extend before they
 * build. After a build a test points the process at the data folder, resolves objects, compares
 * them with the source text, destroys them and closes the managers. That order matters because the
 * current directory, the device and the managers are shared by all tests in the process. Tests of
 * refused sources compare the file, line and words of the message, so they depend on how many
 * lines the shared source strings have.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Avatar/Avatar.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Controller/AnimatorOverrideController.h"
#include "Runtime/Animation/Torvane/NameTables.h"
#include "Runtime/CoreServices/Files/AsyncReadManager.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"
#include "Runtime/ImmediateGUI/GUIResources.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameManagerLoading.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/BuiltinResourceTable.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/PreloadData.h"
#include "Runtime/Serialization/ResourceManager.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaceCache.h"
#include "Runtime/Textures/PngEncoder.h"
#include "Runtime/Textures/Sprites/Sprite.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tools/BundleBuilder/BundleBuilder.h"

namespace fs = std::filesystem;

namespace
{
// An existing file is overwritten, which is how a test replaces a source that SetUp wrote. Missing
// folders are created first, because a stream does not create them, and the unnamed stream is
// closed at the end of its statement, so a build that follows sees the full text.
void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A file that cannot be opened reads as an empty string, not as an error, so a comparison with
// known content fails while a comparison of two missing files would pass.
std::string ReadText(const fs::path& path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

const char kProject[] =
    "build\n"
    "  scenes = [\"first.scene\", \"second.scene\"]\n"
    "  assemblies = [\"ZolvaEngine.dll\", \"GameScripts.dll\"]\n"
    "end\n"
    "manager TimeManager\n"
    "  \"Fixed Timestep\" = 0.05\n"
    "end\n"
    "asset MonoScript \"LifecycleLogger\"\n"
    "  m_ClassName = \"LifecycleLogger\"\n"
    "  m_Namespace = \"\"\n"
    "  m_AssemblyName = \"GameScripts.dll\"\n"
    "end\n";

// The child gives its layer, position and parent explicitly so that a loaded value can be told
// from a default. The greeting is a field of the script, not of the engine's component, and its
// text is later searched for in the stored bytes.
const char kFirstScene[] =
    "gameobject \"Root\"\n"
    "  component Transform\n"
    "  end\n"
    "end\n"
    "gameobject \"Child\"\n"
    "  m_Layer = 3\n"
    "  component Transform\n"
    "    m_LocalPosition = (1, 2, 3)\n"
    "    m_Father = @\"Root\"\n"
    "  end\n"
    "  component MonoBehaviour\n"
    "    m_Enabled = true\n"
    "    m_Script = @LifecycleLogger\n"
    "    greeting = \"hello from the fixture\"\n"
    "  end\n"
    "end\n";

// The smallest scene that builds: a game object needs a Transform. Tests that need more in the
// second scene append to this or overwrite the file.
const char kSecondScene[] =
    "gameobject \"Alone\"\n"
    "  component Transform\n"
    "  end\n"
    "end\n";

// Destroys what a test loaded from the bundle: the components and assets, then the game objects.
void DestroyLoadedObjects()
{
    std::vector<Object*> loaded;
    Object::FindObjectsOfType(kObjectClassID, &loaded, false);
    // The list is complete before the first object is destroyed, so destroying does not disturb
    // the search. Objects that are not persistent are left to the test that made them.
    for (Object* object : loaded)
    {
        if (object->IsPersistent() && object->GetClassID() != kGameObjectClassID)
            DestroySingleObject(object);
    }
    // A second search after the components are gone, so it runs over what is left; the game
    // objects outlive the components attached to them.
    std::vector<Object*> gameObjects;
    Object::FindObjectsOfType(kGameObjectClassID, &gameObjects, false);
    for (Object* object : gameObjects)
    {
        if (object->IsPersistent())
            DestroySingleObject(object);
    }
}

// A temporary assets folder with the fixture sources, and the data folder beside it.
class BundleBuildTest : public testing::Test
{
protected:
    // Writes the sources and options but does not build, so that a test can change either one
    // first. The data folder is not created here; the builder has to make it.
    void SetUp() override
    {
        // mkdtemp fills in the X characters in place, so it gets a string that it may write to.
        // Each test thereby has a folder of its own.
        std::string pattern = ScratchPath("zolva-bundle-XXXXXX");
        m_Root = mkdtemp(pattern.data());
        WriteText(m_Root / "Assets/ProjectSettings.txt", kProject);
        WriteText(m_Root / "Assets/first.scene", kFirstScene);
        WriteText(m_Root / "Assets/second.scene", kSecondScene);
        m_Options.assetsFolder = (m_Root / "Assets").string();
        m_Options.dataFolder = (m_Root / "Bundle/Data").string();
        // The managed assemblies are not fixtures: they come from the folder that the test build
        // defines, and the project names the ones to copy.
        m_Options.managedFolder = ZOLVA_MANAGED_DIR;
        m_Options.printProgress = false;
    }

    void TearDown() override { fs::remove_all(m_Root); }

    // The player's view of the built data folder: its files by name, the built-in resource file
    // under the engine's path. CloseBuiltData undoes it.
    PersistentManager* OpenBuiltData()
    {
        // File names such as "mainData" are given without a folder and are found from the current
        // directory. The old directory is kept because the one set here is removed when the test
        // ends.
        m_PreviousDirectory = SetCurrentDirectory(m_Options.dataFolder);
        CreateAsyncReadManager();
        PersistentManager* manager = CreatePathNamePersistentManager();
        manager->AddPathRemap("library/zolva default resources", (m_Options.dataFolder + "/" + kBuiltinResourcesFileName).c_str());
        return manager;
    }

    // The instance IDs of the objects of "sharedassets0.assets" by class (the last of a class).
    static std::map<int32_t, InstanceID> SharedAssetsByClass(PersistentManager& manager)
    {
        std::vector<int64_t> pathIDs;
        std::vector<int32_t> classIDs;
        manager.GetPathIDsAndClassIDsOfFile("sharedassets0.assets", pathIDs, classIDs);
        std::map<int32_t, InstanceID> byClass;
        // The two lists run in parallel: entry i of both describes the same object. A class that
        // occurs twice keeps its last object, so a test with two sprites has to go through the
        // file itself.
        for (size_t i = 0; i < pathIDs.size(); ++i)
            byClass[classIDs[i]] = manager.GetInstanceIDForPath("sharedassets0.assets", pathIDs[i]);
        return byClass;
    }

    // Objects that a test loaded have to be destroyed before this call. The persistent manager
    // goes first, then the read manager that was created before it, and the directory is set back
    // before TearDown removes the folder.
    void CloseBuiltData()
    {
        DestroyPersistentManager();
        DestroyAsyncReadManager();
        SetCurrentDirectory(m_PreviousDirectory);
    }

    fs::path m_Root;
    BundleBuildOptions m_Options;
    // Filled by OpenBuiltData and read by CloseBuiltData, so the two calls come in pairs.
    std::string m_PreviousDirectory;
};

// With two scenes there are two pairs of files: the first scene is in mainData with
// sharedassets0.assets, the second in level0 with sharedassets1.assets. Both assemblies the
// project lists are copied under Managed.
TEST_F(BundleBuildTest, WritesEveryFileOfTheBundle)
{
    std::string error;
    ASSERT_TRUE(BuildBundle(m_Options, error)) << error;
    const fs::path data = m_Options.dataFolder;
    for (const char* name : {"mainData", "level0", "sharedassets0.assets", "sharedassets1.assets", "zolva default resources",
                             "Managed/ZolvaEngine.dll", "Managed/GameScripts.dll"})
        EXPECT_TRUE(fs::is_regular_file(data / name)) << name;
    // The builder works in a folder with this suffix beside the real one; after a good build it
    // must be gone.
    EXPECT_FALSE(fs::exists(m_Options.dataFolder + ".building"));
}

// What the builder writes loads through the persistent manager like any bundle.
TEST_F(BundleBuildTest, TheBundleLoadsThroughThePersistentManager)
{
    std::string error;
    ASSERT_TRUE(BuildBundle(m_Options, error)) << error;

    // Set before the manager is created and the first file is opened, since the files are named
    // without their folder.
    const std::string previousDirectory = SetCurrentDirectory(m_Options.dataFolder);
    CreateAsyncReadManager();
    PersistentManager* manager = CreatePathNamePersistentManager();
    {
        ManagerList managers;
        CollectManagersFromFile("mainData", managers);
        std::vector<int> classIDs;
        for (const ManagerListEntry& entry : managers)
            classIDs.push_back(entry.classID);
        const GameManagerTable& table = GetGameManagerTable();
        // The project has a block only for the TimeManager. The other managers must be there as
        // well, because the builder stores them with their defaults.
        for (int slot : {kGameManagerSlotInputManager, kGameManagerSlotMonoManager, kGameManagerSlotTimeManager, kGameManagerSlotNavMeshAreas})
            EXPECT_NE(std::find(classIDs.begin(), classIDs.end(), table.classIDs[slot]), classIDs.end()) << "slot " << slot;

        TimeManager* time = static_cast<TimeManager*>(FindManagerOfClass(managers, table.classIDs[kGameManagerSlotTimeManager]));
        ASSERT_NE(time, nullptr);
        // The value comes from the "Fixed Timestep" line of the project, a field whose name has a
        // space and is therefore quoted in the source.
        EXPECT_FLOAT_EQ(time->GetFixedDeltaTime(), 0.05f);
        MonoManager* scripting = static_cast<MonoManager*>(FindManagerOfClass(managers, MonoManager::kClassID));
        ASSERT_NE(scripting, nullptr);
        // The whole list is compared, so the order in which the project names the assemblies
        // counts too.
        EXPECT_EQ(scripting->GetAssemblyNames(), (std::vector<std::string>{"ZolvaEngine.dll", "GameScripts.dll"}));
        BuildSettings* build = static_cast<BuildSettings*>(FindManagerOfClass(managers, kBuildSettingsClassID));
        ASSERT_NE(build, nullptr);
        EXPECT_EQ(build->m_Version, GetEngineVersion()) << "a build records the engine it was made for";

        // The player loads a scene's shared assets first; its objects then bind to their scripts.
        PreloadData* preload = static_cast<PreloadData*>(PPtr<Object>(manager->GetInstanceIDForPath("sharedassets0.assets", 1)).Resolve());
        ASSERT_NE(preload, nullptr);
        // The object was cast before its class was known, so the class is checked before a member
        // of PreloadData is read.
        ASSERT_EQ(preload->GetClassID(), PreloadData::kClassID);
        // The first scene reaches one asset, the script of the child's behaviour.
        ASSERT_EQ(preload->m_Assets.size(), 1u);
        MonoScript* script = static_cast<MonoScript*>(preload->m_Assets[0].Resolve());
        ASSERT_NE(script, nullptr);
        EXPECT_STREQ(script->GetName(), "LifecycleLogger");
        EXPECT_EQ(script->GetAssemblyName(), "GameScripts.dll");

        // The scene objects follow the managers in mainData; find the game objects by class.
        std::vector<int64_t> pathIDs;
        std::vector<int32_t> fileClassIDs;
        manager->GetPathIDsAndClassIDsOfFile("mainData", pathIDs, fileClassIDs);
        std::vector<GameObject*> gameObjects;
        for (size_t i = 0; i < pathIDs.size(); ++i)
        {
            if (fileClassIDs[i] == kGameObjectClassID)
                gameObjects.push_back(static_cast<GameObject*>(PPtr<Object>(manager->GetInstanceIDForPath("mainData", pathIDs[i])).Resolve()));
        }
        ASSERT_EQ(gameObjects.size(), 2u);
        // The order of the objects in the file is not part of the test, so the pair is told apart
        // by name.
        GameObject* child = std::string(gameObjects[0]->GetName()) == "Child" ? gameObjects[0] : gameObjects[1];
        GameObject* root = child == gameObjects[0] ? gameObjects[1] : gameObjects[0];
        EXPECT_STREQ(root->GetName(), "Root");
        EXPECT_EQ(child->GetLayer(), 3u);
        // The Transform and the behaviour. The index matters below, where component 1 is taken to
        // be the behaviour.
        ASSERT_EQ(child->GetComponentCount(), 2);
        Transform* transform = child->GetTransform();
        ASSERT_NE(transform, nullptr);
        EXPECT_EQ(transform->GetLocalPosition(), Vector3f(1, 2, 3));
        // The source names only the father. The list of children on the root is made by the
        // builder, so the link is checked from both ends.
        EXPECT_EQ(transform->GetParent(), root->GetTransform());
        ASSERT_EQ(root->GetTransform()->GetChildrenCount(), 1);
        EXPECT_EQ(&root->GetTransform()->GetChild(0), transform);
        EXPECT_EQ(&transform->GetGameObject(), child);

        // The behaviour's script is the one in the first scene's shared assets.
        ASSERT_EQ(child->GetComponentClassIDAtIndex(1), MonoBehaviour::kClassID);
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(child->GetComponentAtIndex(1));
        // The scene is in mainData and its script in sharedassets0.assets, so this reference
        // crosses files. Equal instance IDs show that both ways lead to the same object.
        EXPECT_EQ(behaviour.GetScript().GetInstanceID(), script->GetInstanceID());
        EXPECT_TRUE(behaviour.GetEnabled());

        // The second scene is "level0".
        GameObject* alone = nullptr;
        manager->GetPathIDsAndClassIDsOfFile("level0", pathIDs, fileClassIDs);
        for (size_t i = 0; i < pathIDs.size(); ++i)
        {
            if (fileClassIDs[i] == kGameObjectClassID)
                alone = static_cast<GameObject*>(PPtr<Object>(manager->GetInstanceIDForPath("level0", pathIDs[i])).Resolve());
        }
        ASSERT_NE(alone, nullptr);
        EXPECT_STREQ(alone->GetName(), "Alone");
        EXPECT_EQ(alone->GetTransform()->GetParent(), nullptr);

        // Inside the block, while the managers still exist; what was resolved from the bundle must
        // not outlive the manager that gave it its IDs.
        DestroyLoadedObjects();
    }
    DestroyPersistentManager();
    SetCurrentDirectory(previousDirectory);
}

// Each scene stores its own managers: defaults, or the fields of its manager block.
TEST_F(BundleBuildTest, ScenesStoreTheirManagersWithTheirBlocksFields)
{
    // Only the second scene gets manager blocks. The first one has none and so shows the defaults
    // that the second is compared with.
    WriteText(m_Root / "Assets/second.scene", std::string(kSecondScene) +
                                                  "manager RenderSettings\n"
                                                  "  m_Fog = true\n"
                                                  "  m_FogMode = 1\n"
                                                  "  m_AmbientMode = 3\n"
                                                  "  m_AmbientSkyColor = (0.25, 0.5, 0.75, 1)\n"
                                                  "end\n"
                                                  "manager LightmapSettings\n"
                                                  "  m_RuntimeCPUUsage = 50\n"
                                                  "end\n");
    std::string error;
    ASSERT_TRUE(BuildBundle(m_Options, error)) << error;

    const std::string previousDirectory = SetCurrentDirectory(m_Options.dataFolder);
    CreateAsyncReadManager();
    PersistentManager* manager = CreatePathNamePersistentManager();
    {
        // The one manager of the class in the file.
        auto findManager = [manager](const char* file, int classID) -> Object* {
            std::vector<int64_t> pathIDs;
            std::vector<int32_t> classIDs;
            manager->GetPathIDsAndClassIDsOfFile(file, pathIDs, classIDs);
            // Kept across the whole loop instead of returning at the first match, so that a second
            // manager of the same class is noticed.
            Object* found = nullptr;
            for (size_t i = 0; i < pathIDs.size(); ++i)
            {
                if (classIDs[i] == classID)
                {
                    EXPECT_EQ(found, nullptr) << file << " holds one manager of class " << classID;
                    found = PPtr<Object>(manager->GetInstanceIDForPath(file, pathIDs[i])).Resolve();
                }
            }
            return found;
        };
        // Index 0 is the first scene, stored in mainData, and index 1 the second, stored in
        // level0.
        std::vector<RenderSettings*> settings;
        std::vector<LightmapSettings*> lightmaps;
        for (const char* file : {"mainData", "level0"})
        {
            settings.push_back(static_cast<RenderSettings*>(findManager(file, kRenderSettingsClassID)));
            ASSERT_NE(settings.back(), nullptr) << file;
            lightmaps.push_back(static_cast<LightmapSettings*>(findManager(file, LightmapSettings::kClassID)));
            ASSERT_NE(lightmaps.back(), nullptr) << file;
            // Neither scene has a block for this manager, and it is stored in both all the same.
            EXPECT_NE(findManager(file, kNavMeshSettingsClassID), nullptr) << file;
        }
        // The first scene gave no lightmap block, so 25 is the default, against the 50 that the
        // second scene wrote.
        EXPECT_EQ(lightmaps[0]->GetRuntimeCPUUsage(), 25);
        EXPECT_EQ(lightmaps[0]->GetLightmapsMode(), 1);
        EXPECT_TRUE(lightmaps[0]->GetGISettings().m_EnableRealtimeLightmaps);
        EXPECT_EQ(lightmaps[1]->GetRuntimeCPUUsage(), 50);
        const RenderSettingsData& defaults = settings[0]->GetData();
        EXPECT_FALSE(defaults.m_Fog);
        EXPECT_EQ(defaults.m_FogMode, 3);
        EXPECT_EQ(defaults.m_AmbientSkyColor, ColorRGBA(0.212f, 0.227f, 0.259f, 1.0f));
        const RenderSettingsData& given = settings[1]->GetData();
        EXPECT_TRUE(given.m_Fog);
        EXPECT_EQ(given.m_FogMode, 1);
        EXPECT_EQ(given.m_AmbientMode, 3);
        EXPECT_EQ(given.m_AmbientSkyColor, ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f));
        EXPECT_FLOAT_EQ(given.m_LinearFogEnd, 300.0f) << "fields left out keep their defaults";
        DestroyLoadedObjects();
    }
    DestroyPersistentManager();
    SetCurrentDirectory(previousDirectory);
}

// A script component is stored with its script's fields: the stored type carries them and the
// value follows the native fields.
TEST_F(BundleBuildTest, ScriptComponentsCarryTheirScriptsFields)
{
    std::string error;
    ASSERT_TRUE(BuildBundle(m_Options, error)) << error;
    CreateAsyncReadManager();
    // The file is read directly, without a persistent manager, because the stored types and raw
    // bytes are what is tested and loading an object would hide them.
    SerializedFile* file = ZOLVA_NEW(SerializedFile, kMemSerialization)();
    ResourceImage* images[3] = {nullptr, nullptr, nullptr};
    ASSERT_EQ(file->InitializeRead((m_Options.dataFolder + "/mainData").c_str(), images, PersistentManager::kCacheBlockSize, 0), 0);
    int behaviours = 0;
    for (const auto& object : file->GetObjects())
    {
        if (object.second.classID != MonoBehaviour::kClassID)
            continue;
        ++behaviours;
        // Stored types of script components have negative numbers, which keeps them apart from the
        // types of engine classes.
        EXPECT_LT(object.second.typeID, 0);
        // An index into the file's list of script references. The file has one script, so its
        // reference is entry 0; the list itself is checked after the loop.
        EXPECT_EQ(object.second.scriptTypeIndex, 0);
        const TypeTree* tree = file->FindTypeTreeOfObject(object.first);
        ASSERT_NE(tree, nullptr);
        // The field belongs to the script class, so finding it in the type tree shows that the
        // builder read the fields from the assembly and added them to the engine's own.
        const TypeTreeIterator greeting = tree->Root().FindChildByPath("greeting");
        ASSERT_FALSE(greeting.IsNull());
        EXPECT_STREQ(greeting.GetTypeName(), "string");
        std::vector<char> bytes(object.second.byteSize);
        ASSERT_TRUE(file->GetCacher()->DirectRead(bytes.data(), object.second.byteStart, bytes.size()));
        const std::string text(bytes.begin(), bytes.end());
        // A string is stored as plain characters, so the text can be searched for in the object's
        // bytes without decoding the fields in front of it.
        EXPECT_NE(text.find("hello from the fixture"), std::string::npos);
    }
    // Without this count the test would pass on a file with no behaviour at all, since the loop
    // would check nothing.
    EXPECT_EQ(behaviours, 1);
    ASSERT_EQ(file->GetScriptReferences().size(), 1u);
    // The script lies in the shared assets and not in this file, and the reference says so by its
    // file index of 1.
    EXPECT_EQ(file->GetScriptReferences()[0].localFileIndex, 1);
    // Released while the read manager is still there, since the file was opened with it.
    file->Release();
    DestroyAsyncReadManager();
}

// A text file becomes a text asset that the resource manager finds under its folded path.
TEST_F(BundleBuildTest, ATextFileBecomesATextAssetFoundByItsResourcePath)
{
    // One line ends in \n and the other in \r\n, so any change of line ends on the way into the
    // bundle would show in the comparison.
    const std::string english = "Play:PLAY\nBest:Best: %d\r\n";
    WriteText(m_Root / "Assets/Resources/en.txt", english);
    WriteText(m_Root / "Assets/Resources/notes.txt", "not a resource");
    // Both texts become assets, but only English gives a resource path. Notes is there to show
    // that a text without one is left out of the resource manager.
    WriteText(m_Root / "Assets/ProjectSettings.txt", std::string(kProject) +
                                                         "asset TextAsset \"English\"\n"
                                                         "  file = \"Resources/en.txt\"\n"
                                                         "  resource = \"Languages/EN\"\n"
                                                         "end\n"
                                                         "asset TextAsset \"Notes\"\n"
                                                         "  file = \"Resources/notes.txt\"\n"
                                                         "end\n");
    std::string error;
    ASSERT_TRUE(BuildBundle(m_Options, error)) << error;

    const std::string previousDirectory = SetCurrentDirectory(m_Options.dataFolder);
    CreateAsyncReadManager();
    CreatePathNamePersistentManager();
    {
        ManagerList managers;
        CollectManagersFromFile("mainData", managers);
        auto* resources = static_cast<ResourceManager*>(FindManagerOfClass(managers, ResourceManager::kClassID));
        ASSERT_NE(resources, nullptr);
        ASSERT_EQ(resources->m_Container.size(), 1u) << "only a text that gives a path is entered";
        // The source wrote "Languages/EN" and the lookup asks for "Languages/En". It succeeds
        // because the case of letters is folded away.
        const ResourceManager::Range found = resources->FindPath("Languages/En");
        // The lookup returns a range of entries. An empty range, where both ends are equal, means
        // that nothing was found, and its first entry must not be read.
        ASSERT_NE(found.first, found.second);
        auto* text = dynamic_cast<TextAsset*>(found.first->second.Resolve());
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text->GetName(), "English");
        EXPECT_EQ(text->GetScriptText(), english) << "the file's bytes, line ends included";
        DestroyLoadedObjects();
    }
    DestroyPersistentManager();
    DestroyAsyncReadManager();
    SetCurrentDirectory(previousDirectory);
}

// A font source: the font file's bytes, with a texture and a material of its name beside it.
TEST_F(BundleBuildTest, AFontSourceBecomesADynamicFontWithItsTextureAndMaterial)
{
    // copy_file does not create the folder it copies into, so that is done first.
    fs::create_directories(m_Root / "Assets/Fonts");
    fs::copy_file(ZOLVA_TEST_FONT_FILE, m_Root / "Assets/Fonts/Title.ttf");
    // The source gives the font file and size alone. The texture and the material looked for below
    // have no block of their own; the builder makes them for the font.
    WriteText(m_Root / "Assets/ProjectSettings.txt", std::string(kProject) +
                                                         "asset Font \"Title\"\n"
                                                         "  file = \"Fonts/Title.ttf\"\n"
                                                         "  m_FontSize = 24\n"
                                                         "end\n");
    std::string error;
    ASSERT_TRUE(BuildBundle(m_Options, error)) << error;

    const std::string previousDirectory = SetCurrentDirectory(m_Options.dataFolder);
    CreateAsyncReadManager();
    PersistentManager* manager = CreatePathNamePersistentManager();
    {
        std::map<int32_t, InstanceID> byClass = SharedAssetsByClass(*manager);
        ASSERT_EQ(byClass.count(TextRendering::Font::kClassID), 1u);
        // 28 is the class ID of the texture and 21 that of the material. Each must occur once, or
        // the lookups by class would not be sure to give the font's own.
        ASSERT_EQ(byClass.count(28), 1u);
        ASSERT_EQ(byClass.count(21), 1u);
        auto* font = static_cast<TextRendering::Font*>(PPtr<Object>(byClass[TextRendering::Font::kClassID]).Resolve());
        ASSERT_NE(font, nullptr);
        EXPECT_STREQ(font->GetName(), "Title");
        EXPECT_TRUE(font->IsDynamic());
        EXPECT_EQ(font->GetFontSize(), 24);
        // The stored data must equal the source file byte for byte, since a dynamic font opens its
        // faces from it.
        EXPECT_EQ(std::string(font->GetFontData().begin(), font->GetFontData().end()), ReadText(ZOLVA_TEST_FONT_FILE));
        // The build awoke the font: its family leads its names and its metrics are stored.
        EXPECT_EQ(font->GetFontNames(), (std::vector<std::string>{"Liberation Sans", "Title"}));
        EXPECT_GT(font->GetAscent(), 0.0f);
        // The references are compared by ID, so the texture and material need not be loaded, and
        // this block has only the font to destroy.
        EXPECT_EQ(font->GetTexture().GetInstanceID(), byClass[28]);
        EXPECT_EQ(font->GetDefaultMaterial().GetInstanceID(), byClass[21]);
        DestroySingleObject(font);
    }
    DestroyPersistentManager();
    DestroyAsyncReadManager();
    SetCurrentDirectory(previousDirectory);

    // The texture is an empty Alpha8 image of 256 x 256; the material shows it through the
    // engine's font shader.
    CreateAsyncReadManager();
    // The bundle is opened a second time as a raw file, after the first set of managers has been
    // taken down.
    SerializedFile* file = ZOLVA_NEW(SerializedFile, kMemSerialization)();
    ResourceImage* images[3] = {nullptr, nullptr, nullptr};
    ASSERT_EQ(file->InitializeRead((m_Options.dataFolder + "/sharedassets0.assets").c_str(), images, PersistentManager::kCacheBlockSize, 0), 0);
    std::set<int> classes;
    for (const auto& object : file->GetObjects())
    {
        classes.insert(object.second.classID);
        std::vector<char> bytes(object.second.byteSize);
        ASSERT_TRUE(file->GetCacher()->DirectRead(bytes.data(), object.second.byteStart, bytes.size()));
        const std::string text(bytes.begin(), bytes.end());
        if (object.second.classID == 28)
        {
            // An Alpha8 image has one byte per pixel, so the pixels alone take 256 * 256 = 65536
            // bytes. The object also holds its name and settings, hence more than that.
            EXPECT_GT(bytes.size(), size_t(256 * 256));
        }
        if (object.second.classID == 21)
        {
            // The material stores the names of its texture properties as text, so its link to the
            // font texture can be seen in the bytes.
            EXPECT_NE(text.find("_MainTex"), std::string::npos);
        }
    }
    EXPECT_EQ(classes.count(28), 1u);
    file->Release();
    DestroyAsyncReadManager();
}

// A PNG source becomes a texture of its pixels, and a sprite source a one-quad sprite over it with
// its rectangle, pivot and scale; the built-in sprite material draws with the sprite shader.
TEST_F(BundleBuildTest, APictureBecomesATextureAndASpriteDrawsPartOfIt)
{
    // 4 x 2 pixels, bottom row first: the pixel (x, y) has red 10 x + 1, green 100 y.
    std::vector<ColorRGBA32> pixels;
    // The two channels make each pixel different, for example red 31 and green 100 at (3, 1), so
    // swapped rows, columns or channels cannot go unnoticed.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            pixels.push_back(ColorRGBA32(uint8_t(10 * x + 1), uint8_t(100 * y), 0, 255));
    dynamic_array<uint8_t> png(kMemTempAlloc);
    // The fourth argument is the length of a row in bytes: 4 pixels of 4 bytes make 16.
    ASSERT_TRUE(PngEncode(reinterpret_cast<const uint8_t*>(pixels.data()), 4, 2, 16, kTexFormatRGBA32, &png, &AppendBytesCallback));
    fs::create_directories(m_Root / "Assets/Sprites");
    // Opened in binary mode, because the PNG bytes must reach the file unchanged.
    std::ofstream(m_Root / "Assets/Sprites/bunny.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    // The sprite stands before the texture it names, so a reference may point forward in the
    // project. The rectangle starts at x = 1 to make its edges differ from those of the picture.
    WriteText(m_Root / "Assets/ProjectSettings.txt", std::string(kProject) +
                                                         "asset Sprite \"Bunny\"\n"
                                                         "  texture = @Bunny\n"
                                                         "  rect = (1, 0, 3, 2)\n"
                                                         "  pivot = (0, 1)\n"
                                                         "  pixelsPerUnit = 2\n"
                                                         "end\n"
                                                         "asset Texture2D \"Bunny\"\n"
                                                         "  file = \"Sprites/bunny.png\"\n"
                                                         "  m_TextureSettings = { m_FilterMode = 0 }\n"
                                                         "end\n");
    std::string error;
    ASSERT_TRUE(BuildBundle(m_Options, error)) << error;

    // A loaded texture uploads itself.
    TestGfxDevice device;
    // The device has to be in place before the first texture is resolved, and it is taken away
    // again only after every loaded object is gone.
    SetGfxDevice(&device);
    PersistentManager* manager = OpenBuiltData();
    {
        std::map<int32_t, InstanceID> byClass = SharedAssetsByClass(*manager);
        auto* texture = static_cast<Texture2D*>(PPtr<Object>(byClass[28]).Resolve());
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetDataWidth(), 4);
        EXPECT_EQ(texture->GetDataHeight(), 2);
        EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGBA32);
        EXPECT_EQ(texture->GetSettings().m_FilterMode, 0);
        std::vector<ColorRGBA32> stored(8);
        ASSERT_TRUE(texture->GetPixels32(0, stored.data(), 8));
        // Both lists start with the bottom row, so equality covers the row order as well. With a
        // single sprite on it the picture also keeps its 4 x 2 size.
        EXPECT_EQ(stored, pixels);

        auto* sprite = static_cast<Sprite*>(PPtr<Object>(byClass[kSpriteClassID]).Resolve());
        ASSERT_NE(sprite, nullptr);
        EXPECT_STREQ(sprite->GetName(), "Bunny");
        EXPECT_EQ(sprite->GetRect(), Rectf(1, 0, 3, 2));
        EXPECT_EQ(sprite->GetPixelsToUnits(), 2.0f);
        // Pivot at the top-left corner: the sprite spans x in [0, 1.5] and y in [-1, 0].
        const AABB bounds = sprite->CalculateBounds(0, 0);
        // At 2 pixels per unit the 3 x 2 rectangle measures 1.5 by 1 units. The pivot (0, 1) puts
        // the origin at its top-left corner, so it extends to the right and downwards. The bounds
        // also get 0.1 of depth to either side.
        EXPECT_EQ(bounds.GetMin(), Vector3f(0.0f, -1.0f, -0.1f));
        EXPECT_EQ(bounds.GetMax(), Vector3f(1.5f, 0.0f, 0.1f));
        const SpriteRenderData& data = sprite->GetRenderData();
        EXPECT_EQ(data.texture.GetInstanceID(), byClass[28]);
        ASSERT_EQ(data.vertices.size(), 4u);
        // Two triangles that share the diagonal from vertex 0 to vertex 2.
        EXPECT_EQ(std::vector<uint16_t>(data.indices.begin(), data.indices.end()), (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));
        for (const SpriteVertex& vertex : data.vertices)
        {
            EXPECT_TRUE(vertex.pos.x == 0.0f || vertex.pos.x == 1.5f) << vertex.pos.x;
            EXPECT_TRUE(vertex.pos.y == -1.0f || vertex.pos.y == 0.0f) << vertex.pos.y;
            // The vertices reach the rectangle's corners of the picture: x from 1 to 4 of 4.
            EXPECT_FLOAT_EQ(vertex.uv.x, vertex.pos.x == 0.0f ? 0.25f : 1.0f);
            // The rectangle is as high as the picture, so v runs over the full range: 1 at the top
            // edge, where y is 0, and 0 at the bottom.
            EXPECT_FLOAT_EQ(vertex.uv.y, vertex.pos.y == 0.0f ? 1.0f : 0.0f);
        }
        DestroySingleObject(sprite);
        DestroySingleObject(texture);

        // The built-in resources are found by fixed numbers, not by name. 10754 is the sprite
        // material and 10753 the shader it has to refer to.
        auto* material = static_cast<Material*>(PPtr<Object>(manager->GetInstanceIDForPath(kBuiltinResourcesPath, 10754)).Resolve());
        ASSERT_NE(material, nullptr);
        EXPECT_STREQ(material->GetName(), "Sprites-Default.mat");
        ASSERT_NE(material->GetShader(), nullptr);
        EXPECT_EQ(material->GetShader()->GetInstanceID(), manager->GetInstanceIDForPath(kBuiltinResourcesPath, 10753));
        EXPECT_STREQ(material->GetShader()->GetName(), "Sprites/Default");
        // Nothing loaded here may outlive the manager: a later test's manager hands out the same
        // instance IDs for other objects.
        Shader* shader = material->GetShader();
        // The material goes before the shader it uses. The pointer to the shader was taken
        // beforehand, since it can no longer be asked for afterwards.
        DestroySingleObject(material);
        DestroySingleObject(shader);
    }
    CloseBuiltData();
    SetGfxDevice(nullptr);
}

// A trimmed sprite's quad covers only the visible pixels of its rectangle, placed as the whole
// rectangle would be; a rectangle without any is refused.
TEST_F(BundleBuildTest, ATrimmedSpriteQuadCoversOnlyItsVisiblePixels)
{
    // 4 x 4 pixels, bottom row first: visible where x is 1 or 2 and y is 2 or 3 (the top rows).
    std::vector<ColorRGBA32> pixels;
    // The alpha channel alone decides what is visible; the colour is white everywhere, so a trim
    // by colour would find nothing to cut.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            pixels.push_back(ColorRGBA32(255, 255, 255, (x == 1 || x == 2) && y >= 2 ? 255 : 0));
    dynamic_array<uint8_t> png(kMemTempAlloc);
    ASSERT_TRUE(PngEncode(reinterpret_cast<const uint8_t*>(pixels.data()), 4, 4, 16, kTexFormatRGBA32, &png, &AppendBytesCallback));
    fs::create_directories(m_Root / "Assets/Sprites");
    std::ofstream(m_Root / "Assets/Sprites/bunny.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    // The same project with a different rectangle, used once for a sprite that can be trimmed and
    // once for one that has nothing visible.
    const auto project = [](const char* rect) {
        return std::string(kProject) + "asset Sprite \"Bunny\"\n"
                                       "  texture = @Bunny\n"
                                       "  rect = " +
               rect + "\n"
                      "  pivot = (0, 1)\n"
                      "  pixelsPerUnit = 1\n"
                      "  trimmed = true\n"
                      "end\n"
                      "asset Texture2D \"Bunny\"\n"
                      "  file = \"Sprites/bunny.png\"\n"
                      "end\n";
    };
    WriteText(m_Root / "Assets/ProjectSettings.txt", project("(0, 0, 4, 4)"));
    std::string error;
    ASSERT_TRUE(BuildBundle(m_Options, error)) << error;

    TestGfxDevice device;
    SetGfxDevice(&device);
    PersistentManager* manager = OpenBuiltData();
    {
        std::map<int32_t, InstanceID> byClass = SharedAssetsByClass(*manager);
        auto* sprite = static_cast<Sprite*>(PPtr<Object>(byClass[kSpriteClassID]).Resolve());
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->GetRect(), Rectf(0, 0, 4, 4)) << "the rectangle stays whole";
        const SpriteRenderData& data = sprite->GetRenderData();
        ASSERT_EQ(data.vertices.size(), 4u);
        for (const SpriteVertex& vertex : data.vertices)
        {
            // From the top-left pivot: x in [1, 3], y in [-2, 0].
            EXPECT_TRUE(vertex.pos.x == 1.0f || vertex.pos.x == 3.0f) << vertex.pos.x;
            // The visible pixels fill the two upper rows. Measured down from the pivot at the top
            // edge, they reach from 0 to -2, at 1 pixel per unit.
            EXPECT_TRUE(vertex.pos.y == -2.0f || vertex.pos.y == 0.0f) << vertex.pos.y;
            // With one unit per pixel and the pivot on the left edge, x in units is also the pixel
            // column, so u is 1 / 4 or 3 / 4.
            EXPECT_FLOAT_EQ(vertex.uv.x, vertex.pos.x / 4.0f);
            // The lower edge of the quad lies at pixel row 2 of 4, which gives v = 0.5; the upper
            // edge is the top of the picture.
            EXPECT_FLOAT_EQ(vertex.uv.y, vertex.pos.y == 0.0f ? 1.0f : 0.5f);
        }
        // Read before the sprite is destroyed, because data refers to memory inside the sprite.
        Texture2D* texture = data.texture;
        DestroySingleObject(sprite);
        if (texture != nullptr)
            DestroySingleObject(texture);
    }
    CloseBuiltData();
    SetGfxDevice(nullptr);

    // The two lower rows of the picture are fully transparent, so trimming this rectangle would
    // leave a quad without area.
    WriteText(m_Root / "Assets/ProjectSettings.txt", project("(0, 0, 4, 2)"));
    EXPECT_FALSE(BuildBundle(m_Options, error));
    EXPECT_NE(error.find("the trimmed sprite's rectangle has no visible pixel"), std::string::npos) << error;
}

// A picture that two sprites cut up side by side is laid out anew: each rectangle stands apart
// from the other, ringed by two pixels that repeat its own edge, so filtering at a sprite's edge
// never reads its neighbour; each sprite's rectangle moves to where its pixels went.
TEST_F(BundleBuildTest, PackedSpritesStandApartInBordersOfTheirOwnEdgePixels)
{
    // 4 x 2 pixels: a red sprite of 2 x 2 at the left, a blue one at the right, touching.
    std::vector<ColorRGBA32> pixels;
    // The two colours touch in the middle without a gap, which is the case where filtering could
    // mix them.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            pixels.push_back(x < 2 ? ColorRGBA32(255, 0, 0, 255) : ColorRGBA32(0, 0, 255, 255));
    dynamic_array<uint8_t> png(kMemTempAlloc);
    ASSERT_TRUE(PngEncode(reinterpret_cast<const uint8_t*>(pixels.data()), 4, 2, 16, kTexFormatRGBA32, &png, &AppendBytesCallback));
    fs::create_directories(m_Root / "Assets/Sprites");
    std::ofstream(m_Root / "Assets/Sprites/pair.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    // Two sprites on one texture are what sets off the new layout. The single sprites of the tests
    // above leave their pictures as they were.
    WriteText(m_Root / "Assets/ProjectSettings.txt", std::string(kProject) +
                                                         "asset Sprite \"Red\"\n"
                                                         "  texture = @Pair\n"
                                                         "  rect = (0, 0, 2, 2)\n"
                                                         "end\n"
                                                         "asset Sprite \"Blue\"\n"
                                                         "  texture = @Pair\n"
                                                         "  rect = (2, 0, 2, 2)\n"
                                                         "end\n"
                                                         "asset Texture2D \"Pair\"\n"
                                                         "  file = \"Sprites/pair.png\"\n"
                                                         "end\n");
    std::string error;
    ASSERT_TRUE(BuildBundle(m_Options, error)) << error;

    TestGfxDevice device;
    SetGfxDevice(&device);
    PersistentManager* manager = OpenBuiltData();
    {
        std::map<int32_t, InstanceID> byClass = SharedAssetsByClass(*manager);
        auto* texture = static_cast<Texture2D*>(PPtr<Object>(byClass[28]).Resolve());
        ASSERT_NE(texture, nullptr);
        // Two 6 x 6 cells, one shelf each: a shelf is as wide as the picture, or its widest cell.
        const int width = texture->GetDataWidth(), height = texture->GetDataHeight();
        // A sprite 2 pixels wide with a border of 2 on both sides needs 2 + 2 + 2 = 6, which is
        // more than the picture's own width of 4, so the widest cell decides.
        ASSERT_EQ(width, 6);
        // A shelf 6 wide has room for one cell, so the second cell starts a new shelf: 2 * 6 = 12.
        ASSERT_EQ(height, 12);
        std::vector<ColorRGBA32> stored(size_t(width) * height);
        ASSERT_TRUE(texture->GetPixels32(0, stored.data(), int(stored.size())));
        std::vector<Sprite*> sprites;
        // There are two sprites of the same class here, and SharedAssetsByClass would keep just
        // one of them.
        std::vector<int64_t> pathIDs;
        std::vector<int32_t> classIDs;
        manager->GetPathIDsAndClassIDsOfFile("sharedassets0.assets", pathIDs, classIDs);
        for (size_t i = 0; i < pathIDs.size(); ++i)
        {
            if (classIDs[i] == kSpriteClassID)
                sprites.push_back(static_cast<Sprite*>(PPtr<Object>(manager->GetInstanceIDForPath("sharedassets0.assets", pathIDs[i])).Resolve()));
        }
        ASSERT_EQ(sprites.size(), 2u);
        for (Sprite* sprite : sprites)
        {
            ASSERT_NE(sprite, nullptr);
            // Which sprite got which cell is left open. The name says which colour to expect, and
            // the sprite's own rectangle where to look.
            const bool red = std::string(sprite->GetName()) == "Red";
            const ColorRGBA32 own = red ? ColorRGBA32(255, 0, 0, 255) : ColorRGBA32(0, 0, 255, 255);
            const Rectf rect = sprite->GetRect();
            // Packing moves a rectangle but does not change its size; the border lies outside it.
            EXPECT_EQ(rect.width, 2.0f);
            EXPECT_EQ(rect.height, 2.0f);
            // The rectangle and the two pixels around it hold the sprite's own colour only.
            for (int y = int(rect.y) - 2; y < int(rect.y + rect.height) + 2; ++y)
                for (int x = int(rect.x) - 2; x < int(rect.x + rect.width) + 2; ++x)
                {
                    // This one stops the test, because the next line would read outside the stored
                    // pixels if a border ran over the edge of the picture.
                    ASSERT_TRUE(x >= 0 && y >= 0 && x < width && y < height) << sprite->GetName() << " at " << x << ", " << y;
                    EXPECT_EQ(stored[size_t(y) * width + x], own) << sprite->GetName() << " at " << x << ", " << y;
                }
            DestroySingleObject(sprite);
        }
        // After the loop, since both sprites draw from this one texture.
        DestroySingleObject(texture);
    }
    CloseBuiltData();
    SetGfxDevice(nullptr);
}

// Each asset is stored with the first scene that reaches it, through scene objects, managers or
// other assets, so loading a scene reads only what it and the scenes before it use; an asset no
// scene reaches stays with the first scene's.
TEST_F(BundleBuildTest, AssetsGoWithTheFirstSceneThatReachesThem)
{
    std::vector<ColorRGBA32> pixels(4, ColorRGBA32(255, 0, 0, 255));
    dynamic_array<uint8_t> png(kMemTempAlloc);
    // Two pixels of 4 bytes make a row of 8 bytes.
    ASSERT_TRUE(PngEncode(reinterpret_cast<const uint8_t*>(pixels.data()), 2, 2, 8, kTexFormatRGBA32, &png, &AppendBytesCallback));
    fs::create_directories(m_Root / "Assets/Sprites");
    std::ofstream(m_Root / "Assets/Sprites/red.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    // One asset for each case: the sprite is named by a scene, the texture only by the sprite, and
    // the mesh by nothing at all.
    WriteText(m_Root / "Assets/ProjectSettings.txt", std::string(kProject) +
                                                         "asset Sprite \"Red\"\n"
                                                         "  texture = @Red\n"
                                                         "  rect = (0, 0, 2, 2)\n"
                                                         "end\n"
                                                         "asset Texture2D \"Red\"\n"
                                                         "  file = \"Sprites/red.png\"\n"
                                                         "end\n"
                                                         "asset Mesh \"Unused\"\n"
                                                         "  positions = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]\n"
                                                         "  subMeshes = [{ topology = 0, indices = [0, 1, 2] }]\n"
                                                         "end\n");
    // The second scene uses the first scene's script too, and the sprite only it uses.
    WriteText(m_Root / "Assets/second.scene", "gameobject \"Alone\"\n"
                                              "  component Transform\n"
                                              "  end\n"
                                              "  component MonoBehaviour\n"
                                              "    m_Script = @LifecycleLogger\n"
                                              "  end\n"
                                              "  component SpriteRenderer\n"
                                              "    m_Sprite = @Red\n"
                                              "  end\n"
                                              "end\n");
    std::string error;
    ASSERT_TRUE(BuildBundle(m_Options, error)) << error;

    PersistentManager* manager = OpenBuiltData();
    // A multiset keeps repeated classes, so the checks below see how many objects of a class a
    // file holds and not just whether there is one. Reading the lists does not load the objects,
    // so there is nothing to destroy and no device is needed.
    const auto classesOf = [manager](const char* file) {
        std::vector<int64_t> pathIDs;
        std::vector<int32_t> classIDs;
        manager->GetPathIDsAndClassIDsOfFile(file, pathIDs, classIDs);
        return std::multiset<int32_t>(classIDs.begin(), classIDs.end());
    };
    // The first scene's file also holds the shaders every build carries.
    const std::multiset<int32_t> first = classesOf("sharedassets0.assets");
    // Both scenes use the script. It is stored once, with the first, because the files of earlier
    // scenes are there when a later one is loaded.
    EXPECT_EQ(first.count(MonoScript::kClassID), 1u);
    // No scene reaches the mesh. It is kept and put with the first scene instead of being dropped.
    EXPECT_EQ(first.count(Mesh::kClassID), 1u);
    // Neither the sprite nor its texture may be here, as the first scene uses neither.
    EXPECT_EQ(first.count(kSpriteClassID) + first.count(28), 0u);
    // The full content is compared, so an extra copy of the script would fail. The texture is here
    // although the second scene does not name it: it is reached through the sprite.
    EXPECT_EQ(classesOf("sharedassets1.assets"), (std::multiset<int32_t>{PreloadData::kClassID, kSpriteClassID, 28}));
    CloseBuiltData();
}

TEST_F(BundleBuildTest, AMeshSourceTheBuiltinQuadAndTheLightMeshesLoadAsMeshes)
{
    // The two sub-meshes have different topologies, so a mix-up of their records or index ranges
    // would show. Compression level 3 makes the positions approximate once loaded, which is why
    // they are compared with a tolerance.
    WriteText(m_Root / "Assets/ProjectSettings.txt", std::string(kProject) +
                                                         "asset Mesh \"Tiles\"\n"
                                                         "  positions = [(0, 0, 0), (2, 0, 0), (0, 1, 0), (2, 1, 0)]\n"
                                                         "  colors = [(1, 0, 0, 1), (0, 1, 0, 1), (0, 0, 1, 1), (1, 1, 1, 1)]\n"
                                                         "  subMeshes = [{ topology = 0, indices = [0, 2, 1] }, { topology = 1, indices = [1, 2, 3] }]\n"
                                                         "  m_MeshCompression = 3\n"
                                                         "end\n");
    std::string error;
    ASSERT_TRUE(BuildBundle(m_Options, error)) << error;

    TestGfxDevice device;
    // Meshes are loaded with a device in place, as the textures are in the tests above.
    SetGfxDevice(&device);
    const std::string previousDirectory = SetCurrentDirectory(m_Options.dataFolder);
    CreateAsyncReadManager();
    PersistentManager* manager = CreatePathNamePersistentManager();
    manager->AddPathRemap("library/zolva default resources", (m_Options.dataFolder + "/" + kBuiltinResourcesFileName).c_str());
    {
        std::vector<int64_t> pathIDs;
        std::vector<int32_t> classIDs;
        manager->GetPathIDsAndClassIDsOfFile("sharedassets0.assets", pathIDs, classIDs);
        Mesh* tiles = nullptr;
        // The project has one mesh, so the class is enough to find it. If there were none, the
        // pointer would stay null and the check after the loop would stop the test.
        for (size_t i = 0; i < pathIDs.size(); ++i)
            if (classIDs[i] == Mesh::kClassID)
                tiles = static_cast<Mesh*>(PPtr<Object>(manager->GetInstanceIDForPath("sharedassets0.assets", pathIDs[i])).Resolve());
        ASSERT_NE(tiles, nullptr);
        EXPECT_STREQ(tiles->GetName(), "Tiles");
        EXPECT_EQ(tiles->GetMeshCompression(), 3);
        ASSERT_EQ(tiles->GetVertexCount(), 4u);
        ASSERT_EQ(tiles->GetSubMeshCount(), 2);
        EXPECT_EQ(tiles->GetSubMeshRecord(1).topology, 1);
        // The indices come back as they were written, numbered over the whole mesh and not from
        // the first vertex of the sub-mesh.
        EXPECT_EQ(std::vector<uint16_t>(tiles->GetSubMeshIndexData(1), tiles->GetSubMeshIndexData(1) + 3), (std::vector<uint16_t>{1, 2, 3}));
        // Packed at the smallest level: positions within its quantisation over the 2-unit range.
        Vector3f positions[4];
        tiles->GetVertices(positions);
        EXPECT_NEAR(positions[3].x, 2.0f, 0.01f);
        EXPECT_NEAR(positions[3].y, 1.0f, 0.01f);
        // The extent is half the size: the positions span 2 by 1 by 0. It is compared exactly,
        // unlike the positions, so the bounds do not carry the loss from packing.
        EXPECT_EQ(tiles->GetBounds().m_Extent, Vector3f(1.0f, 0.5f, 0.0f));

        auto* quad = static_cast<Mesh*>(PPtr<Object>(manager->GetInstanceIDForPath(kBuiltinResourcesPath, 10210)).Resolve());
        ASSERT_NE(quad, nullptr);
        EXPECT_STREQ(quad->GetName(), "Quad.fbx");
        ASSERT_EQ(quad->GetVertexCount(), 4u);
        EXPECT_EQ(quad->GetIndexCount(), 6u);
        EXPECT_EQ(quad->GetBounds().m_Extent, Vector3f(0.5f, 0.5f, 0.0f));
        float uvs[8];
        quad->GetUVs(0, uvs, 2);
        // Two numbers per vertex, going round the corners: (0, 0), (1, 0), (1, 1), (0, 1). The
        // order of the quad's vertices can be read from this.
        EXPECT_EQ(std::vector<float>(uvs, uvs + 8), (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1}));
        DestroySingleObject(quad);

        // The deferred lights' volumes, under the identifiers the engine looks them up by.
        const struct
        {
            int64_t localFileID;
            const char* name;
            // The counts follow from the shapes. An icosahedron has 12 corners and 20 triangles,
            // so 60 indices. Splitting each triangle into four twice gives 20 * 16 = 320
            // triangles, so 960 indices, over 162 shared vertices. The pyramid's 18 indices make 6
            // triangles.
            uint32_t vertices, indices;
        } lightMeshes[] = {{10211, "icosphere.fbx", 162, 960}, {10212, "icosahedron.fbx", 12, 60}, {10213, "pyramid.fbx", 16, 18}};
        for (const auto& expected : lightMeshes)
        {
            auto* mesh = static_cast<Mesh*>(PPtr<Object>(manager->GetInstanceIDForPath(kBuiltinResourcesPath, expected.localFileID)).Resolve());
            ASSERT_NE(mesh, nullptr) << expected.name;
            EXPECT_STREQ(mesh->GetName(), expected.name);
            EXPECT_EQ(mesh->GetVertexCount(), expected.vertices) << expected.name;
            EXPECT_EQ(mesh->GetIndexCount(), expected.indices) << expected.name;
            DestroySingleObject(mesh);
        }
        // The mesh from the project was kept until here. As with the other loaded objects, it has
        // to go before the managers and the device do.
        DestroySingleObject(tiles);
    }
    DestroyPersistentManager();
    DestroyAsyncReadManager();
    SetCurrentDirectory(previousDirectory);
    SetGfxDevice(nullptr);
}

// The built-in "Arial.ttf" is the free font's file: it loads as a dynamic font that opens its
// faces and renders.
TEST_F(BundleBuildTest, AShaderFileBecomesAShaderAMaterialFindsByItsBlockName)
{
    // The shader's own name is the one its text declares; the material refers to the block's.
    const std::string text = "Shader \"Tests/Declared Name\" {\nSubShader {\n\tPass {\n\t}\n}\n}\n";
    WriteText(m_Root / "Assets/Shaders/Flat.shader", text);
    // The shader and the material are both called Flat. A name has to be unique only within its
    // class, and m_Shader = @Flat looks among the shaders.
    WriteText(m_Root / "Assets/ProjectSettings.txt", std::string(kProject) +
                                                         "asset Shader \"Flat\"\n"
                                                         "  file = \"Shaders/Flat.shader\"\n"
                                                         "end\n"
                                                         "asset Material \"Flat\"\n"
                                                         "  m_Shader = @Flat\n"
                                                         "end\n");
    std::string error;
    ASSERT_TRUE(BuildBundle(m_Options, error)) << error;
    // The shader's source is stored as readable text, so it is enough to search the file for it.
    // The build itself has already shown that the material found its shader, because a name that
    // is not found is refused.
    EXPECT_NE(std::string::npos, ReadText(fs::path(m_Options.dataFolder) / "sharedassets0.assets").find(text))
        << "the shader stores the file's text";
}

TEST_F(BundleBuildTest, TheBuiltinArialLoadsAsADynamicFontThatRenders)
{
    std::string error;
    ASSERT_TRUE(BuildBundle(m_Options, error)) << error;
    PersistentManager* manager = OpenBuiltData();
    {
        // 10102 is the fixed number of the built-in font. 10103 and 10100 below are its texture
        // and its material.
        auto* font = static_cast<TextRendering::Font*>(PPtr<Object>(manager->GetInstanceIDForPath(kBuiltinResourcesPath, 10102)).Resolve());
        ASSERT_NE(font, nullptr);
        ASSERT_EQ(font->GetClassID(), TextRendering::Font::kClassID);
        EXPECT_STREQ(font->GetName(), "Arial.ttf");
        EXPECT_TRUE(font->IsDynamic());
        // The family name read from the font file comes first, then the asset's name without its
        // ending.
        EXPECT_EQ(font->GetFontNames(), (std::vector<std::string>{"Liberation Sans", "Arial"}));
        // The faces are opened from the bytes stored in the asset, so the result does not depend
        // on fonts installed on the machine.
        EXPECT_TRUE(font->GetFaceCache().HasMemoryFaces());
        EXPECT_GT(font->GetAscent(), 0.0f);
        EXPECT_EQ(font->GetTexture().GetInstanceID(), manager->GetInstanceIDForPath(kBuiltinResourcesPath, 10103));
        EXPECT_EQ(font->GetDefaultMaterial().GetInstanceID(), manager->GetInstanceIDForPath(kBuiltinResourcesPath, 10100));
        TextRendering::GlyphBitmap glyph;
        // Rendering a letter goes beyond loading: it fails if the stored bytes cannot be used as a
        // font, even when the names and metrics were stored correctly by the build.
        ASSERT_TRUE(font->RenderGlyph('A', 0, 0, glyph));
        ASSERT_NE(glyph.bytes, nullptr);
        EXPECT_GT(glyph.width, 0);
        EXPECT_GT(glyph.height, 0);
        EXPECT_GT(glyph.advance, 0.0f);
        // The texture and material were compared by ID, so the font is the one object to destroy
        // here.
        DestroySingleObject(font);
    }
    CloseBuiltData();
}

// The immediate-mode GUI's default skin: a script object of the engine's skin class with the
// built-in font and twenty stored styles, found by the GUI's default-skin lookup.
TEST_F(BundleBuildTest, TheDefaultSkinLoadsThroughTheGUIsDefaultSkinLookup)
{
    std::string error;
    ASSERT_TRUE(BuildBundle(m_Options, error)) << error;
    OpenBuiltData();
    // A player's table of the built-in resources over the built file, for this test alone.
    DestroyBuiltinResourceManager();
    // The table is made anew so that it starts empty and is filled from the bundle that this test
    // has just opened.
    CreateBuiltinResourceManager();
    GetBuiltinResourceManager().Initialize();
    // The scripting manager the player seats, over the engine's assembly.
    MonoManager* scripting = static_cast<MonoManager*>(Object::Produce(MonoManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    // The assembly list has to be there before AwakeAfterLoad, which works from it. A manager
    // loaded from mainData would bring the list with it; this one is made by hand.
    scripting->GetAssemblyNames() = {"ZolvaEngine.dll"};
    // Put in its slot before it awakes, so that code looking for the scripting manager through the
    // slot finds this one.
    SetGameManagerAt(kGameManagerSlotMonoManager, scripting);
    scripting->AwakeAfterLoad(kDefaultAwakeFromLoad);
    {
        Object* skin = GetDefaultSkin(0);
        ASSERT_NE(skin, nullptr);
        ASSERT_EQ(skin->GetClassID(), MonoBehaviour::kClassID);
        EXPECT_STREQ(skin->GetName(), "GameSkin/GameSkin.guiskin");
        const MonoScript* script = static_cast<MonoBehaviour*>(skin)->GetScript();
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(script->GetScriptClassName(), "GUISkin");
        // The instance is the script-side object behind the component. It exists only if the class
        // named by the script was found in the loaded assembly.
        ScriptingObject* instance = static_cast<MonoBehaviour*>(skin)->GetInstance();
        ASSERT_NE(instance, nullptr) << "the skin binds to the engine's skin class";
        ScriptingException* exception = nullptr;
        ScriptingObject* arguments[] = {reinterpret_cast<ScriptingObject*>(ScriptingStringNew("LABEL"))};
        // The call goes through the script's own method, which shows that the stored styles
        // reached the fields of the instance and not just the native object. The 1 is the number
        // of arguments that FindStyle takes.
        ScriptingObject* label = ScriptingMethodInvoke(ScriptingClassFindMethod(ScriptingObjectGetClass(instance), "FindStyle", 1), instance,
                                                       reinterpret_cast<void**>(arguments), &exception);
        // An exception thrown by the script comes back through this pointer and not as a C++
        // exception, so it is checked before the result.
        EXPECT_EQ(exception, nullptr);
        EXPECT_NE(label, nullptr) << "its built-in label style is found by name";
        EXPECT_EQ(GetDefaultSkin(0), skin) << "found again by its instance ID";
        // Index 0 has a skin in the built file and index 1 has none, which the lookup reports as
        // null.
        EXPECT_EQ(GetDefaultSkin(1), nullptr);
        // The skin is destroyed before the scripting manager whose assembly its instance comes
        // from.
        DestroyLoadedObjects();
    }
    // The slot is emptied first, so that it does not point at a destroyed manager.
    SetGameManagerAt(kGameManagerSlotMonoManager, nullptr);
    DestroySingleObject(scripting);
    DestroyBuiltinResourceManager();
    // Leaves a fresh table behind, without the entries that point into this test's folder.
    CreateBuiltinResourceManager();
    CloseBuiltData();

    // The stored type is read from the raw file, with a read manager of its own, because a loaded
    // skin no longer shows how its fields were written.
    SerializedFile* file = ZOLVA_NEW(SerializedFile, kMemSerialization)();
    ResourceImage* images[3] = {nullptr, nullptr, nullptr};
    CreateAsyncReadManager();
    ASSERT_EQ(file->InitializeRead((m_Options.dataFolder + "/" + kBuiltinResourcesFileName).c_str(), images,
                                   PersistentManager::kCacheBlockSize, 0),
              0);
    const TypeTree* tree = file->FindTypeTreeOfObject(11000);
    ASSERT_NE(tree, nullptr);
    int styles = 0;
    // Steps over the direct children only. The styles inside the m_CustomStyles array lie a level
    // deeper and are not counted.
    for (TypeTreeIterator child = tree->Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
        styles += strcmp(child.GetTypeName(), "GUIStyle") == 0 ? 1 : 0;
    EXPECT_EQ(styles, 20);
    EXPECT_FALSE(tree->Root().FindChildByPath("m_Font").IsNull());
    EXPECT_FALSE(tree->Root().FindChildByPath("m_CustomStyles").IsNull());
    file->Release();
    DestroyAsyncReadManager();
}

TEST_F(BundleBuildTest, ASuccessfulBuildReplacesThePreviousFolder)
{
    // A file that no build writes. If the new folder were merged into the old one, it would still
    // be there afterwards.
    WriteText(fs::path(m_Options.dataFolder) / "stale", "old");
    // What a build that was killed half-way left beside the folder.
    WriteText(fs::path(m_Options.dataFolder + ".building") / "mainData", "partial");
    std::string error;
    ASSERT_TRUE(BuildBundle(m_Options, error)) << error;
    EXPECT_FALSE(fs::exists(fs::path(m_Options.dataFolder) / "stale"));
    // The half-written mainData must neither stop the build nor end up in the result.
    EXPECT_NE(ReadText(fs::path(m_Options.dataFolder) / "mainData"), "partial");
    EXPECT_FALSE(fs::exists(m_Options.dataFolder + ".building"));
}

// Each bad source is refused with its file and line, and the previous data folder stays whole.
// References to script components go by script class: a field typed with one, or a class after the
// colon, takes the first behaviour whose script is of that class or derives from it.
TEST_F(BundleBuildTest, ScriptClassReferencesTakeTheFirstBehaviourOfThatClassOrADerivedOne)
{
    // This test does not use the fixture's project. It needs the UI assembly and a single scene,
    // which each case writes anew.
    std::string project =
        "build\n  scenes = [\"ui.scene\"]\n  assemblies = [\"ZolvaEngine.dll\", \"ZolvaEngine.UI.dll\", \"GameScripts.dll\"]\nend\n";
    // Both classes live in the UI assembly and its namespace; the block name is the name by which
    // a scene refers to the script.
    for (const char* script : {"Toggle", "Image"})
        project += std::string("asset MonoScript \"") + script + "\"\n  m_ClassName = \"" + script +
                   "\"\n  m_Namespace = \"ZolvaEngine.UI\"\n  m_AssemblyName = \"ZolvaEngine.UI.dll\"\nend\n";
    project += "asset MonoScript \"LifecycleLogger\"\n  m_ClassName = \"LifecycleLogger\"\n  m_Namespace = \"\"\n"
               "  m_AssemblyName = \"GameScripts.dll\"\nend\n";
    WriteText(m_Root / "Assets/ProjectSettings.txt", project);
    // The toggle's check-mark field is typed Graphic and comes before the image on its object; its
    // event's call target is typed Object. Line 6 gives the field, line 7 the target.
    const auto scene = [](const std::string& graphic, const std::string& target) {
        return "gameobject \"Box\"\n  component RectTransform\n  end\n  component MonoBehaviour\n    m_Script = @Toggle\n"
               "    graphic = " +
               graphic + "\n    onValueChanged = { m_PersistentCalls = { m_Calls = [ { m_Target = " + target +
               ",\n      m_MethodName = \"set_enabled\", m_Mode = 6, m_CallState = 2, m_Arguments = { m_ObjectArgument = null,\n"
               "      m_ObjectArgumentTypeName = \"\", m_IntArgument = 0, m_FloatArgument = 0, m_StringArgument = \"\",\n"
               "      m_BoolArgument = true } } ] } }\n  end\n  component MonoBehaviour\n    m_Script = @Image\n  end\nend\n"
               "gameobject \"Lone\"\n  component Transform\n  end\n  component MonoBehaviour\n    m_Script = @LifecycleLogger\n  end\nend\n";
    };
    // Box carries a Toggle and then an Image. A plain @"Box" for the Graphic field passes over the
    // Toggle, which is not a Graphic, and takes the Image. A class after the colon narrows the
    // choice but cannot go round the field's type, so Box:Toggle is refused for the same field.
    const struct
    {
        const char* graphic;
        const char* target;
        // The part of the message after the assets folder; when it is empty, the build is expected
        // to succeed.
        const char* error;
    } cases[] = {
        {"@\"Box\"", "@\"Box\":Image", ""},
        {"@\"Box\":Image", "@\"Lone\":LifecycleLogger", ""},
        {"@\"Box\":Graphic", "@\"Box\":MonoBehaviour", ""},
        {"@\"Lone\"", "@\"Box\"", "ui.scene:6: the game object \"Lone\" has no Graphic"},
        {"@\"Box\":Toggle", "@\"Box\"", "ui.scene:6: the game object \"Box\" has no Toggle that is a Graphic"},
        {"@\"Box\":Transform", "@\"Box\"", "ui.scene:6: Transform is not a Graphic"},
        {"@\"Box\"", "@\"Lone\":Image", "ui.scene:7: the game object \"Lone\" has no Image"},
    };
    for (const auto& c : cases)
    {
        WriteText(m_Root / "Assets/ui.scene", scene(c.graphic, c.target));
        std::string error;
        // Every case builds the whole bundle, because script references are resolved against the
        // classes in the real assemblies.
        const bool built = BuildBundle(m_Options, error);
        if (c.error[0] == '\0')
            EXPECT_TRUE(built) << c.graphic << " " << c.target << ": " << error;
        else
            EXPECT_EQ(error, (m_Root / "Assets").string() + "/" + c.error) << c.graphic << " " << c.target;
    }
}

TEST_F(BundleBuildTest, BadSourcesNameTheirFileAndLineAndKeepThePreviousFolder)
{
    // A billboard's name, size, image and material, without its end.
    const std::string kBillboard =
        "asset BillboardAsset \"B\"\n  width = 1\n  height = 2\n  imageTexCoords = [(0, 0, 1, 1)]\n  material = @M\n";
    // One source file to overwrite, its new text, and the message expected after the assets folder
    // and a slash. An empty message marks a source that has to build.
    struct Case
    {
        const char* file;
        std::string text;
        const char* error;
    };
    const std::string project = kProject;
    const Case cases[] = {
        {"first.scene", "gameobject \"A\"\n  component Transform\n    m_LocalPosition = (1, 2)\n  end\nend\n",
         "first.scene:3: 'm_LocalPosition' of type Vector3f takes 3 values, not 2"},
        {"first.scene", "gameobject \"A\"\n  component Transform\n    m_Father = @\"Nobody\"\n  end\nend\n",
         "first.scene:3: no game object named \"Nobody\" in this scene"},
        {"first.scene", "gameobject \"A\"\n  component MonoBehaviour\n  end\nend\n",
         "first.scene:2: the first component of a game object is its Transform"},
        {"first.scene", "gameobject \"A\"\nend\n", "first.scene:1: the game object \"A\" has no Transform component"},
        {"first.scene", "gameobject \"A\"\n  component Transform\n  end\n  component Teapot\n  end\nend\n",
         "first.scene:4: no engine class is named Teapot"},
        {"first.scene", "gameobject \"A\"\n  component Transform\n  end\nend\ngameobject \"A\"\n  component Transform\n  end\nend\n",
         "first.scene:5: a second game object named \"A\""},
        {"first.scene",
         "gameobject \"A\"\n  component Transform\n    m_Father = @\"B\"\n  end\nend\n"
         "gameobject \"B\"\n  component Transform\n    m_Father = @\"A\"\n  end\nend\n",
         "first.scene:3: the parents of \"B\" lead back to itself"},
        {"first.scene", "gameobject \"A\"\n  component Transform\n  end\n  component MonoBehaviour\n    m_Script = @Missing\n  end\nend\n",
         "first.scene:5: no MonoScript named \"Missing\""},
        {"first.scene", "gameobject \"A\"\n  component Transform\n    m_GameObject = null\n  end\nend\n",
         "first.scene:3: 'm_GameObject' is set by the builder and cannot be given"},
        {"first.scene", "gameobject \"A\"\n  m_Layer = \n", "first.scene:2: expected a value, found the end of the line"},
        {"first.scene", "gameobject \"A\"\n  component Transform\n  end\n  component MonoBehaviour\n    m_Script = @LifecycleLogger\n"
                        "    greeting = 5\n  end\nend\n",
         "first.scene:6: 'greeting' takes a string, not a number"},
        {"first.scene", "gameobject \"A\"\n  component Transform\n  end\n  component MonoBehaviour\n    m_Script = @LifecycleLogger\n"
                        "    farewell = \"x\"\n  end\nend\n",
         "first.scene:6: the script LifecycleLogger has no field 'farewell'"},
        {"ProjectSettings.txt", project + "manager GameObject\nend\n", "ProjectSettings.txt:13: GameObject is not a project-wide manager class"},
        {"first.scene", "manager TimeManager\nend\n", "first.scene:1: TimeManager is not a scene's manager class"},
        {"first.scene", "manager RenderSettings\nend\nmanager RenderSettings\nend\n",
         "first.scene:3: a second block for the manager RenderSettings"},
        {"first.scene", "manager RenderSettings \"Fog\"\nend\n", "first.scene:1: 'manager' takes no name"},
        {"ProjectSettings.txt", project + "manager TimeManager\nend\n", "ProjectSettings.txt:13: a second block for the manager TimeManager"},
        {"ProjectSettings.txt", project + "asset MonoScript \"Broken\"\n  m_ClassName = \"NoSuchClass\"\nend\n", ""},
        {"ProjectSettings.txt", "build\n  scenes = [\"nowhere.scene\"]\nend\n", "ProjectSettings.txt:2: the scene nowhere.scene does not exist"},
        {"ProjectSettings.txt", "build\n  scenes = [\"first.scene\"]\n  assemblies = [\"Absent.dll\"]\nend\n",
         "ProjectSettings.txt:3: the assembly Absent.dll is not in " ZOLVA_MANAGED_DIR},
        // Values the player could only repair on load.
        {"ProjectSettings.txt", "build\n  scenes = [\"first.scene\"]\nend\nmanager TimeManager\n  \"Fixed Timestep\" = 0\nend\n",
         "ProjectSettings.txt:4: TimeManager holds a value out of its range, which the engine would have to repair"},
        {"ProjectSettings.txt", "build\n  scenes = [\"first.scene\"]\nend\nmanager TimeManager\n  \"Fixed Timestep\" = -1\nend\n",
         "ProjectSettings.txt:4: TimeManager holds a value out of its range, which the engine would have to repair"},
        {"ProjectSettings.txt", "build\n  scenes = [\"first.scene\"]\nend\nmanager PlayerSettings\n  defaultScreenOrientation = 5\nend\n",
         "ProjectSettings.txt:4: PlayerSettings holds a value out of its range, which the engine would have to repair"},
        {"ProjectSettings.txt", "build\n  scenes = [\"first.scene\"]\nend\nmanager QualitySettings\n  m_QualitySettings = []\nend\n",
         "ProjectSettings.txt:4: QualitySettings holds a value out of its range, which the engine would have to repair"},
        {"ProjectSettings.txt", "thing\nend\n", "ProjectSettings.txt:1: unknown block 'thing' (expected build, manager, asset or prefab)"},
        {"ProjectSettings.txt", project + "asset Font \"F\"\n  m_FontSize = 12\nend\n",
         "ProjectSettings.txt:13: a font names its font file: file = \"Fonts/Name.ttf\""},
        {"ProjectSettings.txt", project + "asset Font \"F\"\n  file = \"Fonts/Missing.ttf\"\nend\n",
         "ProjectSettings.txt:14: the font file Fonts/Missing.ttf cannot be read"},
        {"ProjectSettings.txt", project + "asset Font \"F\"\n  file = \"../outside.ttf\"\nend\n",
         "ProjectSettings.txt:14: a font file stays inside the assets folder"},
        {"ProjectSettings.txt", project + "asset Font \"F\"\n  file = \"first.scene\"\nend\n",
         "ProjectSettings.txt:13: the engine refused this object: Failed to load font from memory\n"},
        {"ProjectSettings.txt", project + "asset Font \"F\"\n  file = \"first.scene\"\n  m_Texture = null\nend\n",
         "ProjectSettings.txt:15: 'm_Texture' is set by the builder and cannot be given"},
        {"ProjectSettings.txt", project + "asset Texture2D \"T\"\n  file = \"first.scene\"\nend\n",
         "ProjectSettings.txt:14: the picture file first.scene is not a PNG image"},
        {"ProjectSettings.txt", project + "asset Shader \"Sh\"\n  file = \"Shaders/Missing.shader\"\nend\n",
         "ProjectSettings.txt:14: the shader file Shaders/Missing.shader cannot be read"},
        {"ProjectSettings.txt", project + "asset Shader \"Sh\"\n  file = \"first.scene\"\n  m_Script = \"\"\nend\n",
         "ProjectSettings.txt:15: 'm_Script' is set by the builder and cannot be given"},
        {"ProjectSettings.txt", project + "asset TextAsset \"T\"\n  file = \"Resources/Missing.txt\"\nend\n",
         "ProjectSettings.txt:14: the text file Resources/Missing.txt cannot be read"},
        {"ProjectSettings.txt", project + "asset TextAsset \"T\"\n  file = \"first.scene\"\n  resource = \"\"\nend\n",
         "ProjectSettings.txt:15: a text's resource path is a non-empty string: resource = \"Folder/Name\""},
        {"ProjectSettings.txt",
         project + "asset TextAsset \"T\"\n  file = \"first.scene\"\n  resource = \"A\"\nend\n"
                   "asset TextAsset \"U\"\n  file = \"first.scene\"\n  resource = \"a\"\nend\n",
         "ProjectSettings.txt:19: a second asset under the resource path \"a\""},
        {"ProjectSettings.txt", project + "asset Sprite \"S\"\n  pivot = (0, 1)\nend\n",
         "ProjectSettings.txt:13: a sprite names its texture: texture = @Name"},
        {"ProjectSettings.txt", project + "asset Sprite \"S\"\n  texture = @Nothing\nend\n",
         "ProjectSettings.txt:14: no texture made from a picture file is named Nothing"},
        {"ProjectSettings.txt", project + "asset Sprite \"S\"\n  texture = @Nothing\n  pivot = (0, 1, 2)\nend\n",
         "ProjectSettings.txt:15: 'pivot' takes 2 numbers in a tuple"},
        {"ProjectSettings.txt", project + "asset Sprite \"S\"\n  texture = @Nothing\n  m_RD = null\nend\n",
         "ProjectSettings.txt:15: 'm_RD' is set by the builder and cannot be given"},
        {"ProjectSettings.txt", project + "asset Mesh \"M\"\n  positions = [(0, 0, 0)]\nend\n",
         "ProjectSettings.txt:13: a mesh gives its sub-meshes: subMeshes = [{ topology = 0, indices = [0, 1, 2] }]"},
        {"ProjectSettings.txt", project + "asset Mesh \"M\"\n  positions = [(0, 0)]\nend\n",
         "ProjectSettings.txt:14: 'positions' takes a list of tuples of 3 numbers"},
        {"ProjectSettings.txt",
         project + "asset Mesh \"M\"\n  positions = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]\n  normals = [(0, 0, 1)]\n"
                   "  subMeshes = [{ topology = 0, indices = [0, 1, 2] }]\nend\n",
         "ProjectSettings.txt:13: 'normals' gives one value per position"},
        {"ProjectSettings.txt",
         project + "asset Mesh \"M\"\n  positions = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]\n"
                   "  subMeshes = [{ topology = 0, indices = [0, 1, 5] }]\nend\n",
         "ProjectSettings.txt:15: sub-mesh 0 names a vertex past the 3 positions"},
        {"ProjectSettings.txt",
         project + "asset Mesh \"M\"\n  positions = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]\n"
                   "  subMeshes = [{ topology = 6, indices = [0, 1, 2] }]\nend\n",
         "ProjectSettings.txt:15: 'subMeshes' takes a list of { topology = 0 to 5, indices = [whole numbers from 0 to 65535] }"},
        {"ProjectSettings.txt",
         project + "asset Mesh \"M\"\n  positions = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]\n"
                   "  subMeshes = [{ topology = 0, indices = [0, 1, 2] }]\n  m_VertexData = null\nend\n",
         "ProjectSettings.txt:16: 'm_VertexData' is set by the builder and cannot be given"},
        // A billboard asset: lines 13 to 17 give its name, size, image and material.
        {"ProjectSettings.txt", project + "asset BillboardAsset \"B\"\n  imageTexCoords = [(0, 0, 1, 1)]\n  material = @M\nend\n",
         "ProjectSettings.txt:13: a billboard gives its size: width = n and height = n, both above 0"},
        {"ProjectSettings.txt", project + "asset BillboardAsset \"B\"\n  width = 1\n  height = -2\nend\n",
         "ProjectSettings.txt:15: 'height' must be above 0"},
        {"ProjectSettings.txt", project + "asset BillboardAsset \"B\"\n  width = 1\n  height = 2\nend\n",
         "ProjectSettings.txt:13: a billboard names the material drawing it: material = @Name"},
        {"ProjectSettings.txt", project + "asset BillboardAsset \"B\"\n  width = 1\n  height = 2\n  material = @M\n  imageTexCoords = []\nend\n",
         "ProjectSettings.txt:17: 'imageTexCoords' lists 1 to 32 atlas rectangles (x, y, width, height), one per viewing angle"},
        {"ProjectSettings.txt", project + kBillboard + "  rotated = [0, 1]\nend\n",
         "ProjectSettings.txt:18: 'rotated' gives one 0 or 1 per image: 1 of them"},
        {"ProjectSettings.txt", project + kBillboard + "  rotated = [2]\nend\n", "ProjectSettings.txt:18: 'rotated' gives one 0 or 1 per image"},
        {"ProjectSettings.txt", project + kBillboard + "  vertices = [(0, 0), (1, 0), (1, 1)]\nend\n",
         "ProjectSettings.txt:18: a billboard's outline gives both 'vertices' and 'indices', or neither for the unit square"},
        {"ProjectSettings.txt", project + kBillboard + "  vertices = [(0, 0),\n    (2, 0), (1, 1)]\n  indices = [0, 1, 2]\nend\n",
         "ProjectSettings.txt:19: an outline point lies in the billboard's unit square: x and y from 0 to 1"},
        {"ProjectSettings.txt", project + kBillboard + "  vertices = [(0, 0), (1, 0), (1, 1)]\n  indices = [0, 1, 3]\nend\n",
         "ProjectSettings.txt:19: an index names one of the 3 outline points, from 0"},
        {"ProjectSettings.txt", project + kBillboard + "  vertices = [(0, 0), (1, 0), (1, 1)]\n  indices = [0, 1]\nend\n",
         "ProjectSettings.txt:19: 'indices' lists the outline's triangles, three indices each"},
    };

    std::string error;
    // A good build comes first, so that there is a previous folder which the refused builds could
    // damage.
    ASSERT_TRUE(BuildBundle(m_Options, error)) << error;
    const fs::path mainData = fs::path(m_Options.dataFolder) / "mainData";
    // Not constant: the case that builds replaces the folder, and later cases are then compared
    // with the new content.
    std::string before = ReadText(mainData);
    for (const Case& c : cases)
    {
        const fs::path source = m_Root / "Assets" / c.file;
        const std::string original = ReadText(source);
        WriteText(source, c.text);
        const bool built = BuildBundle(m_Options, error);
        // Put back right after the build and before any check, so that the next case starts from
        // the fixture's sources whatever this one showed.
        WriteText(source, original);
        if (c.error[0] == '\0')
        {
            // An unused script asset whose class is absent is no fault of the build.
            EXPECT_TRUE(built) << error;
            // This build succeeded and put a new folder in place, so its mainData is what the
            // following refused builds must leave alone.
            before = ReadText(mainData);
            continue;
        }
        EXPECT_FALSE(built) << c.text;
        // The whole message is compared, so extra words or a second error would fail as well.
        EXPECT_EQ(error, (m_Root / "Assets").string() + "/" + c.error) << c.text;
        // Compared as a truth value, because the file is binary and a failed EXPECT_EQ would print
        // both copies in full.
        EXPECT_TRUE(ReadText(mainData) == before) << c.text;
        // A refused build must clean up its working folder too, not just leave the old result in
        // place.
        EXPECT_FALSE(fs::exists(m_Options.dataFolder + ".building")) << c.text;
    }
}
} // namespace

namespace
{
// A chain of four transforms in which the numbers tell the levels apart. The spine has a scale of
// 2 and is not mapped to a human bone, so the head's pose relative to the hips comes out right
// only if the spine is taken into account. The head's rotation is a unit quaternion: 0.36 + 0.64 =
// 1.
const char kFigurePrefab[] =
    "gameobject \"Figure\"\n"
    "  component Transform\n"
    "  end\n"
    "end\n"
    "gameobject \"Hips\"\n"
    "  component Transform\n"
    "    m_LocalPosition = (0, 1, 0)\n"
    "    m_Father = @\"Figure\"\n"
    "  end\n"
    "end\n"
    "gameobject \"Spine\"\n"
    "  component Transform\n"
    "    m_LocalPosition = (0, 0.5, 0)\n"
    "    m_LocalScale = (2, 2, 2)\n"
    "    m_Father = @\"Hips\"\n"
    "  end\n"
    "end\n"
    "gameobject \"Head\"\n"
    "  component Transform\n"
    "    m_LocalPosition = (0, 0.25, 0)\n"
    "    m_LocalRotation = (0, 0.6, 0, 0.8)\n"
    "    m_Father = @\"Spine\"\n"
    "  end\n"
    "end\n";

std::string AvatarProject(const std::string& avatarFields)
{
    return std::string(kProject) + "prefab \"Figure\"\n  file = \"Prefabs/Figure.prefab\"\nend\nasset Avatar \"Hero\"\n" + avatarFields + "end\n";
}
} // namespace

// The avatar skeleton is the prefab's transforms in pre-order under path hashes, the human
// skeleton its root and the mapped bones, each bone's reference pose relative to its mapped parent.
TEST_F(BundleBuildTest, AnAvatarSourceLoadsWithTheSkeletonPosesAndIndexArraysItDescribes)
{
    WriteText(m_Root / "Assets/Prefabs/Figure.prefab", kFigurePrefab);
    // The two bones are given different fields: the hips have limits, the head a rotation, a type
    // and a length. What one leaves out shows the defaults, such as the hips' preRotation.
    WriteText(m_Root / "Assets/ProjectSettings.txt",
              AvatarProject("  skeleton = @Figure\n"
                            "  rootMotionBone = \"Hips\"\n"
                            "  scale = 1.5\n"
                            "  human = [{ bone = \"Hips\", path = \"Hips\", min = (-30, -20, -10), max = (30, 20, 10) },\n"
                            "           { bone = \"Head\", path = \"Hips/Spine/Head\", preRotation = (0, 0, 0, 1), type = 2, length = 0.3 }]\n"));
    std::string error;
    ASSERT_TRUE(BuildBundle(m_Options, error)) << error;

    PersistentManager* manager = OpenBuiltData();
    {
        const std::map<int32_t, InstanceID> byClass = SharedAssetsByClass(*manager);
        ASSERT_EQ(byClass.count(Avatar::kClassID), 1u);
        auto* avatar = static_cast<Avatar*>(PPtr<Object>(byClass.at(Avatar::kClassID)).Resolve());
        ASSERT_NE(avatar, nullptr);
        const torvane::AvatarConstant* blob = avatar->GetAsset();
        ASSERT_NE(blob, nullptr);
        EXPECT_TRUE(avatar->IsHuman());
        EXPECT_GT(avatar->GetAvatarSize(), 0u);
        const torvane::Skeleton& skeleton = *blob->m_AvatarSkeleton;
        // All four transforms of the prefab are in the avatar skeleton, whether they are mapped to
        // a human bone or not.
        ASSERT_EQ(skeleton.m_Count, 4u);
        const char* const paths[] = {"", "Hips", "Hips/Spine", "Hips/Spine/Head"};
        // The prefab is a single chain, so in pre-order the parent of node i is node i - 1, and
        // the root gets -1. Paths leave out the root's own name: the head is "Hips/Spine/Head"
        // without "Figure" in front.
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(skeleton.m_ID[i], torvane::TorvaneCRC32(paths[i])) << i;
            EXPECT_EQ(skeleton.m_Node[i].m_ParentId, i - 1) << i;
        }
        // This array hashes the bare name, where m_ID above hashes the whole path.
        EXPECT_EQ(blob->m_SkeletonNameIDArray[3], torvane::TorvaneCRC32("Head"));
        EXPECT_EQ(blob->m_AvatarSkeletonPose->m_X[0].t.y, 0.0f);
        EXPECT_EQ(blob->m_AvatarSkeletonPose->m_X[1].t.y, 1.0f);
        EXPECT_EQ(blob->m_DefaultPose->m_X[3].q.y, 0.6f);
        EXPECT_EQ(blob->m_DefaultPose->m_X[2].s.x, 2.0f);
        const torvane::Human& human = *blob->m_Human;
        EXPECT_EQ(human.m_Scale, 1.5f);
        const torvane::Skeleton& humanSkeleton = *human.m_Skeleton;
        // The root, the hips and the head. The spine has no human bone and drops out.
        ASSERT_EQ(humanSkeleton.m_Count, 3u);
        EXPECT_EQ(humanSkeleton.m_Node[1].m_ParentId, 0);
        // In the prefab the head hangs on the spine. Here its parent is the hips, node 1, the
        // nearest transform above it that is mapped.
        EXPECT_EQ(humanSkeleton.m_Node[2].m_ParentId, 1);
        EXPECT_EQ(human.m_HumanBoneIndex[0], 1);
        // The array goes from human bone to node of the human skeleton: entry 0 is the hips, entry
        // 10 the head. A bone that the source does not map, such as entry 7, holds -1.
        EXPECT_EQ(human.m_HumanBoneIndex[10], 2);
        EXPECT_EQ(human.m_HumanBoneIndex[7], -1);
        // The head's reference pose goes through the unmapped, scaled spine.
        EXPECT_FLOAT_EQ(human.m_SkeletonPose->m_X[2].t.y, 1.0f);
        // The spine has no rotation of its own, so the head's comes through unchanged. The height
        // checked above is 0.5 + 2 * 0.25 = 1, with the spine's scale applied.
        EXPECT_FLOAT_EQ(human.m_SkeletonPose->m_X[2].q.y, 0.6f);
        // A node does not hold its axes; it holds an index into the array of them.
        const torvane::Axes& hips = humanSkeleton.m_AxesArray[humanSkeleton.m_Node[1].m_AxesId];
        // The source gives limits in degrees and the blob stores radians, so -30 becomes about
        // -0.5236.
        EXPECT_NEAR(hips.m_Limit.m_Min.x, -30.0f * 3.14159265f / 180.0f, 1e-6f);
        EXPECT_NEAR(hips.m_Limit.m_Max.z, 10.0f * 3.14159265f / 180.0f, 1e-6f);
        // The hips give no preRotation, and the default is the rotation that does nothing, with w
        // = 1.
        EXPECT_EQ(hips.m_PreQ.w, 1.0f);
        const torvane::Axes& head = humanSkeleton.m_AxesArray[humanSkeleton.m_Node[2].m_AxesId];
        EXPECT_EQ(head.m_Type, 2u);
        EXPECT_FLOAT_EQ(head.m_Length, 0.3f);
        // From human node to avatar node. The head is node 2 in the human skeleton and node 3 in
        // the avatar's, because the spine lies between.
        EXPECT_EQ(std::vector<int32_t>(blob->m_HumanSkeletonIndexArray.Get(), blob->m_HumanSkeletonIndexArray.Get() + 3),
                  (std::vector<int32_t>{0, 1, 3}));
        // The same table the other way round, one entry per avatar node, with -1 for the spine,
        // which has no human node.
        EXPECT_EQ(std::vector<int32_t>(blob->m_HumanSkeletonReverseIndexArray.Get(), blob->m_HumanSkeletonReverseIndexArray.Get() + 4),
                  (std::vector<int32_t>{0, 1, -1, 2}));
        // rootMotionBone = "Hips" is stored as the index of that transform in the avatar skeleton,
        // together with its pose and a skeleton for root motion.
        EXPECT_EQ(blob->m_RootMotionBoneIndex, 1);
        EXPECT_EQ(blob->m_RootMotionBoneX.t.y, 1.0f);
        EXPECT_EQ(blob->m_RootMotionSkeleton->m_Count, 4u);
        // The table leads from a hash back to the path, which the hash alone cannot give.
        EXPECT_EQ(avatar->GetTOS().at(torvane::TorvaneCRC32("Hips/Spine")), "Hips/Spine");
        DestroyLoadedObjects();
    }
    CloseBuiltData();

    // An avatar that maps no bone is generic.
    WriteText(m_Root / "Assets/ProjectSettings.txt", AvatarProject("  skeleton = @Figure\n"));
    // The second build replaces the first data folder. That is why the managers over the old files
    // were closed before it.
    ASSERT_TRUE(BuildBundle(m_Options, error)) << error;
    manager = OpenBuiltData();
    {
        const std::map<int32_t, InstanceID> byClass = SharedAssetsByClass(*manager);
        auto* avatar = static_cast<Avatar*>(PPtr<Object>(byClass.at(Avatar::kClassID)).Resolve());
        ASSERT_NE(avatar, nullptr);
        EXPECT_FALSE(avatar->IsHuman());
        EXPECT_EQ(avatar->GetAsset()->m_AvatarSkeleton->m_Count, 4u);
        // The manager is opened a second time in this test, so what was loaded is again destroyed
        // before it closes.
        DestroyLoadedObjects();
    }
    CloseBuiltData();
}

TEST_F(BundleBuildTest, AvatarSourcesNameTheirFaults)
{
    WriteText(m_Root / "Assets/Prefabs/Figure.prefab", kFigurePrefab);
    const struct
    {
        std::string fields;
        const char* message;
    } cases[] = {
        {"  human = [{ bone = \"Hips\", path = \"Hips\" }]\n", "ProjectSettings.txt:16: an avatar names the prefab of its skeleton"},
        {"  skeleton = @Nobody\n", "ProjectSettings.txt:17: no prefab is named \"Nobody\""},
        {"  skeleton = @Figure\n  human = [{ bone = \"Tail\", path = \"Hips\" }]\n", "ProjectSettings.txt:18: no human bone is named \"Tail\""},
        {"  skeleton = @Figure\n  human = [{ bone = \"Hips\", path = \"Hips/Leg\" }]\n",
         "ProjectSettings.txt:18: no transform of the prefab Figure below its root has the path \"Hips/Leg\""},
        {"  skeleton = @Figure\n  human = [{ bone = \"Hips\", path = \"Hips\" }, { bone = \"Hips\", path = \"Hips/Spine\" }]\n",
         "ProjectSettings.txt:18: the human bone Hips is mapped twice"},
        {"  skeleton = @Figure\n  rootMotionBone = \"Tail\"\n", "ProjectSettings.txt:18: no transform of the prefab Figure has the path \"Tail\""},
        {"  skeleton = @Figure\n  human = [{ bone = \"Hips\", path = \"Hips\", twist = 1 }]\n", "ProjectSettings.txt:18: a human bone has no 'twist'"},
        {"  skeleton = @Figure\n  m_AvatarSize = 4\n", "ProjectSettings.txt:18: 'm_AvatarSize' is set by the builder and cannot be given"},
    };
    for (const auto& entry : cases)
    {
        WriteText(m_Root / "Assets/ProjectSettings.txt", AvatarProject(entry.fields));
        std::string error;
        EXPECT_FALSE(BuildBundle(m_Options, error)) << entry.fields;
        // The message begins with the path of the scratch folder, so the test looks for the rest
        // of it anywhere in the text.
        EXPECT_NE(error.find(entry.message), std::string::npos) << error;
    }
}

namespace
{
std::string ControllerProject(const std::string& controllerFields)
{
    return std::string(kProject) +
           "asset AnimationClip \"Idle\"\nend\nasset AnimationClip \"Walk\"\nend\nasset AnimationClip \"Run\"\nend\n"
           "asset AnimatorController \"Hero\"\n" +
           controllerFields + "end\n";
}

// Many values are chosen to show something when loaded. The blend tree lists Run at 1 before Walk
// at 0, so its children must be sorted. Walk is played by two states, which tests whether the clip
// list keeps repeats. The second layer sets weight, mask and blending while the first leaves them
// out and shows the defaults.
const char kHeroController[] =
    "  parameters = [{ name = \"Speed\", type = \"Float\", default = 0.5 }, { name = \"Jump\", type = \"Trigger\" },\n"
    "                { name = \"Lives\", type = \"Int\", default = 3 }]\n"
    "  layers = [{ name = \"Base Layer\", defaultState = \"Idle\", states = [\n"
    "      { name = \"Idle\", clip = @Idle, tag = \"Ground\",\n"
    "        transitions = [{ destination = \"Move\", conditions = [{ mode = \"Greater\", parameter = \"Speed\", threshold = 0.1 }], duration = 0.25 }] },\n"
    "      { name = \"Move\", speedParameter = \"Speed\",\n"
    "        blendTree = { parameter = \"Speed\", children = [{ clip = @Run, threshold = 1 }, { clip = @Walk, threshold = 0 }] } }],\n"
    "    anyStateTransitions = [{ destination = \"Idle\", conditions = [{ mode = \"If\", parameter = \"Jump\" }], exitTime = 0.75,\n"
    "                             interruption = \"Source\" }] },\n"
    "    { name = \"Arms\", weight = 0.5, blending = \"Additive\", mask = [\"Hips/Spine\"], ikPass = false,\n"
    "      bodyMask = [\"Root\", \"Head Nod Down-Up\", \"Right Hand Goal\", \"Right Fingers\"],\n"
    "      states = [{ name = \"Wave\", clip = @Walk, mirror = true }] }]\n"
    "  multiThreaded = false\n";
} // namespace

// A controller source compiles to one state machine per layer: states by their full path hash, a
// clip list in leaf order with the leaf infos that index it, the parameters and their defaults.
TEST_F(BundleBuildTest, AControllerSourceLoadsToTheBlobNamesAndClipListItDescribes)
{
    // The override controller names Walk once, although the base controller plays it in two
    // places.
    WriteText(m_Root / "Assets/ProjectSettings.txt", ControllerProject(kHeroController) +
                                                         "asset AnimatorOverrideController \"Sneaky\"\n"
                                                         "  m_Controller = @Hero\n"
                                                         "  m_Clips = [{ m_OriginalClip = @Walk, m_OverrideClip = @Run }]\n"
                                                         "end\n");
    std::string error;
    ASSERT_TRUE(BuildBundle(m_Options, error)) << error;
    PersistentManager* manager = OpenBuiltData();
    {
        const std::map<int32_t, InstanceID> byClass = SharedAssetsByClass(*manager);
        ASSERT_EQ(byClass.count(AnimatorController::kClassID), 1u);
        auto* controller = static_cast<AnimatorController*>(PPtr<Object>(byClass.at(AnimatorController::kClassID)).Resolve());
        ASSERT_NE(controller, nullptr);
        const torvane::ControllerConstant* blob = controller->GetControllerConstant();
        ASSERT_NE(blob, nullptr);
        EXPECT_GT(controller->GetControllerSize(), 0u);
        EXPECT_FALSE(controller->GetMultiThreadedStateMachine());
        std::vector<std::string> clips;
        // A reference that does not resolve shows as "?" in the comparison instead of crashing the
        // test.
        for (const PPtr<AnimationClip>& clip : controller->GetAnimationClips())
            clips.push_back(clip.Resolve() != nullptr ? clip.Resolve()->GetName() : "?");
        // One entry per leaf, with repeats kept: Idle, then the blend tree's Walk and Run in the
        // order of their thresholds, then the Walk of the second layer. The offsets checked below
        // are positions in this list.
        EXPECT_EQ(clips, (std::vector<std::string>{"Idle", "Walk", "Run", "Walk"}));
        ASSERT_EQ(blob->m_LayerCount, 2u);
        const torvane::LayerConstant& arms = *blob->m_LayerArray[1];
        EXPECT_EQ(arms.m_StateMachineIndex, 1u);
        EXPECT_EQ(arms.m_DefaultWeight, 0.5f);
        EXPECT_EQ(arms.m_LayerBlendingMode, torvane::kLayerBlendingAdditive);
        EXPECT_FALSE(arms.m_IKPass);
        ASSERT_EQ(arms.m_SkeletonMask->m_Count, 1u);
        // The mask is stored by path hash, the same hash that the avatar skeleton uses for its
        // transforms.
        EXPECT_EQ(arms.m_SkeletonMask->m_Data[0].m_PathHash, torvane::TorvaneCRC32("Hips/Spine"));
        // Body-mask bits: 0 the root, 1 + k muscle k (head nod 9), 53 + g goal g, 57 and 58 the fingers.
        EXPECT_EQ(arms.m_BodyMask.word0, 1u | (1u << 10));
        // The second word starts at bit 32. The right hand goal is number 3 of the goals, so 53 +
        // 3 = 56 is bit 24 here, and the right fingers, 58, are bit 26.
        EXPECT_EQ(arms.m_BodyMask.word1, (1u << (56 - 32)) | (1u << (58 - 32)));
        EXPECT_TRUE(blob->m_StateMachineArray[1]->m_StateConstantArray[0]->m_Mirror);
        EXPECT_EQ(blob->m_LayerArray[0]->m_BodyMask.word0, 0xFFFFFFFFu);
        // A layer without a body mask has every part switched on: bits 0 to 58 make 59, of which
        // 32 fill the first word and 27 are left for this one.
        EXPECT_EQ(blob->m_LayerArray[0]->m_BodyMask.word1, (1u << 27) - 1u);
        EXPECT_EQ(blob->m_LayerArray[0]->m_DefaultWeight, 1.0f);
        const torvane::StateMachineConstant& base = *blob->m_StateMachineArray[0];
        ASSERT_EQ(base.m_StateConstantCount, 2u);
        const torvane::StateConstant& idle = *base.m_StateConstantArray[0];
        // The full path is the layer's name, a dot and the state's name. It tells apart states of
        // the same name in different layers, which the name hash below it does not.
        EXPECT_EQ(idle.m_FullPathID, torvane::TorvaneCRC32("Base Layer.Idle"));
        EXPECT_EQ(idle.m_NameID, torvane::TorvaneCRC32("Idle"));
        EXPECT_EQ(idle.m_TagID, torvane::TorvaneCRC32("Ground"));
        EXPECT_EQ(idle.m_LeafInfoArray[0].m_IndexOffset, 0u);
        const torvane::TransitionConstant& toMove = *idle.m_TransitionConstantArray[0];
        // The source names the destination state; the blob stores its position in the layer, where
        // Move is second.
        EXPECT_EQ(toMove.m_DestinationState, 1u);
        // The source gives no exitTime for this transition, so its condition alone decides. The
        // transition from any state further down gives 0.75 and has the flag set.
        EXPECT_FALSE(toMove.m_HasExitTime);
        EXPECT_EQ(toMove.m_TransitionDuration, 0.25f);
        EXPECT_EQ(toMove.m_ConditionConstantArray[0]->m_ConditionMode, uint32_t(torvane::kConditionModeGreater));
        EXPECT_EQ(toMove.m_ConditionConstantArray[0]->m_EventID, torvane::TorvaneCRC32("Speed"));
        const torvane::StateConstant& move = *base.m_StateConstantArray[1];
        EXPECT_EQ(move.m_SpeedParamID, torvane::TorvaneCRC32("Speed"));
        // Idle uses entry 0 of the clip list, so the two leaves of this tree are entries 1 and 2.
        EXPECT_EQ(move.m_LeafInfoArray[0].m_IndexOffset, 1u);
        EXPECT_EQ(move.m_LeafInfoArray[0].m_Count, 2u);
        const torvane::BlendTreeNodeConstant& root = *move.m_BlendTreeConstantArray[0]->m_NodeArray[0];
        EXPECT_EQ(root.m_BlendEventID, torvane::TorvaneCRC32("Speed"));
        ASSERT_EQ(root.m_Blend1dData->m_ChildCount, 2u);
        // The children are stored by rising threshold, the reverse of the source, and the clip
        // list follows the same order.
        EXPECT_EQ(root.m_Blend1dData->m_ChildThresholdArray[0], 0.0f);
        EXPECT_EQ(root.m_Blend1dData->m_ChildThresholdArray[1], 1.0f);
        // The tree's root node plays no clip itself and has a duration of 0, while the nodes that
        // do play one have 1.
        EXPECT_EQ(root.m_Duration, 0.0f);
        EXPECT_EQ(move.m_BlendTreeConstantArray[0]->m_NodeArray[1]->m_Duration, 1.0f);
        EXPECT_EQ(idle.m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_Duration, 1.0f);
        const torvane::TransitionConstant& jump = *base.m_AnyStateTransitionConstantArray[0];
        EXPECT_EQ(jump.m_DestinationState, 0u);
        EXPECT_TRUE(jump.m_HasExitTime);
        EXPECT_EQ(jump.m_ExitTime, 0.75f);
        EXPECT_EQ(jump.m_InterruptionSource, torvane::kInterruptionSource);
        // The fourth entry of the clip list. The count runs on from layer to layer and does not
        // start again for the second state machine.
        EXPECT_EQ(blob->m_StateMachineArray[1]->m_StateConstantArray[0]->m_LeafInfoArray[0].m_IndexOffset, 3u);
        ASSERT_EQ(blob->m_Values->m_Count, 3u);
        // Parameters keep the order of the source, so entry 1 is Jump.
        EXPECT_EQ(blob->m_Values->m_ValueArray[1].m_Type, uint32_t(torvane::kTriggerType));
        EXPECT_EQ(blob->m_DefaultValues->m_FloatValues[0], 0.5f);
        // Defaults are kept in a separate array per type. Lives is the third parameter but the
        // first Int, so its 3 is at index 0.
        EXPECT_EQ(blob->m_DefaultValues->m_IntValues[0], 3);
        EXPECT_EQ(controller->StringFromID(torvane::TorvaneCRC32("Base Layer.Idle")), "Base Layer.Idle");
        ASSERT_EQ(byClass.count(AnimatorOverrideController::kClassID), 1u);
        auto* sneaky = static_cast<AnimatorOverrideController*>(PPtr<Object>(byClass.at(AnimatorOverrideController::kClassID)).Resolve());
        ASSERT_NE(sneaky, nullptr);
        EXPECT_EQ(sneaky->GetBaseController(), controller);
        std::vector<std::string> effective;
        for (const PPtr<AnimationClip>& clip : sneaky->GetAnimationClips())
            effective.push_back(clip.Resolve() != nullptr ? clip.Resolve()->GetName() : "?");
        // Both Walk entries become Run from the single override, and the entries for other clips
        // pass through. The list keeps its length and order, so the leaf offsets of the base
        // controller stay valid.
        EXPECT_EQ(effective, (std::vector<std::string>{"Idle", "Run", "Run", "Run"}));
        DestroyLoadedObjects();
    }
    CloseBuiltData();
}

// A state's behaviours are script objects stored beside the controller, each state's run of them
// keyed by its full path and layer; two-dimensional trees store their positions and pair tables.
TEST_F(BundleBuildTest, ControllerSourcesGiveStateBehavioursAndTwoDimensionalTrees)
{
    // The pieces are picked to be checked by hand: two behaviours on one state and one on a state
    // of another layer, and trees of two children whose positions differ in one or two simple
    // steps. Two behaviours have no fields given, and one sets mark.
    std::string project = ControllerProject(
        "  parameters = [{ name = \"X\", type = \"Float\" }, { name = \"Y\", type = \"Float\" }]\n"
        "  layers = [{ name = \"Base\", states = [\n"
        "      { name = \"Idle\", clip = @Idle, behaviours = [{ script = @Logging, mark = 7 }, { script = @Logging }] },\n"
        "      { name = \"Move\", blendTree = { type = \"FreeformCartesian2D\", parameter = \"X\", parameterY = \"Y\",\n"
        "        children = [{ clip = @Walk, position = (0, 0) }, { clip = @Run, position = (0, 2) }] } },\n"
        "      { name = \"Mix\", blendTree = { type = \"Direct\", normalized = true,\n"
        "        children = [{ clip = @Walk, parameter = \"Y\" }, { clip = @Run, parameter = \"X\" }] } },\n"
        "      { name = \"Fan\", blendTree = { type = \"FreeformDirectional2D\", parameter = \"X\", parameterY = \"Y\",\n"
        "        children = [{ clip = @Walk, position = (1, 0) }, { clip = @Run, position = (0, 2) }] } }] },\n"
        "    { name = \"Top\", states = [{ name = \"Wave\", clip = @Walk, behaviours = [{ script = @Logging }] }] }]\n");
    // Adds the test assembly to the list in the build block. The search includes the closing
    // bracket, so it matches the list and not the m_AssemblyName line, and 18 is the length of the
    // text searched for. No line is added, so the line numbers stay as they were.
    project.replace(project.find("\"GameScripts.dll\"]"), 18, "\"GameScripts.dll\", \"AnimationTests.dll\"]");
    // Logging derives from the engine's state behaviour class and Plain does not. Plain is unused
    // in the first build and takes the place of Logging in the second.
    const std::string scripts = "asset MonoScript \"Logging\"\n  m_ClassName = \"LoggingStateBehaviour\"\n  m_Namespace = \"AnimationTests\"\n"
                                "  m_AssemblyName = \"AnimationTests.dll\"\nend\n"
                                "asset MonoScript \"Plain\"\n  m_ClassName = \"AnimatedScript\"\n  m_Namespace = \"AnimationTests\"\n"
                                "  m_AssemblyName = \"AnimationTests.dll\"\nend\n";
    WriteText(m_Root / "Assets/ProjectSettings.txt", project + scripts);
    std::string error;
    ASSERT_TRUE(BuildBundle(m_Options, error)) << error;
    PersistentManager* manager = OpenBuiltData();
    {
        const std::map<int32_t, InstanceID> byClass = SharedAssetsByClass(*manager);
        auto* controller = static_cast<AnimatorController*>(PPtr<Object>(byClass.at(AnimatorController::kClassID)).Resolve());
        ASSERT_NE(controller, nullptr);
        const dynamic_array<PPtr<MonoBehaviour>>& behaviours = controller->GetBehaviours();
        // Two from Idle and one from Wave, in one list for the whole controller.
        ASSERT_EQ(behaviours.size(), 3u);
        for (const PPtr<MonoBehaviour>& behaviour : behaviours)
        {
            ASSERT_NE(behaviour.Resolve(), nullptr);
            // A state's behaviour is a script object without a game object, unlike the behaviours
            // in a scene.
            EXPECT_EQ(behaviour.Resolve()->GetGameObjectPtr(), nullptr);
            EXPECT_EQ(behaviour.Resolve()->GetScript().Resolve()->GetScriptClassName(), "LoggingStateBehaviour");
        }
        const StateMachineBehaviourVectorDescription& description = *controller->GetBehaviourVectorDescription();
        // A key is the hash of the state's full path with the layer's number, and a range is a
        // start and a count. Idle has two behaviours from 0, and Wave one from 2. States without
        // behaviours have no entry.
        std::vector<std::pair<StateKey, StateRange>> expected = {
            {StateKey{torvane::TorvaneCRC32("Base.Idle"), 0}, StateRange{0, 2}},
            {StateKey{torvane::TorvaneCRC32("Top.Wave"), 1}, StateRange{2, 1}}};
        // The stored ranges are ordered by key. Which hash is smaller cannot be seen from the
        // names, so the expected list is sorted with the same comparison.
        std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        ASSERT_EQ(description.m_StateMachineBehaviourRanges.size(), 2u);
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ(description.m_StateMachineBehaviourRanges[i].first, expected[i].first);
            EXPECT_EQ(description.m_StateMachineBehaviourRanges[i].second.m_StartIndex, expected[i].second.m_StartIndex);
            EXPECT_EQ(description.m_StateMachineBehaviourRanges[i].second.m_Count, expected[i].second.m_Count);
        }
        EXPECT_EQ(std::vector<uint32_t>(description.m_StateMachineBehaviourIndices.begin(), description.m_StateMachineBehaviourIndices.end()),
                  (std::vector<uint32_t>{0, 1, 2}));

        const torvane::BlendTreeNodeConstant& root =
            *controller->GetControllerConstant()->m_StateMachineArray[0]->m_StateConstantArray[1]->m_BlendTreeConstantArray[0]->m_NodeArray[0];
        EXPECT_EQ(root.m_BlendType, uint32_t(torvane::kFreeformCartesian2D));
        EXPECT_EQ(root.m_BlendEventID, torvane::TorvaneCRC32("X"));
        EXPECT_EQ(root.m_BlendEventYID, torvane::TorvaneCRC32("Y"));
        const torvane::Blend2dDataConstant& data = *root.m_Blend2dData;
        ASSERT_EQ(data.m_ChildPositionCount, 2u);
        EXPECT_EQ(data.m_ChildPositionArray[1].y, 2.0f);
        // The length of the position (0, 2), worked out by the builder.
        EXPECT_EQ(data.m_ChildMagnitudeArray[1], 2.0f);
        // Every ordered pair has an entry, a child with itself included: 2 * 2 = 4.
        ASSERT_EQ(data.m_ChildPairVectorCount, 4u);
        // Pair (i, j) at 2 j + i: from child 0 to child 1, and back.
        EXPECT_EQ(data.m_ChildPairVectorArray[2].y, 2.0f);
        // Index 1 is 2 * 0 + 1, the pair (1, 0), so the vector points back from child 1 to child
        // 0.
        EXPECT_EQ(data.m_ChildPairVectorArray[1].y, -2.0f);
        // One over the squared length of the pair's vector: 1 / (2 * 2) = 0.25. For a child paired
        // with itself the length is 0, and 0 is stored instead of a division by zero.
        EXPECT_EQ(data.m_ChildPairAvgMagInvArray[2], 0.25f);
        EXPECT_EQ(data.m_ChildPairAvgMagInvArray[0], 0.0f);
        ASSERT_EQ(data.m_ChildNeighborListCount, 2u);
        // With two children, each has the other as its one neighbour.
        ASSERT_EQ(data.m_ChildNeighborListArray[0].m_Count, 1u);
        EXPECT_EQ(data.m_ChildNeighborListArray[0].m_NeighborArray[0], 1u);

        const torvane::BlendTreeNodeConstant& mix =
            *controller->GetControllerConstant()->m_StateMachineArray[0]->m_StateConstantArray[2]->m_BlendTreeConstantArray[0]->m_NodeArray[0];
        EXPECT_EQ(mix.m_BlendType, uint32_t(torvane::kDirect));
        ASSERT_EQ(mix.m_BlendDirectData->m_ChildCount, 2u);
        // A direct tree has a parameter for each child and none for the whole. They are stored in
        // the order of the children, here Y before X.
        EXPECT_EQ(mix.m_BlendDirectData->m_ChildBlendEventIDArray[0], torvane::TorvaneCRC32("Y"));
        EXPECT_EQ(mix.m_BlendDirectData->m_ChildBlendEventIDArray[1], torvane::TorvaneCRC32("X"));
        EXPECT_TRUE(mix.m_BlendDirectData->m_NormalizedBlendValues);

        // A directional tree's pairs in polar terms: the signed angle from one child's direction to
        // the other's, and the difference of their lengths over their mean, 1.5.
        const torvane::BlendTreeNodeConstant& fan =
            *controller->GetControllerConstant()->m_StateMachineArray[0]->m_StateConstantArray[3]->m_BlendTreeConstantArray[0]->m_NodeArray[0];
        EXPECT_EQ(fan.m_BlendType, uint32_t(torvane::kFreeformDirectional2D));
        const torvane::Blend2dDataConstant& polar = *fan.m_Blend2dData;
        ASSERT_EQ(polar.m_ChildPairVectorCount, 4u);
        // From (1, 0) to (0, 2) is a quarter turn counter-clockwise, so the angle is half of pi;
        // the reverse pair has the negative angle.
        EXPECT_FLOAT_EQ(polar.m_ChildPairVectorArray[2].x, 1.5707964f);
        // The lengths are 1 and 2, so their difference of 1 is divided by the mean of 1.5. The
        // same mean gives the 1 / 1.5 checked further down.
        EXPECT_FLOAT_EQ(polar.m_ChildPairVectorArray[2].y, 1.0f / 1.5f);
        EXPECT_FLOAT_EQ(polar.m_ChildPairVectorArray[1].x, -1.5707964f);
        EXPECT_FLOAT_EQ(polar.m_ChildPairVectorArray[1].y, -1.0f / 1.5f);
        EXPECT_FLOAT_EQ(polar.m_ChildPairAvgMagInvArray[2], 1.0f / 1.5f);
        EXPECT_EQ(polar.m_ChildPairVectorArray[0].x, 0.0f);
        EXPECT_EQ(polar.m_ChildPairVectorArray[0].y, 0.0f);
        DestroyLoadedObjects();
    }
    CloseBuiltData();

    // A behaviour's script must be a state machine behaviour.
    const size_t second = project.find("{ script = @Logging }]");
    project.replace(second, 22, "{ script = @Plain }]");
    WriteText(m_Root / "Assets/ProjectSettings.txt", project + scripts);
    // The script exists and its class is found in the assembly, so the refusal is about what the
    // class derives from.
    EXPECT_FALSE(BuildBundle(m_Options, error));
    EXPECT_NE(error.find("ProjectSettings.txt:22: the script of a state's behaviour is not a StateMachineBehaviour"), std::string::npos)
        << error;
}

TEST_F(BundleBuildTest, ControllerSourcesNameTheirFaults)
{
    // Speed is declared as an Int here so that its use as a speed parameter fails: the name is
    // known, but there is no Float of that name. The text ends inside the list of states, and each
    // case adds a state and closes the brackets.
    const char* const layer = "  parameters = [{ name = \"Speed\", type = \"Int\" }]\n  layers = [{ name = \"L\", states = [";
    const char* const floats = "  parameters = [{ name = \"X\", type = \"Float\" }]\n  layers = [{ name = \"L\", states = [";
    const struct
    {
        std::string fields;
        const char* message;
    } cases[] = {
        {std::string(layer) + "{ name = \"A\", clip = @Idle, transitions = [{ destination = \"Fly\" }] }] }]\n",
         "ProjectSettings.txt:21: no state of the layer is named \"Fly\""},
        {std::string(layer) + "{ name = \"A\", clip = @Idle, transitions = [{ destination = \"A\", conditions = [{ mode = \"If\", parameter = \"Jump\" }] }] }] }]\n",
         "ProjectSettings.txt:21: no parameter is named \"Jump\""},
        {std::string(layer) + "{ name = \"A\", clip = @Nope }] }]\n", "ProjectSettings.txt:21: no animation clip is named \"Nope\""},
        {std::string(layer) + "{ name = \"A\", clip = @Idle, speedParameter = \"Speed\" }] }]\n",
         "ProjectSettings.txt:21: no Float parameter is named \"Speed\""},
        {std::string(layer) + "{ name = \"A\" }] }]\n", "ProjectSettings.txt:21: a state plays a clip or a blend tree"},
        {"  m_TOS = []\n", "ProjectSettings.txt:20: a controller gives parameters, layers and multiThreaded, not 'm_TOS'"},
        {std::string(layer) + "{ name = \"A\", clip = @Idle, behaviours = [{ mark = 1 }] }] }]\n",
         "ProjectSettings.txt:21: a behaviour names its script"},
        {std::string(floats) + "{ name = \"A\", blendTree = { type = \"SimpleDirectional2D\", parameter = \"X\",\n"
                               "  children = [{ clip = @Idle, position = (0, 1) }] } }] }]\n",
         "ProjectSettings.txt:21: 'parameterY' must be given"},
        {std::string(floats) + "{ name = \"A\", blendTree = { type = \"FreeformCartesian2D\", parameter = \"X\", parameterY = \"X\",\n"
                               "  children = [{ clip = @Idle }] } }] }]\n",
         "ProjectSettings.txt:22: a child of a two-dimensional blend tree gives its position = (x, y)"},
        {std::string(floats) + "{ name = \"A\", blendTree = { parameter = \"X\", children = [{ clip = @Idle, position = (0, 1) }] } }] }]\n",
         "ProjectSettings.txt:21: a blend-tree child has no 'position'"},
        {"  layers = [{ name = \"L\", bodyMask = [\"Tail\"], states = [{ name = \"A\", clip = @Idle }] }]\n",
         "ProjectSettings.txt:20: a body mask lists \"Root\", muscles by name"},
        {std::string(floats) + "{ name = \"A\", blendTree = { type = \"Direct\", children = [{ clip = @Idle }] } }] }]\n",
         "ProjectSettings.txt:21: 'parameter' must be given"},
    };
    for (const auto& entry : cases)
    {
        WriteText(m_Root / "Assets/ProjectSettings.txt", ControllerProject(entry.fields));
        std::string error;
        // A plain check, so that all cases run even if one of them builds when it should not.
        EXPECT_FALSE(BuildBundle(m_Options, error)) << entry.fields;
        EXPECT_NE(error.find(entry.message), std::string::npos) << error;
    }
}
