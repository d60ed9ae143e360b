/*
 * Tests the Camera component's settings, its serialized form and the matrices, rectangles and
 * validity it derives from them. The round-trip test writes a camera to a memory block and reads
 * it back by position, while CheckedReadFrom lets a stand-alone struct such as OldCamera pose as
 * an older file by producing both a type tree and bytes from one Transfer. The remaining tests set
 * properties on a camera from the CameraTest fixture and compare getters with numbers worked out
 * by hand. Some of them also change the shared window rectangle or graphics capabilities, which
 * later getter calls then pick up.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Cameras/Tests/CameraTestSupport.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A layer mask as files of the first BitField version store it.
struct VersionOneBitField
{
    uint32_t m_Bits = 0;
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes into the type tree and is what tells the reader to convert the value;
        // the current mask is written as version 2.
        transfer.SetVersion(1);
        transfer.Transfer(m_Bits, "m_Bits");
    }
};

// A camera as an older file stores it: the former name of the orthographic flag and a version-1
// culling mask; the fields it lacks keep their defaults.
struct OldCamera
{
    uint8_t enabled = 1;
    bool orthographic = true;
    float size = 7.5f;
    VersionOneBitField mask;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "m_Enabled");
        // The current field is called "orthographic", so this value reaches the camera just when
        // the reader still accepts the former name.
        transfer.Transfer(orthographic, "is ortho graphic");
        // Two one-byte fields precede the float, so padding is needed here; the current layout
        // also aligns after this flag.
        transfer.Align();
        transfer.Transfer(size, "orthographic size");
        transfer.Transfer(mask, "m_CullingMask");
    }
};

// The bytes a write pass produces, in one cache block of which length bytes are used.
template<class Write>
std::vector<uint8_t> WriteBlock(Write write, size_t& length)
{
    BlockMemoryCacheWriter memory(kMemSerialization);
    NativeStreamWriter writer(0);
    writer.GetCacheWriter().InitWrite(memory);
    write(writer);
    // Writing is completed before the length is asked for, so that the length covers everything
    // the pass produced.
    writer.GetCacheWriter().CompleteWriting();
    length = memory.GetFileLength();
    std::vector<uint8_t> block(BlockMemoryCacheWriter::kBlockSize, 0);
    // Just the first cache block is copied, so whatever write produces has to fit in kBlockSize
    // bytes. The vector keeps the full block size, with zeros after length, because the readers
    // are given that size as their block size.
    memcpy(block.data(), memory.GetCacheBlocks()[0], length);
    return block;
}

// Bytes and type tree from source's Transfer, read into target through the checked reader.
template<class Source>
void CheckedReadFrom(Source& source, Object& target)
{
    TypeTree tree;
    {
        // Source's Transfer runs twice, here for the tree and below for the bytes, which keeps the
        // two in step. The inner scope ends the builder before the tree is used.
        TypeTreeBuilder builder(0, tree, &source, sizeof(Source));
        // The root takes the target's class name although Source describes its fields, so the
        // reader sees an old layout of the target's own class.
        builder.BeginTransfer("Base", target.GetClassName(), &source, 0);
        source.Transfer(builder);
        builder.EndTransfer();
    }
    size_t length = 0;
    std::vector<uint8_t> block = WriteBlock([&](NativeStreamWriter& writer) { source.Transfer(writer); }, length);
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks cacher(blocks, length, block.size());
    CheckedReader reader(tree.Root(), 0, length, 0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, length);
    reader.BeginTransfer("Base", target.GetClassName(), nullptr, true);
    target.TransferChecked(reader);
    reader.EndTransfer();
}

float Element(const Matrix4x4f& m, int row, int column)
{
    return m.Get(row, column);
}
} // namespace

TEST_F(CameraTest, DefaultsMatchANewCamera)
{
    Camera& camera = MakeCamera("Main");
    EXPECT_EQ(1u, camera.GetClearFlags());
    // The stored colour is made of byte values over 255, so the exact comparison holds only if the
    // camera divides the same numbers.
    EXPECT_EQ(ColorRGBA(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f), camera.GetBackgroundColor());
    EXPECT_EQ(Rectf(0.0f, 0.0f, 1.0f, 1.0f), camera.GetNormalizedViewportRect());
    EXPECT_EQ(0xFFFFFFFFu, camera.GetCullingMask());
    EXPECT_EQ(0xFFFFFFFFu, camera.GetEventMask());
    EXPECT_FLOAT_EQ(0.3f, camera.GetNear());
    EXPECT_FLOAT_EQ(1000.0f, camera.GetFar());
    EXPECT_FLOAT_EQ(60.0f, camera.GetFieldOfView());
    EXPECT_FLOAT_EQ(5.0f, camera.GetOrthographicSize());
    EXPECT_FALSE(camera.GetOrthographic());
    EXPECT_EQ(-1, camera.GetStoredRenderingPath());
    EXPECT_TRUE(camera.GetOcclusionCulling());
    EXPECT_FALSE(camera.GetHDR());
    EXPECT_FLOAT_EQ(0.022f, camera.GetStereoSeparation());
    EXPECT_FLOAT_EQ(10.0f, camera.GetStereoConvergence());
    // The implicit aspect follows the 200 x 100 window as soon as the camera is listed.
    EXPECT_FLOAT_EQ(2.0f, camera.GetAspect());
}

// The setters move the fields away from the defaults checked above, so a field dropped in writing
// or reading would come back as its default. The tree is checked first because it fixes the names,
// order and versions that files rely on.
TEST_F(CameraTest, SerializedFieldsRoundTripInTheirOrderAndFlags)
{
    Camera& source = MakeCamera("Source", 0.0f, false);
    source.SetClearFlags(3);
    source.SetBackgroundColor(ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
    source.SetNormalizedViewportRect(Rectf(0.1f, 0.2f, 0.5f, 0.6f));
    source.SetNear(2.0f);
    source.SetFar(50.0f);
    source.SetFieldOfView(45.0f);
    source.SetOrthographic(true);
    source.SetOrthographicSize(3.0f);
    source.SetDepth(4.0f);
    source.SetCullingMask(0x21u);
    source.SetRenderingPath(0);
    source.SetTargetDisplay(2);

    TypeTree tree;
    TypeTreeBuilder builder(0, tree, &source, sizeof(Camera));
    builder.BeginTransfer("Base", "Camera", &source, 0);
    source.TransferTypeTree(builder);
    builder.EndTransfer();
    EXPECT_EQ(2, tree.Root().GetNode()->m_Version);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
        names.push_back(child.GetName());
    // The order is part of the format: the stream reader further down is given no type tree, so it
    // can match fields by position alone. Swapping two fields of equal size would still read, but
    // with their values exchanged.
    EXPECT_EQ((std::vector<std::string>{"m_GameObject", "m_Enabled", "m_ClearFlags", "m_BackGroundColor",
                                        "m_NormalizedViewPortRect", "near clip plane", "far clip plane",
                                        "field of view", "orthographic", "orthographic size", "m_Depth",
                                        "m_CullingMask", "m_RenderingPath", "m_TargetTexture", "m_TargetDisplay",
                                        "m_HDR", "m_OcclusionCulling", "m_StereoConvergence", "m_StereoSeparation",
                                        "m_StereoMirrorMode"}),
              names);
    const TypeTreeIterator root = tree.Root();
    EXPECT_EQ(0x800u, root.FindChildByPath("m_ClearFlags").GetNode()->m_MetaFlag & 0x800u);
    EXPECT_EQ(0x800u, root.FindChildByPath("field of view").GetNode()->m_MetaFlag & 0x800u);
    EXPECT_NE(0u, root.FindChildByPath("orthographic").GetNode()->m_MetaFlag & TransferMetaFlags::AlignAfter) << "aligned after it";
    const TypeTreeIterator mask = root.FindChildByPath("m_CullingMask");
    EXPECT_STREQ("BitField", mask.GetTypeName());
    EXPECT_EQ(2, mask.GetNode()->m_Version);
    EXPECT_EQ(0x400001u, mask.FirstChild().GetNode()->m_MetaFlag & 0x400001u);
    EXPECT_STREQ("PPtr<RenderTexture>", root.FindChildByPath("m_TargetTexture").GetTypeName());
    EXPECT_EQ(2, root.FindChildByPath("m_NormalizedViewPortRect").GetNode()->m_Version);

    size_t length = 0;
    std::vector<uint8_t> block = WriteBlock([&](NativeStreamWriter& writer) { source.TransferWrite(writer); }, length);
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks cacher(blocks, length, block.size());

    Camera& target = MakeCamera("Target", 0.0f, false);
    // This reader takes the bytes as they come, unlike the checked reader, which is built on a
    // type tree. It can therefore read just what the current layout wrote.
    NativeStreamReader reader(0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, length);
    target.TransferRead(reader);
    EXPECT_EQ(3u, target.GetClearFlags());
    EXPECT_EQ(ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f), target.GetBackgroundColor());
    EXPECT_EQ(Rectf(0.1f, 0.2f, 0.5f, 0.6f), target.GetNormalizedViewportRect());
    EXPECT_EQ(2.0f, target.GetNear());
    EXPECT_EQ(50.0f, target.GetFar());
    EXPECT_EQ(45.0f, target.GetFieldOfView());
    EXPECT_TRUE(target.GetOrthographic());
    EXPECT_EQ(3.0f, target.GetOrthographicSize());
    EXPECT_EQ(4.0f, target.GetDepth());
    EXPECT_EQ(0x21u, target.GetCullingMask());
    EXPECT_EQ(0, target.GetStoredRenderingPath());
    EXPECT_EQ(2u, target.GetTargetDisplay());
}

// Loads an OldCamera through the checked reader, which has to map the old flag name, convert the
// mask and leave alone what the old file lacks.
TEST_F(CameraTest, AnOlderFileFillsTheRenamedOrthographicFlagAndWidensAVersionOneMask)
{
    struct Case
    {
        uint32_t stored;
        uint32_t loaded;
    };
    // The first mask gets its upper 16 bits filled, 0x21 becoming 0xFFFF0021, while 0x1 stays 0x1.
    // The pair shows that the widening depends on the stored bits and is not applied to each old
    // mask.
    for (const Case& c : {Case{0x21u, 0xFFFF0021u}, Case{0x1u, 0x1u}})
    {
        Camera& camera = MakeCamera("Old", 0.0f, false);
        OldCamera stored;
        stored.mask.m_Bits = c.stored;
        CheckedReadFrom(stored, camera);
        EXPECT_TRUE(camera.GetOrthographic());
        EXPECT_EQ(7.5f, camera.GetOrthographicSize());
        EXPECT_EQ(c.loaded, camera.GetCullingMask()) << std::hex << c.stored;
        // OldCamera has no field of view, so the constructor's 60 must survive the load.
        EXPECT_EQ(60.0f, camera.GetFieldOfView());
    }
}

TEST_F(CameraTest, LoadingClampsThePathAndTheClipPlanes)
{
    struct Case
    {
        bool orthographic;
        float nearPlane, farPlane;
        int path;
        float expectedNear, expectedFar;
        int expectedPath;
    };
    // Row one raises a perspective near plane of 0.001 to 0.01. In row two the far plane lies
    // before the near one and becomes near plus 0.01, giving 0.02. Row three shows that an
    // orthographic near plane may be negative: -5 stays, and the far plane becomes -5 + 0.01 =
    // -4.99. Paths are held to -1..3, so 7 becomes 3 and -4 becomes -1.
    const Case cases[] = {
        {false, 0.001f, 1000.0f, -1, 0.01f, 1000.0f, -1},
        {false, 0.01f, 0.005f, 1, 0.01f, 0.02f, 1},
        {true, -5.0f, -6.0f, 7, -5.0f, -4.99f, 3},
        {false, 1.0f, 100.0f, -4, 1.0f, 100.0f, -1},
    };
    Camera& camera = MakeCamera("Clamped", 0.0f, false);
    for (const Case& c : cases)
    {
        // Each case sets all four inputs again, so sharing one camera carries nothing over from
        // the row before.
        camera.SetOrthographic(c.orthographic);
        camera.SetNear(c.nearPlane);
        camera.SetFar(c.farPlane);
        camera.SetRenderingPath(c.path);
        // The corrections are expected from this call; IsValidToRender, tested further down,
        // judges planes that have not been through it.
        camera.CheckConsistency();
        EXPECT_FLOAT_EQ(c.expectedNear, camera.GetNear()) << c.nearPlane;
        EXPECT_FLOAT_EQ(c.expectedFar, camera.GetFar()) << c.farPlane;
        EXPECT_EQ(c.expectedPath, camera.GetStoredRenderingPath()) << c.path;
    }
}

TEST_F(CameraTest, ProjectionsFollowThePerspectiveAndOrthographicFormulas)
{
    Camera& camera = MakeCamera("Projected");
    camera.SetAspect(1.5f);
    camera.SetFieldOfView(90.0f);
    camera.SetNear(1.0f);
    camera.SetFar(11.0f);
    // At 90 degrees the vertical scale is 1 / tan(45) = 1, and the horizontal one is that divided
    // by the aspect of 1.5. With near 1 and far 11 the depth row is -(11 + 1) / 10 and -(2 * 11 *
    // 1) / 10. The -1 in the last row makes w the distance in front of the camera.
    const Matrix4x4f& perspective = camera.GetProjectionMatrix();
    EXPECT_NEAR(1.0f / 1.5f, Element(perspective, 0, 0), 1e-6f);
    EXPECT_NEAR(1.0f, Element(perspective, 1, 1), 1e-6f);
    EXPECT_FLOAT_EQ(12.0f / -10.0f, Element(perspective, 2, 2));
    EXPECT_FLOAT_EQ(22.0f / -10.0f, Element(perspective, 2, 3));
    EXPECT_EQ(-1.0f, Element(perspective, 3, 2));
    EXPECT_EQ(0.0f, Element(perspective, 3, 3));

    // Portrait 9:16 with size 5 sees x in -2.8125..2.8125 and y in -5..5 around its position.
    camera.SetOrthographic(true);
    // Half the width is size times aspect, 5 * 0.5625 = 2.8125, which is the offset used for the
    // corners below.
    camera.SetAspect(0.5625f);
    camera.SetOrthographicSize(5.0f);
    camera.GetGameObject().GetTransform()->SetPosition(Vector3f(10.0f, 20.0f, -3.0f));
    const Matrix4x4f& clip = camera.GetWorldToClipMatrix();
    // The point lies 3 units in front of the camera, but in an orthographic view depth shifts
    // neither x nor y, so the corner still lands on exactly 1.
    const Vector3f corner = clip.MultiplyPoint3(Vector3f(10.0f + 2.8125f, 20.0f + 5.0f, 0.0f));
    EXPECT_NEAR(1.0f, corner.x, 1e-5f);
    EXPECT_NEAR(1.0f, corner.y, 1e-5f);
    const Vector3f otherCorner = clip.MultiplyPoint3(Vector3f(10.0f - 2.8125f, 20.0f - 5.0f, 0.0f));
    EXPECT_NEAR(-1.0f, otherCorner.x, 1e-5f);
    EXPECT_NEAR(-1.0f, otherCorner.y, 1e-5f);
    // The camera looks along +z: a point 1 unit in front of the near plane at 1 lies inside.
    EXPECT_NEAR(-1.0f, clip.MultiplyPoint3(Vector3f(10.0f, 20.0f, -2.0f)).z, 1e-5f);
}

TEST_F(CameraTest, SettersAndTransformChangesDirtyOnlyTheirCaches)
{
    Camera& camera = MakeCamera("Dirty");
    camera.SetOrthographic(true);
    const float before = Element(camera.GetWorldToClipMatrix(), 0, 3);
    camera.GetGameObject().GetTransform()->SetPosition(Vector3f(2.0f, 0.0f, 0.0f));
    // With size 5 and aspect 2 half the width is 10, so moving 2 units along x changes this
    // translation term by -2 / 10 = -0.2.
    EXPECT_NE(before, Element(camera.GetWorldToClipMatrix(), 0, 3)) << "a move re-derives the view";

    camera.SetOrthographicSize(10.0f);
    EXPECT_FLOAT_EQ(1.0f / 10.0f, Element(camera.GetProjectionMatrix(), 1, 1));

    // Colour, clear flags and mask change no matrix.
    const Matrix4x4f cached = camera.GetWorldToClipMatrix();
    camera.SetBackgroundColor(ColorRGBA(1, 0, 0, 1));
    camera.SetCullingMask(1);
    // cached is a copy made before the two setters, not a reference to the camera's matrix, so the
    // comparison is a real one. The zero tolerance rules out even a slightly different result.
    EXPECT_TRUE(cached.Equals(camera.GetWorldToClipMatrix(), 0.0f));

    // An explicit projection stays until reset, whatever the settings do.
    Matrix4x4f custom;
    custom.SetOrtho(-1, 1, -1, 1, 0, 4);
    camera.SetProjectionMatrix(custom);
    camera.SetOrthographicSize(2.0f);
    EXPECT_TRUE(custom.Equals(camera.GetProjectionMatrix(), 0.0f));
    camera.ResetProjectionMatrix();
    // The size of 2 was set while the explicit matrix was in force. It must have been stored all
    // the same, as the reset now gives 1 / 2.
    EXPECT_FLOAT_EQ(0.5f, Element(camera.GetProjectionMatrix(), 1, 1));

    // An explicit aspect survives a window change; an implicit one follows it.
    Camera& follower = MakeCamera("Follower");
    camera.SetAspect(3.0f);
    // A square window would make an implicit aspect 1, so the 3 set beforehand can survive only as
    // an explicit value.
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 100.0f, 100.0f));
    EXPECT_FLOAT_EQ(3.0f, camera.GetAspect());
    EXPECT_FLOAT_EQ(1.0f, follower.GetAspect());
}

// Follows the effective rendering path and the skybox projection through an ordinary frustum, an
// oblique one and an orthographic view. Each step removes the previous reason for falling back to
// path 1 before it adds the next.
TEST_F(CameraTest, AnObliqueProjectionKeepsTheSkyboxFrustumAndForcesForward)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // caps refers to the capabilities the camera itself consults, so the change made near the end
    // affects the next GetRenderingPath call.
    caps.supportsDeferredLighting = true;
    caps.hasRenderToTexture = true;
    Camera& camera = MakeCamera("Oblique");
    camera.SetRenderingPath(2);
    EXPECT_EQ(2, camera.GetRenderingPath());

    Matrix4x4f frustum;
    // The horizontal range of -1 to 3 is off centre, so a skybox projection rebuilt from field of
    // view and aspect alone would not match it.
    frustum.SetFrustum(-1.0f, 3.0f, 2.0f, -2.0f, camera.GetNear(), camera.GetFar());
    camera.SetProjectionMatrix(frustum);
    EXPECT_FALSE(camera.IsImplicitFrustum());
    // The skybox projection rebuilds the same frustum from the explicit one at another near plane.
    const Matrix4x4f sky = camera.GetSkyboxProjectionMatrix(camera.GetNear());
    EXPECT_TRUE(frustum.Equals(sky, 1e-4f));
    EXPECT_EQ(2, camera.GetRenderingPath());

    Matrix4x4f oblique = frustum;
    // A non-zero entry here makes depth depend on x, which tilts the near plane. That is enough
    // for path 2 to fall back to 1, while the skybox keeps the last frustum that was not tilted.
    oblique.Get(2, 0) = 0.25f;
    camera.SetProjectionMatrix(oblique);
    EXPECT_TRUE(frustum.Equals(camera.GetSkyboxProjectionMatrix(camera.GetNear()), 1e-4f))
        << "an oblique matrix does not replace the skybox frustum";
    EXPECT_EQ(1, camera.GetRenderingPath());

    // The oblique matrix has to go first, otherwise it could still be the cause of path 1 and the
    // orthographic check would prove nothing.
    camera.ResetProjectionMatrix();
    camera.SetOrthographic(true);
    EXPECT_EQ(1, camera.GetRenderingPath()) << "deferred needs a perspective view";
    caps.supportsDeferredLighting = false;
    camera.SetOrthographic(false);
    EXPECT_EQ(1, camera.GetRenderingPath()) << "and the device's support";
}

TEST_F(CameraTest, ExplicitProjectionsGiveTheirOwnPlanesUnlessDegenerate)
{
    Camera& camera = MakeCamera("Planes");
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 2.0f, 40.0f);
    camera.SetProjectionMatrix(projection);
    // The planes are recovered from the matrix: here the depth row is about -1.10526 and -4.21053,
    // so near is -4.21053 / -2.10526 = 2 and far is -4.21053 / -0.10526 = 40. The far divisor is
    // small and magnifies rounding, hence its wider tolerance.
    EXPECT_NEAR(2.0f, camera.GetProjectionNear(), 1e-4f);
    EXPECT_NEAR(40.0f, camera.GetProjectionFar(), 1e-2f);

    // Rows 2 and 3 that cancel leave no plane vector: the stored planes are kept.
    Matrix4x4f degenerate;
    degenerate.SetIdentity();
    // Clearing these two entries of the identity leaves both rows all zero, so neither their sum
    // nor their difference has a length to normalise by.
    degenerate.Get(2, 2) = 0.0f;
    degenerate.Get(3, 3) = 0.0f;
    camera.SetProjectionMatrix(degenerate);
    EXPECT_EQ(camera.GetNear(), camera.GetProjectionNear());
    EXPECT_EQ(camera.GetFar(), camera.GetProjectionFar());
}

// The viewport asks for x from 50 to 125 in a target 100 wide, so it is cut to a width of 50. With
// true the rectangle is relative to the target; with false the window's origin of (10, 5) is
// added. The aspect comes from the clipped 50 x 50 area, not from the requested 75 x 50.
TEST_F(CameraTest, TheTargetRectIsTheViewportClippedToTheTarget)
{
    GetRenderManager().SetWindowRect(Rectf(10.0f, 5.0f, 100.0f, 50.0f));
    Camera& camera = MakeCamera("Clipped");
    camera.SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.75f, 1.0f));
    EXPECT_EQ(Rectf(50.0f, 0.0f, 50.0f, 50.0f), camera.GetRenderTargetRect(true));
    EXPECT_EQ(Rectf(60.0f, 5.0f, 50.0f, 50.0f), camera.GetRenderTargetRect(false));
    EXPECT_FLOAT_EQ(1.0f, camera.GetAspect());
}

TEST_F(CameraTest, ValidityRejectsEmptyOutsideAndNonFiniteSettings)
{
    struct Case
    {
        const char* name;
        Rectf viewport;
        bool orthographic;
        float nearPlane, farPlane, size, fieldOfView;
        bool valid;
    };
    const Rectf full(0, 0, 1, 1);
    // A viewport at -1 with width 1 ends exactly at the target's left edge and counts as outside.
    // Sizes such as 1e-6 and 1e-7 count as empty although they are above zero. A zero near plane
    // is refused in perspective, where the depth terms collapse, but accepted in orthographic.
    const Case cases[] = {
        {"defaults", full, false, 0.3f, 1000.0f, 5.0f, 60.0f, true},
        {"viewport right of the target", Rectf(1, 0, 1, 1), false, 0.3f, 1000.0f, 5.0f, 60.0f, false},
        {"viewport left of the target", Rectf(-1, 0, 1, 1), false, 0.3f, 1000.0f, 5.0f, 60.0f, false},
        {"viewport partly inside", Rectf(-0.5f, 0.5f, 1, 1), false, 0.3f, 1000.0f, 5.0f, 60.0f, true},
        {"empty viewport", Rectf(0, 0, 1e-6f, 1), false, 0.3f, 1000.0f, 5.0f, 60.0f, false},
        {"far before near", full, false, 10.0f, 5.0f, 5.0f, 60.0f, false},
        {"perspective at zero near", full, false, 0.0f, 5.0f, 5.0f, 60.0f, false},
        {"orthographic at zero near", full, true, 0.0f, 5.0f, 5.0f, 60.0f, true},
        {"zero field of view", full, false, 0.3f, 1000.0f, 5.0f, 0.0f, false},
        {"zero size", full, true, 0.3f, 1000.0f, 1e-7f, 60.0f, false},
        {"NaN near", full, false, kNaN, 1000.0f, 5.0f, 60.0f, false},
        {"infinite far", full, false, 0.3f, kInf, 5.0f, 60.0f, false},
        {"NaN field of view", full, false, 0.3f, 1000.0f, 5.0f, kNaN, false},
        {"infinite size", full, true, 0.3f, 1000.0f, kInf, 60.0f, false},
        {"NaN viewport", Rectf(kNaN, 0, 1, 1), false, 0.3f, 1000.0f, 5.0f, 60.0f, false},
        {"infinite viewport", Rectf(0, 0, kInf, 1), false, 0.3f, 1000.0f, 5.0f, 60.0f, false},
    };
    Camera& camera = MakeCamera("Valid", 0.0f, false);
    for (const Case& c : cases)
    {
        // All six inputs are set for each row, because a NaN left over from an earlier row would
        // spoil the following ones.
        camera.SetNormalizedViewportRect(c.viewport);
        camera.SetOrthographic(c.orthographic);
        camera.SetNear(c.nearPlane);
        camera.SetFar(c.farPlane);
        camera.SetOrthographicSize(c.size);
        camera.SetFieldOfView(c.fieldOfView);
        EXPECT_EQ(c.valid, camera.IsValidToRender()) << c.name;
    }
}
