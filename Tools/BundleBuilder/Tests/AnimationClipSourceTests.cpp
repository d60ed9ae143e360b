/*
 * Builds small projects with clip scripts in a scratch folder, loads their shared assets back and
 * compares the clips with the numbers written in the scripts. The bad-script cases need no build:
 * they read a script from memory and compare the error text. BuiltClipProject sets the current
 * directory, the graphics device and the managers for the whole process, so a test holds one at a
 * time and keeps it alive while it uses a clip. Expected curve indices, binding order and line
 * numbers are counted from the script strings, so an edit to a script moves the expectations with
 * it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Torvane/ClipMemory.h"
#include "Runtime/Animation/Torvane/ClipSampling.h"
#include "Runtime/Animation/Torvane/NameTables.h"
#include "Runtime/CoreServices/Files/AsyncReadManager.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialization/BuiltinResourceTable.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Tools/BundleBuilder/BundleBuilder.h"
#include "Tools/BundleBuilder/ClipSource.h"

namespace
{
namespace cfs = std::filesystem;

// The folders are created first because an output stream does not create them. The unnamed stream
// is closed at the end of its statement, so the text is on disk before a build reads it.
void WriteClipFixture(const cfs::path& path, const std::string& text)
{
    cfs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// The common start of the projects here. It ends with a complete block, so a test can append
// further asset blocks to it. Since it names Animations/Walk.clip, a project made from it has to
// supply that script even when the test looks at another clip. The mesh is there to give object
// curves and events something to refer to.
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

// One script with each kind of block and each way to give tangents. A key is (time, value), or
// (time, value, in slope, out slope) as in the scale block, whose first key leaves with slope 2.
// The position block gives neither slopes nor tangents and so shows the default.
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

// Laid out so that the curve numbers can be counted: position takes curves 0 to 2, rotation 3 to
// 6, RootT.y 7, the spine curve 8 and the object curve 9. The scale has equal keys, so it moves
// behind them as constants 10 to 12. RootT.y starts at 0.25 to show what is sampled before a first
// key.
const char kRunClip[] =
    "position\n"
    "  path = \"Body\"\n"
    "  keys = [(0, (0, 0, 0)), (0.5, (1, 0, 0)), (1, (0, 2, 0))]\n"
    "end\n"
    "rotation\n"
    "  path = \"Body/Head\"\n"
    "  keys = [(0, (0, 0, 0, 1)), (1, (0, 0, 1, 0))]\n"
    "  tangents = \"flat\"\n"
    "end\n"
    "scale\n"
    "  keys = [(0, (1, 1, 1)), (1, (1, 1, 1))]\n"
    "end\n"
    "float\n"
    "  class = \"Animator\"\n"
    "  attribute = \"RootT.y\"\n"
    "  keys = [(0.25, 0.9), (1, 1.1)]\n"
    "end\n"
    "float\n"
    "  class = \"Animator\"\n"
    "  attribute = \"Spine Front-Back\"\n"
    "  keys = [(0, 0.25), (1, -0.25)]\n"
    "end\n"
    "object\n"
    "  path = \"Quad\"\n"
    "  class = \"MeshFilter\"\n"
    "  attribute = \"m_Mesh\"\n"
    "  keys = [(0, @Frame), (0.5, @Frame)]\n"
    "end\n";

// The name given to the parser is the one that the expected messages start with. The second step
// runs only if the text parsed, so the error is that of the first step that failed.
bool ReadClipText(const std::string& text, ClipSource& source, std::string& error)
{
    SourceDocument script;
    return ParseSourceDocument("Animations/test.clip", text, script, error) && ReadClipScript(script, source, error);
}

// A project of the clip assets and scripts given, built and its shared assets loaded.
class BuiltClipProject
{
public:
    // The order matters: the sources are written, the bundle built, then the device, the current
    // directory and the managers set up before the first object is resolved. A constructor cannot
    // use the ASSERT macros, so a failed build is recorded in built and the test has to check that
    // before it looks for objects.
    BuiltClipProject(const std::string& project, const std::vector<std::pair<std::string, std::string>>& clips)
    {
        // mkdtemp writes the final name over the X characters, so it needs a string of its own
        // that it may change.
        std::string pattern = ScratchPath("zolva-clip-XXXXXX");
        m_Root = mkdtemp(pattern.data());
        WriteClipFixture(m_Root / "Assets/ProjectSettings.txt", project);
        WriteClipFixture(m_Root / "Assets/only.scene", "gameobject \"Alone\"\n  component Transform\n  end\nend\n");
        for (const auto& [name, text] : clips)
            WriteClipFixture(m_Root / "Assets/Animations" / name, text);
        BundleBuildOptions options;
        options.assetsFolder = (m_Root / "Assets").string();
        options.dataFolder = (m_Root / "Bundle/Data").string();
        options.managedFolder = ZOLVA_MANAGED_DIR;
        options.printProgress = false;
        std::string error;
        built = BuildBundle(options, error);
        EXPECT_TRUE(built) << error;
        // Loading the shared assets builds the built-in shaders on a device.
        SetGfxDevice(&m_Device);
        // The built files are opened by their bare names, such as "sharedassets0.assets", which
        // are looked up from the current directory.
        m_PreviousDirectory = SetCurrentDirectory(options.dataFolder);
        CreateAsyncReadManager();
        PersistentManager* manager = CreatePathNamePersistentManager();
        manager->AddPathRemap("library/zolva default resources", (options.dataFolder + "/" + kBuiltinResourcesFileName).c_str());
        std::vector<int64_t> pathIDs;
        std::vector<int32_t> classIDs;
        // After a failed build both lists stay empty, the loop below does nothing, and the
        // destructor can still take down what was set up.
        if (built)
            manager->GetPathIDsAndClassIDsOfFile("sharedassets0.assets", pathIDs, classIDs);
        for (size_t i = 0; i < pathIDs.size(); ++i)
            objects.emplace_back(classIDs[i], PPtr<Object>(manager->GetInstanceIDForPath("sharedassets0.assets", pathIDs[i])).Resolve());
    }

    // Takes things down in reverse: the objects first, while the managers and the device they were
    // loaded with still exist, then the managers, and the folder last, once it is no longer the
    // current directory.
    ~BuiltClipProject()
    {
        for (const auto& [classID, object] : objects)
            DestroySingleObject(object);
        DestroyPersistentManager();
        DestroyAsyncReadManager();
        SetCurrentDirectory(m_PreviousDirectory);
        // The device is a member and is destroyed after this body, so the global pointer to it is
        // cleared here.
        SetGfxDevice(nullptr);
        cfs::remove_all(m_Root);
    }

    // Returns the first object of the class, or null if there is none. The name is read through a
    // cast to NamedObject, so a name may be given only with a class derived from that.
    Object* Find(int classID, const char* name = nullptr) const
    {
        for (const auto& [candidateClass, object] : objects)
            if (candidateClass == classID && (name == nullptr || std::string(static_cast<NamedObject*>(object)->GetName()) == name))
                return object;
        return nullptr;
    }

    bool built = false;
    // Pairs the class ID stored in the file with the loaded object. The destructor destroys these
    // objects, so a test must not destroy one itself.
    std::vector<std::pair<int, Object*>> objects;

private:
    cfs::path m_Root;
    // A member rather than a local of the constructor, because the loaded objects use the device
    // until they are destroyed.
    TestGfxDevice m_Device;
    std::string m_PreviousDirectory;
};
} // namespace

// A legacy clip keeps its curves as they were written, so this test compares the keys, slopes,
// references and events themselves.
TEST(AnimationClipSource, AScriptWithEveryBlockBuildsAndReadsBack)
{
    BuiltClipProject project(kClipProject, {{"Walk.clip", kWalkClip}});
    ASSERT_TRUE(project.built);
    {
        auto* clip = static_cast<AnimationClip*>(project.Find(AnimationClip::kClassID));
        Object* frame = project.Find(Mesh::kClassID);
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
        // The second key keeps a different slope on either side: (1 - 0) / (0.5 - 0) = 2 coming in
        // and (0 - 1) / (1 - 0.5) = -2 going out. Nothing is averaged across the key.
        EXPECT_EQ(Vector3f(2.0f, 0.0f, 0.0f), position.GetKey(1).inSlope);
        EXPECT_EQ(Vector3f(-2.0f, 0.0f, 0.0f), position.GetKey(1).outSlope);
        ASSERT_EQ(1u, clip->GetRotationCurves().size());
        // "flat" gives slope 0 although z goes from 0 to 1 between the two keys.
        EXPECT_EQ(0.0f, clip->GetRotationCurves()[0].curve.GetKey(1).inSlope.z);
        // A slope written in the key itself is taken as it stands.
        EXPECT_EQ(Vector3f(2.0f, 2.0f, 2.0f), clip->GetScaleCurves()[0].curve.GetKey(0).outSlope);
        ASSERT_EQ(1u, clip->GetFloatCurves().size());
        const FloatCurve& color = clip->GetFloatCurves()[0];
        EXPECT_EQ("material._Color.r", color.attribute);
        EXPECT_EQ(Object::StringToClassID("MeshRenderer"), color.classID);
        // "constant" is stored as an infinite slope, which marks a step from one key to the next.
        EXPECT_TRUE(std::isinf(color.curve.GetKey(0).outSlope));
        ASSERT_EQ(1u, clip->GetPPtrCurves().size());
        // The @Frame in the script has become a reference to the very mesh that was built from the
        // asset block, so both sides give the same instance ID.
        EXPECT_EQ(frame->GetInstanceID(), clip->GetPPtrCurves()[0].curve[0].value.GetInstanceID());
        ASSERT_EQ(2u, clip->GetEvents().size());
        EXPECT_EQ("Step", clip->GetEvents()[0].functionName);
        EXPECT_EQ(4, clip->GetEvents()[0].intParameter);
        EXPECT_EQ(frame->GetInstanceID(), clip->GetEvents()[1].objectReferenceParameter.GetInstanceID());
        // The builder writes the default muscle clip of size 0.
        EXPECT_NE(nullptr, clip->GetMuscleClip());
        // A legacy clip has no compiled curves to play from, although the muscle clip above is
        // present.
        EXPECT_EQ(nullptr, clip->GetRuntimeClip());
        // The range ends at the last key, 1 s.
        EXPECT_FLOAT_EQ(1.0f, clip->GetRange().second);
    }
}

// A clip that is not legacy is compiled: its curves are split into changing and constant ones,
// bound by hashes and sampled by number. The test checks that layout and then samples the result
// against the clip's own curves.
TEST(AnimationClipSource, AClipForTheAnimatorSamplesBackItsKeys)
{
    const std::string project = std::string(kClipProject) +
                                "asset AnimationClip \"Run\"\n"
                                "  clip = \"Animations/Run.clip\"\n"
                                "  m_Legacy = false\n"
                                "  m_WrapMode = 2\n"
                                "  loopPose = true\n"
                                "  mirror = true\n"
                                "end\n";
    BuiltClipProject built(project, {{"Walk.clip", kWalkClip}, {"Run.clip", kRunClip}});
    ASSERT_TRUE(built.built);
    // The project holds two clips, Walk and Run, so the class alone would not tell which one is
    // found.
    auto* clip = static_cast<AnimationClip*>(built.Find(AnimationClip::kClassID, "Run"));
    ASSERT_NE(nullptr, clip);
    using namespace torvane::animation;
    const ClipMuscleConstant* constant = clip->GetRuntimeClip();
    ASSERT_NE(nullptr, constant);
    const Clip& curves = *constant->m_Clip;
    // Position 3, rotation 4, the two Animator curves and the object curve change; the scale holds.
    EXPECT_EQ(10u, curves.m_StreamedClip.curveCount);
    EXPECT_EQ(0u, curves.m_DenseClip.m_CurveCount);
    // The three constants are x, y and z of the scale, whose two keys are equal.
    ASSERT_EQ(3u, curves.m_ConstantClip.dataSize);
    EXPECT_EQ(1.0f, curves.m_ConstantClip.data.Get()[0]);
    EXPECT_EQ(0.0f, constant->m_StartTime);
    EXPECT_EQ(1.0f, constant->m_StopTime);
    // Looping comes from m_WrapMode = 2 in the asset block; the dense clip further down leaves
    // that field out and does not loop.
    EXPECT_TRUE(constant->m_LoopTime);
    EXPECT_TRUE(constant->m_LoopBlend);
    EXPECT_TRUE(constant->m_Mirror);

    // One binding per curve in curve order, the constant scale last.
    const dynamic_array<GenericBinding>& bindings = clip->GetGenericBindings();
    // Six bindings cover 13 numbers: a position stands for 3 curves, a rotation for 4, a scale for
    // 3, and the two float curves and the object curve for 1 each.
    ASSERT_EQ(6u, bindings.size());
    EXPECT_EQ(torvane::TorvaneCRC32("Body"), bindings[0].path);
    // Transform bindings use small fixed numbers as their attribute, 1 for position, 2 for
    // rotation and 3 for scale, where other curves use the hash of the attribute's name.
    EXPECT_EQ(1u, bindings[0].attribute);
    EXPECT_EQ(2u, bindings[1].attribute);
    EXPECT_EQ(torvane::TorvaneCRC32("RootT.y"), bindings[2].attribute);
    EXPECT_EQ(8u, bindings[2].customType);
    EXPECT_EQ(95u, bindings[3].classID);
    EXPECT_EQ(1u, bindings[4].isPPtrCurve);
    EXPECT_EQ(3u, bindings[5].attribute);
    // The Animator curves fill their slots; the object keys index the reference mapping.
    EXPECT_EQ(7, constant->m_IndexArray[8]);
    EXPECT_EQ(8, constant->m_IndexArray[torvane::TorvaneBindingIDTable::kFirstMuscle]);
    // A slot that no curve drives holds -1, so that it cannot be mistaken for curve 0.
    EXPECT_EQ(-1, constant->m_IndexArray[7]);
    // Each object key has its own entry here, even though both keys name the same mesh.
    ASSERT_EQ(2u, clip->GetPPtrCurveMapping().size());
    EXPECT_EQ(built.Find(Mesh::kClassID)->GetInstanceID(), clip->GetPPtrCurveMapping()[1].GetInstanceID());

    torvane::memory::TorvaneAllocator allocator(kMemAnimation);
    // Sampling works on a memory block made for this clip's curve count. It comes from the
    // allocator and has to go back to the same one.
    ClipMemory* memory = CreateClipMemory(curves, GetClipCurveCount(curves), allocator);
    ASSERT_NE(nullptr, memory);
    const AnimationCurveVec3& position = clip->GetPositionCurves()[0].curve;
    // Both ends, the key at 0.5 and a time inside each of the two segments.
    for (float time : {0.0f, 0.1f, 0.5f, 0.75f, 1.0f})
    {
        SCOPED_TRACE(time);
        // Exact at the keys, as the clip's own curve between them.
        const Vector3f expected = AnimationCurveVec3(position).Evaluate(time);
        EXPECT_NEAR(expected.x, ClipSampleCurve(curves, time, *memory, 0), 1e-5f);
        EXPECT_NEAR(expected.y, ClipSampleCurve(curves, time, *memory, 1), 1e-5f);
    }
    EXPECT_EQ(1.0f, ClipSampleCurve(curves, 0.5f, *memory, 0));
    EXPECT_EQ(2.0f, ClipSampleCurve(curves, 1.0f, *memory, 1));
    // Held at the first key before it.
    EXPECT_FLOAT_EQ(0.9f, ClipSampleCurve(curves, 0.1f, *memory, 7));
    // The object curve samples to an index into the reference mapping. Its keys are at 0 and 0.5,
    // so at 0.7 the second entry, index 1, holds.
    EXPECT_EQ(1.0f, ClipSampleCurve(curves, 0.7f, *memory, 9));
    // Constants are numbered after the ten streamed curves, so 12 is the z of the scale.
    EXPECT_EQ(1.0f, ClipSampleCurve(curves, 0.5f, *memory, 12));
    DestroyClipMemory(memory, allocator);

    // Start and stop values, and the pose they give: the loop's muscle change and root height.
    ASSERT_EQ(13u, constant->m_ValueArrayDeltaCount);
    EXPECT_FLOAT_EQ(0.25f, constant->m_ValueArrayDelta.Get()[8].m_Start);
    EXPECT_FLOAT_EQ(-0.25f, constant->m_ValueArrayDelta.Get()[8].m_Stop);
    // The change is start minus stop: 0.25 - (-0.25) = 0.5. The root height below follows the same
    // rule, 0.9 - 1.1 = -0.2.
    EXPECT_FLOAT_EQ(0.5f, constant->m_DeltaPose.m_DoFArray[0]);
    // RootT.y has its first key at 0.25, so at the start time of 0 its value is that key's 0.9.
    EXPECT_FLOAT_EQ(0.9f, constant->m_StartX.t.y);
    EXPECT_NEAR(-0.2f, constant->m_DeltaPose.m_RootX.t.y, 1e-6f);
}

// A curve on an attribute an engine binding animates itself is bound through it: the sprite
// renderer's sprite takes the binding's type and attribute; a plain reference field keeps its hash.
TEST(AnimationClipSource, CurvesOnCustomBindingsTakeTheirBindingType)
{
    const std::string project = std::string(kClipProject) +
                                "asset AnimationClip \"Swap\"\n"
                                "  clip = \"Animations/Swap.clip\"\n"
                                "  m_Legacy = false\n"
                                "end\n";
    // Two curves of the same shape on the same path, so that only the class and attribute can make
    // their bindings differ.
    const char swap[] = "object\n  path = \"Body\"\n  class = \"SpriteRenderer\"\n  attribute = \"m_Sprite\"\n"
                        "  keys = [(0, @Frame), (1, @Frame)]\nend\n"
                        "object\n  path = \"Body\"\n  class = \"MeshFilter\"\n  attribute = \"m_Mesh\"\n"
                        "  keys = [(0, @Frame), (1, @Frame)]\nend\n";
    BuiltClipProject built(project, {{"Walk.clip", kWalkClip}, {"Swap.clip", swap}});
    ASSERT_TRUE(built.built);
    auto* clip = static_cast<AnimationClip*>(built.Find(AnimationClip::kClassID, "Swap"));
    ASSERT_NE(nullptr, clip);
    const dynamic_array<GenericBinding>& bindings = clip->GetGenericBindings();
    ASSERT_EQ(2u, bindings.size());
    EXPECT_EQ(212u, bindings[0].classID);
    EXPECT_EQ(23u, bindings[0].customType);
    // The custom type already says what is animated, so no name hash is stored. The mesh curve
    // below has custom type 0 and needs the hash.
    EXPECT_EQ(0u, bindings[0].attribute);
    EXPECT_EQ(0u, bindings[1].customType);
    EXPECT_EQ(torvane::TorvaneCRC32("m_Mesh"), bindings[1].attribute);
}

// The same script as in the streamed test, now stored as rows of samples. The sample rate of 4
// makes the rows few enough to count: 1 s * 4 + 1 = 5.
TEST(AnimationClipSource, ADenseClipKeepsRowsAtItsSampleRate)
{
    const std::string project = std::string(kClipProject) +
                                "asset AnimationClip \"Run\"\n"
                                "  clip = \"Animations/Run.clip\"\n"
                                "  m_Legacy = false\n"
                                "  m_SampleRate = 4\n"
                                "  dense = true\n"
                                "end\n";
    BuiltClipProject built(project, {{"Walk.clip", kWalkClip}, {"Run.clip", kRunClip}});
    ASSERT_TRUE(built.built);
    auto* clip = static_cast<AnimationClip*>(built.Find(AnimationClip::kClassID, "Run"));
    ASSERT_NE(nullptr, clip);
    using namespace torvane::animation;
    const ClipMuscleConstant* constant = clip->GetRuntimeClip();
    ASSERT_NE(nullptr, constant);
    const Clip& curves = *constant->m_Clip;
    EXPECT_EQ(0u, curves.m_StreamedClip.curveCount);
    // The ten changing curves have all moved from the streamed part to the dense part; the
    // constant scale is stored as before.
    EXPECT_EQ(10u, curves.m_DenseClip.m_CurveCount);
    // Rows at 0, 0.25, 0.5, 0.75 and 1 s.
    EXPECT_EQ(5, curves.m_DenseClip.m_FrameCount);
    EXPECT_EQ(3u, curves.m_ConstantClip.dataSize);
    EXPECT_FALSE(constant->m_LoopTime);
    EXPECT_FALSE(constant->m_LoopBlend);
    EXPECT_FALSE(constant->m_Mirror);
    torvane::memory::TorvaneAllocator allocator(kMemAnimation);
    ClipMemory* memory = CreateClipMemory(curves, GetClipCurveCount(curves), allocator);
    // 0.5 s falls on row 2 and 1 s on row 4, so both key values come back without blending.
    EXPECT_FLOAT_EQ(1.0f, ClipSampleCurve(curves, 0.5f, *memory, 0));
    EXPECT_FLOAT_EQ(2.0f, ClipSampleCurve(curves, 1.0f, *memory, 1));
    // Between rows, a straight line.
    const float quarter = ClipSampleCurve(curves, 0.25f, *memory, 0);
    // 0.125 lies half-way between row 0, where x is 0, and row 1, so the result is half of row 1's
    // value: 0.25 against 0.5.
    EXPECT_FLOAT_EQ(0.5f * quarter, ClipSampleCurve(curves, 0.125f, *memory, 0));
    DestroyClipMemory(memory, allocator);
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
        // A non-fatal check, so one wrong message does not hide the cases after it.
        EXPECT_FALSE(ReadClipText(c.text, source, error)) << c.text;
        EXPECT_EQ(c.error, error) << c.text;
    }
}

TEST(AnimationClipSource, AnUnknownAssetNamesItsLine)
{
    std::string pattern = ScratchPath("zolva-clip-XXXXXX");
    const cfs::path root = mkdtemp(pattern.data());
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
    // The message starts with the scratch folder, whose name differs from run to run, so only the
    // part from the file name on is compared.
    EXPECT_NE(std::string::npos, error.find("Walk.clip:4: ")) << error;
    cfs::remove_all(root);
}
