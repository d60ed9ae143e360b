/*
 * Builds small game projects with BuildBundle and checks the loaded objects, the error text and
 * the warnings. The text constants form one valid project, which the fixture writes into a new
 * scratch folder for each test. The first test builds it unchanged, then loads the shared assets
 * back through a persistent manager. The other two replace one source file per case. Line numbers
 * in the expected messages are counted from the constants, so a line added to one of them shifts
 * those numbers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Platform/SoundKit/WavReader.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/CoreServices/Files/AsyncReadManager.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/BuiltinResourceTable.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/PreloadData.h"
#include "Runtime/Textures/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/BundleBuilder/BundleBuilder.h"

namespace fs = std::filesystem;

namespace
{
void WriteSource(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a build reads the file. Opening truncates, so a source can be written over.
    std::ofstream(path) << text;
}

const char kSourcesProject[] =
    "build\n"
    "  scenes = [\"first.scene\"]\n"
    "  assemblies = [\"ZolvaEngine.dll\", \"ThirdParty.dll\", \"GameScripts.dll\"]\n"
    "end\n"
    "asset MonoScript \"ShopListener\"\n"
    "  m_ClassName = \"ShopListener\"\n"
    "  m_Namespace = \"\"\n"
    "  m_AssemblyName = \"GameScripts.dll\"\n"
    "end\n"
    "asset Texture2D \"Dot\"\n"
    "  drawing = \"Sprites/Dot.drawing\"\n"
    "end\n"
    "asset Sprite \"Dot\"\n"
    "  texture = @Dot\n"
    "  pixelsPerUnit = 4\n"
    "end\n"
    "asset AudioClip \"Beep\"\n"
    "  sound = \"Sounds/Beep.sound\"\n"
    "end\n"
    "asset AudioClip \"Hiss\"\n"
    "  sound = \"Sounds/Hiss.sound\"\n"
    "end\n"
    "prefab \"Coin\"\n"
    "  file = \"Prefabs/Coin.prefab\"\n"
    "end\n"
    "prefab \"Purse\"\n"
    "  file = \"Prefabs/Purse.prefab\"\n"
    "end\n";

// The coin's root carries the drawn sprite; the purse holds a coin through a script field.
const char kCoin[] =
    "gameobject \"Coin\"\n"
    "  component Transform\n"
    "    m_LocalPosition = (0, 0, 1)\n"
    "  end\n"
    "  component SpriteRenderer\n"
    "    m_Sprite = @Dot\n"
    "  end\n"
    "end\n"
    "gameobject \"Shine\"\n"
    "  component Transform\n"
    "    m_Father = @\"Coin\"\n"
    "  end\n"
    "end\n";

const char kPurse[] =
    "gameobject \"Purse\"\n"
    "  component Transform\n"
    "  end\n"
    "  component MonoBehaviour\n"
    "    m_Script = @ShopListener\n"
    "    m_Loading = @Coin\n"
    "  end\n"
    "end\n";

// Only Purse is named here. Coin is reached through Purse, so finding its objects in the preload
// list shows that references are followed through prefabs.
const char kSourcesScene[] =
    "gameobject \"Shop\"\n"
    "  component Transform\n"
    "  end\n"
    "  component MonoBehaviour\n"
    "    m_Script = @ShopListener\n"
    "    m_Loading = @Purse\n"
    "  end\n"
    "end\n";

// A picture of a red square on a transparent background.
const char kDot[] =
    "picture\n"
    "  size = (4, 4)\n"
    "end\n"
    "rect\n"
    "  rect = (1, 1, 2, 2)\n"
    "  color = (1, 0, 0)\n"
    "end\n";

const char kBeep[] = "sound\n  rate = 11025\nend\ntone\n  from = 880\n  time = 0.1\nend\n";
// No rate is given, so this clip covers the default, which the test expects to be 22050.
const char kHiss[] = "sound\nend\ntone\n  wave = \"noise\"\n  time = 0.05\nend\n";

class GameSourceKindTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X's in the buffer it is given and creates the folder, so the
        // pattern has to be writable and not a literal.
        std::string pattern = ScratchPath("zolva-game-sources-XXXXXX");
        m_Root = mkdtemp(pattern.data());
        WriteSources();
        m_Options.assetsFolder = (m_Root / "Assets").string();
        m_Options.dataFolder = (m_Root / "Bundle/Data").string();
        m_Options.managedFolder = ZOLVA_MANAGED_DIR;
        m_Options.printProgress = false;
    }

    void TearDown() override { fs::remove_all(m_Root); }

    // Gives every source its valid text. SetUp calls it once m_Root is set, and the tests with
    // case tables call it before each case to undo the previous edit.
    void WriteSources()
    {
        const std::pair<const char*, const char*> files[] = {
            {"ProjectSettings.txt", kSourcesProject},
            {"first.scene", kSourcesScene},
            {"Prefabs/Coin.prefab", kCoin},
            {"Prefabs/Purse.prefab", kPurse},
            {"Sprites/Dot.drawing", kDot},
            {"Sounds/Beep.sound", kBeep},
            {"Sounds/Hiss.sound", kHiss},
        };
        for (const auto& file : files)
            WriteSource(m_Root / "Assets" / file.first, file.second);
    }

    fs::path m_Root;
    BundleBuildOptions m_Options;
};
} // namespace

// The drawn texture, the clips and the prefabs load from the shared assets; the scene's preload
// list holds the prefab it uses, the prefab that one uses and what their objects refer to.
TEST_F(GameSourceKindTest, DrawnTexturesClipsAndPrefabsLoadFromTheSharedAssets)
{
    std::string error;
    ASSERT_TRUE(BuildBundle(m_Options, error)) << error;

    TestGfxDevice device;
    SetGfxDevice(&device);
    // Asset files are named below without a folder, as in sharedassets0.assets, so the data folder
    // becomes the current one. The old directory is restored before TearDown deletes this one.
    const std::string previousDirectory = SetCurrentDirectory(m_Options.dataFolder);
    CreateAsyncReadManager();
    PersistentManager* manager = CreatePathNamePersistentManager();
    // Maps the library path by which built-in resources are known to the file in the data folder.
    // This comes before the first Resolve, so that loading an object can follow such a reference.
    manager->AddPathRemap("library/zolva default resources", (m_Options.dataFolder + "/" + kBuiltinResourcesFileName).c_str());
    {
        // The test counts on the preload object having path ID 1. The cast checks no type, so a
        // change to the builder's numbering has to be matched here.
        auto* preload = static_cast<PreloadData*>(PPtr<Object>(manager->GetInstanceIDForPath("sharedassets0.assets", 1)).Resolve());
        ASSERT_NE(preload, nullptr);
        // Counting by class name makes the comparison below fail on a missing, extra or repeated
        // entry, whatever the order of the list.
        std::map<std::string, int> preloaded;
        std::vector<GameObject*> gameObjects;
        for (const PPtr<Object>& asset : preload->m_Assets)
        {
            Object* object = asset.Resolve();
            ASSERT_NE(object, nullptr);
            ++preloaded[object->GetClassName()];
            if (object->GetClassID() == kGameObjectClassID)
                gameObjects.push_back(static_cast<GameObject*>(object));
        }
        // The script, the purse (game object, transform, behaviour), the coin (two game objects,
        // two transforms, its renderer) and the renderer's sprite.
        EXPECT_EQ(preloaded, (std::map<std::string, int>{{"MonoScript", 1}, {"GameObject", 3}, {"Transform", 3}, {"MonoBehaviour", 1}, {"SpriteRenderer", 1}, {"Sprite", 1}}));

        GameObject* coin = nullptr;
        for (GameObject* gameObject : gameObjects)
        {
            EXPECT_TRUE(gameObject->IsPersistent());
            EXPECT_FALSE(gameObject->IsActive()) << "a prefab's objects are assets, never part of the scene";
            if (std::string(gameObject->GetName()) == "Coin")
                coin = gameObject;
        }
        ASSERT_NE(coin, nullptr);
        ASSERT_EQ(coin->GetTransform()->GetChildrenCount(), 1);
        EXPECT_STREQ(coin->GetTransform()->GetChild(0).GetGameObject().GetName(), "Shine");
        EXPECT_EQ(coin->GetTransform()->GetLocalPosition(), Vector3f(0, 0, 1));

        std::vector<int64_t> pathIDs;
        std::vector<int32_t> classIDs;
        // The clips and the texture are not in the preload list: nothing in the scene or the
        // prefabs refers to a clip, and the texture is reached only through the sprite. They are
        // found by walking the file, where pathIDs[i] and classIDs[i] describe one object.
        manager->GetPathIDsAndClassIDsOfFile("sharedassets0.assets", pathIDs, classIDs);
        std::vector<AudioClip*> clips;
        Texture2D* texture = nullptr;
        for (size_t i = 0; i < pathIDs.size(); ++i)
        {
            Object* object = PPtr<Object>(manager->GetInstanceIDForPath("sharedassets0.assets", pathIDs[i])).Resolve();
            if (classIDs[i] == kAudioClipClassID)
                clips.push_back(static_cast<AudioClip*>(object));
            else if (classIDs[i] == 28)
                texture = static_cast<Texture2D*>(object);
        }

        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(texture->GetDataWidth(), 4);
        std::vector<ColorRGBA32> pixels(16);
        ASSERT_TRUE(texture->GetPixels32(0, pixels.data(), 16));
        // A pixel's index is y * 4 + x. The square covers x and y from 1 to 2, so (1, 1) is 5 and
        // (2, 2) is 10, while 0 and 15 are corners outside it.
        EXPECT_EQ(pixels[0], ColorRGBA32(0, 0, 0, 0));
        EXPECT_EQ(pixels[5], ColorRGBA32(255, 0, 0, 255)) << "(1, 1) from the lower-left corner";
        EXPECT_EQ(pixels[10], ColorRGBA32(255, 0, 0, 255));
        EXPECT_EQ(pixels[15], ColorRGBA32(0, 0, 0, 0));

        // Both clips' WAV images lie in the resource file at their ranges.
        std::ifstream file(m_Options.dataFolder + "/sharedassets0.resource", std::ios::binary);
        // istreambuf_iterator copies raw bytes and skips no whitespace. The parentheses round the
        // first argument keep this from being parsed as a function declaration.
        const std::string resource((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_EQ(clips.size(), 2u);
        for (AudioClip* clip : clips)
        {
            const bool beep = std::string(clip->GetName()) == "Beep";
            EXPECT_EQ(clip->GetFrequency(), beep ? 11025 : 22050);
            EXPECT_EQ(clip->GetChannelCount(), 1);
            EXPECT_EQ(clip->GetLoadType(), kAudioClipDecompressOnLoad);
            // 0.1 s at 11025 and 0.05 s at 22050 samples a second both round to 1103 frames.
            EXPECT_FLOAT_EQ(clip->GetLength(), 1103.0f / float(clip->GetFrequency()));
            const StreamedResource& range = clip->GetResource();
            EXPECT_EQ(range.m_Source, "sharedassets0.resource");
            EXPECT_EQ(range.m_Offset % 16, 0u);
            // This is an ASSERT because the WAV check below builds a pointer from the range and
            // would read past the string if it were too long.
            ASSERT_LE(range.m_Offset + range.m_Size, resource.size());
            SoundKit::WavInfo info;
            ASSERT_EQ(SoundKit::ParseWav(reinterpret_cast<const unsigned char*>(resource.data() + range.m_Offset), size_t(range.m_Size), &info),
                      SoundKit::kResultOK);
            EXPECT_EQ(info.frames, 1103u);
            EXPECT_EQ(info.sampleRate, clip->GetFrequency());
        }

        // Persistent objects other than game objects are destroyed first. Game objects are skipped
        // because gameObjects still points at them and the second loop destroys them; doing so in
        // both would destroy them twice.
        std::vector<Object*> loaded;
        Object::FindObjectsOfType(kObjectClassID, &loaded, false);
        for (Object* object : loaded)
        {
            if (object->IsPersistent() && object->GetClassID() != kGameObjectClassID)
                DestroySingleObject(object);
        }
        for (GameObject* gameObject : gameObjects)
            DestroySingleObject(gameObject);
    }
    DestroyPersistentManager();
    DestroyAsyncReadManager();
    SetCurrentDirectory(previousDirectory);
    // The device is a local of this test, so the global pointer is cleared before it goes out of
    // scope.
    SetGfxDevice(nullptr);
}

TEST_F(GameSourceKindTest, BadPrefabsDrawingsAndScriptsNameTheirFileAndLine)
{
    const std::string project = kSourcesProject;
    const struct
    {
        const char* file;
        std::string text;
        // Given without the assets folder, whose scratch name differs from run to run; the check
        // puts it in front.
        const char* error;
    } cases[] = {
        {"Prefabs/Coin.prefab", std::string(kCoin) + "gameobject \"Spare\"\n  component Transform\n  end\nend\n",
         "Prefabs/Coin.prefab:14: a prefab has one root game object, and \"Coin\" is one already"},
        {"Prefabs/Coin.prefab", std::string(kCoin) + "manager RenderSettings\nend\n", "Prefabs/Coin.prefab:14: a prefab holds gameobject blocks only"},
        {"Prefabs/Coin.prefab", "gameobject \"Coin\"\n  component Transform\n    m_Father = @\"Shop\"\n  end\nend\n",
         "Prefabs/Coin.prefab:3: no game object named \"Shop\" in this prefab"},
        {"first.scene", "gameobject \"Shop\"\n  component Transform\n  end\n  component MonoBehaviour\n    m_Script = @ShopListener\n"
                        "    m_Loading = @Wallet\n  end\nend\n",
         "first.scene:6: no game object named \"Wallet\" in this scene and no prefab of that name"},
        {"ProjectSettings.txt", project + "prefab \"Coin\"\n  file = \"Prefabs/Coin.prefab\"\nend\n",
         "ProjectSettings.txt:29: a second prefab named \"Coin\""},
        {"ProjectSettings.txt", project + "prefab \"Gem\"\n  file = \"Prefabs/Gem.prefab\"\nend\n",
         "ProjectSettings.txt:30: the prefab file Prefabs/Gem.prefab cannot be read"},
        {"ProjectSettings.txt", project + "prefab \"Gem\"\n  file = \"Prefabs/Coin.prefab\"\n  m_Name = \"x\"\nend\n",
         "ProjectSettings.txt:31: a prefab block names its file only"},
        {"Sprites/Dot.drawing", "picture\n  size = (0, 4)\nend\n", "Sprites/Dot.drawing:2: a picture's size is whole pixels from 1 to 2048"},
        {"ProjectSettings.txt", project + "asset Texture2D \"Bad\"\n  drawing = \"Sprites/Dot.drawing\"\n  m_Width = 3\nend\n",
         "ProjectSettings.txt:31: 'm_Width' is set by the builder and cannot be given"},
        {"ProjectSettings.txt", project + "asset Texture2D \"Bad\"\n  drawing = \"Sprites/Dot.drawing\"\n  mipmaps = 1\nend\n",
         "ProjectSettings.txt:31: 'mipmaps' is true or false"},
        {"Sounds/Beep.sound", "sound\nend\ntone\n  from = 0\n  time = 1\nend\n", "Sounds/Beep.sound:4: 'from' is from 1 to 20000"},
        {"ProjectSettings.txt", project + "asset AudioClip \"Bad\"\n  sound = \"Sounds/Beep.sound\"\n  m_Frequency = 3\nend\n",
         "ProjectSettings.txt:31: 'm_Frequency' is set by the builder and cannot be given"},
    };
    for (const auto& c : cases)
    {
        WriteSources();
        WriteSource(m_Root / "Assets" / c.file, c.text);
        std::string error;
        EXPECT_FALSE(BuildBundle(m_Options, error)) << c.error;
        EXPECT_EQ(error, m_Options.assetsFolder + "/" + c.error);
        // Every case fails, so the data folder must still be missing: a refused build leaves no
        // output behind.
        EXPECT_FALSE(fs::exists(m_Options.dataFolder));
    }
}

// A particle system whose game object has no particle renderer builds, with a warning that names
// the object, its file and its line; one with a renderer builds without a word.
TEST_F(GameSourceKindTest, AParticleSystemWithoutARendererIsWarnedOfByName)
{
    // The closing end is left out so that a case can add a renderer before it. Sparks has Coin as
    // its father because a second root would fail the build. After the 13 lines of kCoin its
    // gameobject line is 14, which the warning names.
    const std::string sparks = "gameobject \"Sparks\"\n  component Transform\n    m_Father = @\"Coin\"\n  end\n"
                               "  component ParticleSystem\n    playOnAwake = false\n  end\n";
    const struct
    {
        std::string coin;
        std::string warnings;
    } cases[] = {
        {std::string(kCoin) + sparks + "end\n",
         "zolva-bundle-builder: warning: " + m_Options.assetsFolder +
             "/Prefabs/Coin.prefab:14: the particle system of \"Sparks\" has no ParticleSystemRenderer: nothing it emits is drawn\n"},
        {std::string(kCoin) + sparks + "  component ParticleSystemRenderer\n  end\nend\n", ""},
    };
    for (const auto& c : cases)
    {
        WriteSources();
        WriteSource(m_Root / "Assets/Prefabs/Coin.prefab", c.coin);
        // The previous case built a bundle here; each case starts without one.
        fs::remove_all(m_Options.dataFolder);
        std::string error;
        testing::internal::CaptureStderr();
        // The result is kept and checked once the capture is over. The whole of stderr is
        // compared, so an unrelated message fails the case too.
        const bool built = BuildBundle(m_Options, error);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warnings);
        EXPECT_TRUE(built) << error;
    }
}
