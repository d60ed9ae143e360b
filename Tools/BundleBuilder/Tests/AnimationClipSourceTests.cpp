#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/CoreServices/Files/AsyncReadManager.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialization/BuiltinResourceTable.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Tools/BundleBuilder/BundleBuilder.h"
#include "Tools/BundleBuilder/ClipSource.h"

namespace
{
namespace cfs = std::filesystem;

void WriteClipFixture(const cfs::path& path, const std::string& text)
{
    cfs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

const char kClipProject[] =
    "build\n"
    "  scenes = [\"only.scene\"]\n"
    "  assemblies = [\"ZolvaEngine.dll\"]\n"
    "end\n"
    "asset Mesh \"Frame\"\n"
    "  positions = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]\n"
    "  subMeshes = [{ topology = 0, indices = [0, 1, 2] }]\n"
    "end\n"
    "asset AnimationClip \"Walk\"\n"
    "  clip = \"Animations/Walk.clip\"\n"
    "  m_Legacy = true\n"
    "  m_SampleRate = 30\n"
    "  m_WrapMode = 2\n"
    "end\n";

const char kWalkClip[] =
    "position\n"
    "  path = \"Body\"\n"
    "  keys = [(0, (0, 0, 0)), (0.5, (1, 0, 0)), (1, (0, 0, 0))]\n"
    "end\n"
    "rotation\n"
    "  path = \"Body/Head\"\n"
    "  keys = [(0, (0, 0, 0, 1)), (1, (0, 0, 1, 0))]\n"
    "  tangents = \"flat\"\n"
    "end\n"
    "scale\n"
    "  keys = [(0, (1, 1, 1), (0, 0, 0), (2, 2, 2)), (1, (2, 2, 2), (2, 2, 2), (0, 0, 0))]\n"
    "end\n"
    "float\n"
    "  path = \"Quad\"\n"
    "  class = \"MeshRenderer\"\n"
    "  attribute = \"material._Color.r\"\n"
    "  keys = [(0, 1), (1, 0)]\n"
    "  tangents = \"constant\"\n"
    "end\n"
    "object\n"
    "  path = \"Quad\"\n"
    "  class = \"MeshFilter\"\n"
    "  attribute = \"m_Mesh\"\n"
    "  keys = [(0, @Frame)]\n"
    "end\n"
    "event\n"
    "  time = 0.25\n"
    "  function = \"Step\"\n"
    "  int = 4\n"
    "end\n"
    "event\n"
    "  time = 0.5\n"
    "  function = \"Touch\"\n"
    "  object = @Frame\n"
    "end\n";

bool ReadClipText(const std::string& text, ClipSource& source, std::string& error)
{
    SourceDocument script;
    return ParseSourceDocument("Animations/test.clip", text, script, error) && ReadClipScript(script, source, error);
}
} // namespace

TEST(AnimationClipSource, AScriptWithEveryBlockBuildsAndReadsBack)
{
    char pattern[] = "/tmp/zolva-clip-XXXXXX";
    const cfs::path root = mkdtemp(pattern);
    WriteClipFixture(root / "Assets/ProjectSettings.txt", kClipProject);
    WriteClipFixture(root / "Assets/only.scene", "gameobject \"Alone\"\n  component Transform\n  end\nend\n");
    WriteClipFixture(root / "Assets/Animations/Walk.clip", kWalkClip);
    BundleBuildOptions options;
    options.assetsFolder = (root / "Assets").string();
    options.dataFolder = (root / "Bundle/Data").string();
    options.managedFolder = ZOLVA_MANAGED_DIR;
    options.printProgress = false;
    std::string error;
    ASSERT_TRUE(BuildBundle(options, error)) << error;

    // Loading the shared assets builds the built-in shaders on a device.
    TestGfxDevice device;
    SetGfxDevice(&device);
    const std::string previousDirectory = SetCurrentDirectory(options.dataFolder);
    CreateAsyncReadManager();
    PersistentManager* manager = CreatePathNamePersistentManager();
    manager->AddPathRemap("library/zolva default resources", (options.dataFolder + "/" + kBuiltinResourcesFileName).c_str());
    {
        std::vector<int64_t> pathIDs;
        std::vector<int32_t> classIDs;
        manager->GetPathIDsAndClassIDsOfFile("sharedassets0.assets", pathIDs, classIDs);
        AnimationClip* clip = nullptr;
        Object* frame = nullptr;
        for (size_t i = 0; i < pathIDs.size(); ++i)
        {
            Object* object = PPtr<Object>(manager->GetInstanceIDForPath("sharedassets0.assets", pathIDs[i])).Resolve();
            if (classIDs[i] == AnimationClip::kClassID)
                clip = static_cast<AnimationClip*>(object);
            else if (classIDs[i] == Mesh::kClassID)
                frame = object;
        }
        ASSERT_NE(nullptr, clip);
        ASSERT_NE(nullptr, frame);
        EXPECT_STREQ("Walk", clip->GetName());
        EXPECT_TRUE(clip->IsLegacy());
        EXPECT_EQ(30.0f, clip->GetSampleRate());
        EXPECT_EQ(2, clip->GetWrapMode());
        ASSERT_EQ(1u, clip->GetPositionCurves().size());
        const AnimationCurveVec3& position = clip->GetPositionCurves()[0].curve;
        EXPECT_EQ("Body", clip->GetPositionCurves()[0].path);
        ASSERT_EQ(3, position.GetKeyCount());
        // Linear tangents: each segment's slope.
        EXPECT_EQ(Vector3f(2.0f, 0.0f, 0.0f), position.GetKey(0).outSlope);
        EXPECT_EQ(Vector3f(2.0f, 0.0f, 0.0f), position.GetKey(1).inSlope);
        EXPECT_EQ(Vector3f(-2.0f, 0.0f, 0.0f), position.GetKey(1).outSlope);
        ASSERT_EQ(1u, clip->GetRotationCurves().size());
        EXPECT_EQ(0.0f, clip->GetRotationCurves()[0].curve.GetKey(1).inSlope.z);
        EXPECT_EQ(Vector3f(2.0f, 2.0f, 2.0f), clip->GetScaleCurves()[0].curve.GetKey(0).outSlope);
        ASSERT_EQ(1u, clip->GetFloatCurves().size());
        const FloatCurve& color = clip->GetFloatCurves()[0];
        EXPECT_EQ("material._Color.r", color.attribute);
        EXPECT_EQ(Object::StringToClassID("MeshRenderer"), color.classID);
        EXPECT_TRUE(std::isinf(color.curve.GetKey(0).outSlope));
        ASSERT_EQ(1u, clip->GetPPtrCurves().size());
        EXPECT_EQ(frame->GetInstanceID(), clip->GetPPtrCurves()[0].curve[0].value.GetInstanceID());
        ASSERT_EQ(2u, clip->GetEvents().size());
        EXPECT_EQ("Step", clip->GetEvents()[0].functionName);
        EXPECT_EQ(4, clip->GetEvents()[0].intParameter);
        EXPECT_EQ(frame->GetInstanceID(), clip->GetEvents()[1].objectReferenceParameter.GetInstanceID());
        // The builder writes the default muscle clip of size 0.
        EXPECT_NE(nullptr, clip->GetMuscleClip());
        EXPECT_EQ(nullptr, clip->GetRuntimeClip());
        EXPECT_FLOAT_EQ(1.0f, clip->GetRange().second);
        DestroySingleObject(clip);
        DestroySingleObject(frame);
    }
    DestroyPersistentManager();
    DestroyAsyncReadManager();
    SetCurrentDirectory(previousDirectory);
    SetGfxDevice(nullptr);
    cfs::remove_all(root);
}

TEST(AnimationClipSource, ABadScriptNamesItsFileAndLine)
{
    struct Case
    {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"position\n  keys = [(0, (0, 0, 0)), (0, (1, 0, 0))]\nend\n",
         "Animations/test.clip:2: keys out of time order: each key comes after the one before it"},
        {"rotation\n  keys = [(0, (0, 0, 0, 1.01))]\nend\n", "Animations/test.clip:2: a rotation key is a unit quaternion (x, y, z, w)"},
        {"float\n  class = \"Teapot\"\n  attribute = \"x\"\n  keys = [(0, 1)]\nend\n", "Animations/test.clip:2: unknown class 'Teapot'"},
        {"event\n  time = 0.5\n  function = \"A\"\nend\nevent\n  time = 0.25\n  function = \"B\"\nend\n",
         "Animations/test.clip:5: events out of time order: each event comes at or after the one before it"},
        {"event\n  time = 0.5\n  function = \"A\"\n  int = 1\n  float = 2\nend\n", "Animations/test.clip:5: an event passes at most one argument"},
        {"position\n  keys = [(0, (0, 0))]\nend\n", "Animations/test.clip:2: 'value' takes 3 numbers in a tuple"},
        {"position\n  keys = [(0, (0, 0, 0))]\n  tangents = \"smooth\"\nend\n",
         "Animations/test.clip:3: 'tangents' is \"linear\", \"flat\" or \"constant\""},
        {"spin\nend\n", "Animations/test.clip:1: unknown block 'spin' (a clip script holds position, rotation, scale, float, object and event blocks)"},
    };
    for (const Case& c : cases)
    {
        ClipSource source;
        std::string error;
        EXPECT_FALSE(ReadClipText(c.text, source, error)) << c.text;
        EXPECT_EQ(c.error, error) << c.text;
    }
}

TEST(AnimationClipSource, AnUnknownAssetNamesItsLine)
{
    char pattern[] = "/tmp/zolva-clip-XXXXXX";
    const cfs::path root = mkdtemp(pattern);
    WriteClipFixture(root / "Assets/ProjectSettings.txt", kClipProject);
    WriteClipFixture(root / "Assets/only.scene", "gameobject \"Alone\"\n  component Transform\n  end\nend\n");
    WriteClipFixture(root / "Assets/Animations/Walk.clip", "event\n  time = 0\n  function = \"A\"\n  object = @Nothing\nend\n");
    BundleBuildOptions options;
    options.assetsFolder = (root / "Assets").string();
    options.dataFolder = (root / "Bundle/Data").string();
    options.managedFolder = ZOLVA_MANAGED_DIR;
    options.printProgress = false;
    std::string error;
    EXPECT_FALSE(BuildBundle(options, error));
    EXPECT_NE(std::string::npos, error.find("Walk.clip:4: ")) << error;
    cfs::remove_all(root);
}
