/*
 * Checks a projector's settings and maths without reading back pixels, then the list and stored
 * fields of light probe groups. Settings go in through the setters and come back after a
 * consistency pass, a read from stored data or a matrix computation. The render queue and the
 * probe group list are global state, which the tests change by enabling and disabling components.
 * Expected numbers are worked out by hand, so a change to a limit or a matrix convention has to be
 * matched here.
 */
#include "Runtime/Lighting/Tests/Lights/LightTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/Lighting/LightProbeGroup.h"
#include "Runtime/Lighting/Projector.h"
#include "Runtime/Lighting/Tests/Lights/LightmapTestSupport.h"
#include "Runtime/Lighting/Tests/Lights/ProjectorTestSupport.h"
#include "Runtime/Shaders/Material.h"

namespace
{
using ProjectorTest = LightTest;

// A stored projector under the field names of older files.
struct OlderProjector
{
    float nearClip = 2.0f, farClip = 20.0f, fieldOfView = 30.0f, aspect = 2.0f;
    bool orthographic = true;
    float orthographicSize = 3.0f;

    static const char* GetTypeString() { return "Projector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(nearClip, "m_NearClipPlane");
        transfer.Transfer(farClip, "m_FarClipPlane");
        transfer.Transfer(fieldOfView, "m_FieldOfView");
        transfer.Transfer(aspect, "m_AspectRatio");
        // The capital G in this name and in the size's name below is part of the stored spelling
        // that the projector has to recognise.
        transfer.Transfer(orthographic, "m_IsOrthoGraphic");
        // The bool takes a single byte, so the stream is aligned before the float that follows.
        transfer.Align();
        transfer.Transfer(orthographicSize, "m_OrthoGraphicSize");
    }
};

// x, y and z of matrix × (point, 1) after the division by w.
Vector3f Project(const Matrix4x4f& m, const Vector3f& p)
{
    // The point is taken as a column vector with w = 1. The fourth result is the divisor, so the
    // point must not lie where the matrix gives w = 0.
    float out[4];
    for (int row = 0; row < 4; ++row)
        out[row] = m.Get(row, 0) * p.x + m.Get(row, 1) * p.y + m.Get(row, 2) * p.z + m.Get(row, 3);
    return Vector3f(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
}

void ExpectNear(const Vector3f& expected, const Vector3f& actual, const char* what)
{
    // The tolerance is absolute, which suits results around 0 and 1, where a relative comparison
    // against 0 would be too strict.
    EXPECT_NEAR(expected.x, actual.x, 1e-5f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-5f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-5f) << what;
}

int QueueOf(const Renderable* renderable)
{
    // Searches by address through pairs of queue and renderable, and returns the queue of the
    // first match. An answer of -1 means the renderable is not listed at all.
    for (const auto& entry : GetRenderManager().GetRenderables())
    {
        if (entry.second == renderable)
            return entry.first;
    }
    return -1;
}
} // namespace

TEST_F(ProjectorTest, ConsistencyKeepsThePlanesApartAndTheSizesAwayFromZero)
{
    // In perspective the near plane is raised to at least 0.01 and the far plane to at least 0.01
    // beyond it: 0 and 0 become 0.01 and 0.02. In orthographic mode the planes may be reversed and
    // are moved apart only when closer than 0.01, on the side where far already lies: 4.995
    // against 5 becomes 4.99, while -3 stays. Sizes nearer to zero than 1e-8 are moved to 1e-8
    // with their sign, and -0.0 counts as positive.
    const struct
    {
        const char* name;
        bool orthographic;
        float nearClip, farClip, fieldOfView, aspect, size;
        float wantNear, wantFar, wantFieldOfView, wantAspect, wantSize;
    } cases[] = {
        {"perspective at zero", false, 0.0f, 0.0f, 60.0f, 1.0f, 10.0f, 0.01f, 0.02f, 60.0f, 1.0f, 10.0f},
        {"perspective far before near", false, 2.0f, 1.0f, 60.0f, 1.0f, 10.0f, 2.0f, 2.01f, 60.0f, 1.0f, 10.0f},
        {"orthographic equal planes", true, 5.0f, 5.0f, 60.0f, 1.0f, 10.0f, 5.0f, 5.01f, 60.0f, 1.0f, 10.0f},
        {"orthographic far just before near", true, 5.0f, 4.995f, 60.0f, 1.0f, 10.0f, 5.0f, 4.99f, 60.0f, 1.0f, 10.0f},
        {"orthographic reversed far apart", true, 5.0f, -3.0f, 60.0f, 1.0f, 10.0f, 5.0f, -3.0f, 60.0f, 1.0f, 10.0f},
        {"tiny sizes keep their sign", false, 1.0f, 10.0f, 0.0f, -1e-9f, -0.0f, 1.0f, 10.0f, 1e-8f, -1e-8f, 1e-8f},
        {"large sizes stay", false, 1.0f, 10.0f, -30.0f, -2.0f, -4.0f, 1.0f, 10.0f, -30.0f, -2.0f, -4.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new projector for each row keeps one row's settings out of the next.
        Projector& projector = Make<Projector>(Projector::kClassID);
        projector.SetOrthographic(c.orthographic);
        projector.SetNearClipPlane(c.nearClip);
        projector.SetFarClipPlane(c.farClip);
        projector.SetFieldOfView(c.fieldOfView);
        projector.SetAspectRatio(c.aspect);
        projector.SetOrthographicSize(c.size);
        projector.CheckConsistency();
        // EXPECT_FLOAT_EQ allows 4 units in the last place rather than a fixed distance, so a
        // result of 0 would not pass for 1e-8.
        EXPECT_FLOAT_EQ(c.wantNear, projector.GetNearClipPlane());
        EXPECT_FLOAT_EQ(c.wantFar, projector.GetFarClipPlane());
        EXPECT_FLOAT_EQ(c.wantFieldOfView, projector.GetFieldOfView());
        EXPECT_FLOAT_EQ(c.wantAspect, projector.GetAspectRatio());
        EXPECT_FLOAT_EQ(c.wantSize, projector.GetOrthographicSize());
    }
}

TEST_F(ProjectorTest, TheQueueComesFromTheMaterialWithTheOpaqueQueueMovedOn)
{
    Material& material = Make<Material>(Material::kClassID);
    // Queue 2000 is moved to 2501, and a projector without a material gets the same. 2450 stays
    // where it is, so this is not a general lower limit of 2501.
    const struct
    {
        int materialQueue;
        bool withMaterial;
        int queue;
    } cases[] = {{2000, true, 2501}, {3000, true, 3000}, {2450, true, 2450}, {0, false, 2501}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.queue);
        material.SetCustomRenderQueue(c.materialQueue);
        Projector& projector = MakeComponent<Projector>(Projector::kClassID);
        projector.SetMaterial(c.withMaterial ? &material : nullptr);
        // Off and on again files the projector anew with the material set above; the -1 in between
        // shows that disabling really took it off the list.
        projector.SetEnabled(false);
        EXPECT_EQ(-1, QueueOf(&projector));
        projector.SetEnabled(true);
        EXPECT_EQ(c.queue, QueueOf(&projector));
        projector.SetEnabled(false);
    }
}

TEST_F(ProjectorTest, MatricesMapTheVolumeIntoTextureDistanceAndClipSpace)
{
    // If the scale of 2 set next did count, the corner's offset would be halved and its projection
    // would be 0.75 instead of 1.
    Projector& projector = MakeComponent<Projector>(Projector::kClassID, Vector3f(1.0f, 2.0f, 3.0f));
    // Scale is left out of the projector's view.
    projector.GetGameObjectPtr()->GetTransform()->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    projector.SetOrthographic(true);
    // Half the height, so with an aspect of 2 the volume reaches 2 units up and down and 4 to
    // either side.
    projector.SetOrthographicSize(2.0f);
    projector.SetAspectRatio(2.0f);
    projector.SetNearClipPlane(1.0f);
    projector.SetFarClipPlane(11.0f);
    // Holds the result of one computation and does not follow the projector, so ComputeMatrices is
    // called again after the settings change below.
    ProjectorMatrices m;
    projector.ComputeMatrices(m);
    // Six units ahead, at the upper right edge of the 8 x 4 volume.
    const Vector3f corner(5.0f, 4.0f, 9.0f);
    // The corner is (4, 2, 6) from the projector. 4 of 4 across and 2 of 2 up give texture
    // coordinates of 1, while a point on the axis gives 0.5.
    ExpectNear(Vector3f(1.0f, 1.0f, 0.0f), Project(m.projection, corner), "projection of the corner");
    ExpectNear(Vector3f(0.5f, 0.5f, 0.0f), Project(m.projection, Vector3f(1.0f, 2.0f, 9.0f)), "projection of the axis");
    // Distance is depth over the far plane, counted from the projector itself: 6 of 11.
    EXPECT_NEAR(6.0f / 11.0f, Project(m.distance, corner).x, 1e-6f);
    // Clip runs from 0 at the near plane to 1 at the far plane: (6 - 1) / (11 - 1) = 0.5.
    EXPECT_NEAR(0.5f, Project(m.clip, corner).x, 1e-6f);
    EXPECT_NEAR(0.0f, Project(m.clip, Vector3f(0.0f, 0.0f, 4.0f)).x, 1e-6f) << "0 on the near plane";
    // Frustum coordinates run from -1 to 1, so depth 6, halfway between the planes at 1 and 11,
    // has z = 0.
    ExpectNear(Vector3f(1.0f, 1.0f, 0.0f), Project(m.frustum, corner), "frustum");

    // Perspective, turned to look along +x: a point on the right edge of a 90-degree view.
    projector.GetGameObjectPtr()->GetTransform()->SetRotation(Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f));
    projector.SetOrthographic(false);
    projector.SetFieldOfView(90.0f);
    projector.SetAspectRatio(1.0f);
    projector.ComputeMatrices(m);
    // Three ahead (+x) and three to the projector's right (world -z).
    const Vector3f edge(4.0f, 2.0f, 0.0f);
    // At 90 degrees the half width equals the depth, so 3 to the right at depth 3 is exactly on
    // the edge. The other values follow as before: 3 / 11 for distance and (3 - 1) / 10 = 0.2 for
    // clip.
    EXPECT_NEAR(1.0f, Project(m.frustum, edge).x, 1e-5f);
    EXPECT_NEAR(1.0f, Project(m.projection, edge).x, 1e-5f);
    EXPECT_NEAR(0.5f, Project(m.projection, edge).y, 1e-5f);
    EXPECT_NEAR(3.0f / 11.0f, Project(m.distance, edge).x, 1e-5f);
    EXPECT_NEAR(0.2f, Project(m.clip, edge).x, 1e-5f);
}

TEST_F(ProjectorTest, OlderFieldNamesAreRead)
{
    Projector& projector = Make<Projector>(Projector::kClassID);
    OlderProjector stored;
    // Goes through the stored form of OlderProjector, so the values reach the projector by field
    // name and not by a copy of members.
    ReadChecked(stored, "Projector", projector);
    EXPECT_TRUE(projector.GetOrthographic());
    EXPECT_EQ(3.0f, projector.GetOrthographicSize());
    EXPECT_EQ(2.0f, projector.GetNearClipPlane());
    EXPECT_EQ(20.0f, projector.GetFarClipPlane());
}

TEST_F(ProjectorTest, LaterEnabledProbeGroupsComeFirst)
{
    LightProbeGroup& first = MakeComponent<LightProbeGroup>(LightProbeGroup::kClassID);
    LightProbeGroup& second = MakeComponent<LightProbeGroup>(LightProbeGroup::kClassID);
    EXPECT_EQ((std::vector<LightProbeGroup*>{&second, &first}), GetLightProbeGroups());
    // Enabling puts a group at the front, so switching the older one off and on reverses the
    // order.
    first.SetEnabled(false);
    first.SetEnabled(true);
    EXPECT_EQ((std::vector<LightProbeGroup*>{&first, &second}), GetLightProbeGroups());

    // Taking out a group that is not listed changes nothing.
    second.SetEnabled(false);
    // SetEnabled(false) has already taken the group out, which makes this a second removal.
    second.RemoveFromManager();
    EXPECT_EQ((std::vector<LightProbeGroup*>{&first}), GetLightProbeGroups());
    // Deactivating the game object takes the group out as well, though the component itself is
    // still enabled.
    first.GetGameObjectPtr()->SetActive(false);
    EXPECT_TRUE(GetLightProbeGroups().empty());
}

TEST_F(ProjectorTest, AProbeGroupStoresOnlyTheBehavioursFields)
{
    LightProbeGroup& group = MakeComponent<LightProbeGroup>(LightProbeGroup::kClassID);
    TypeTree groupTree, behaviourTree;
    {
        // Two type trees are built from the same object under the same root name, one through the
        // group's full transfer and one through Behaviour's part alone, so a field that the group
        // added would be the difference between them.
        TypeTreeBuilder builder(0, groupTree, &group, sizeof(group));
        builder.BeginTransfer("Base", "LightProbeGroup", &group, 0);
        group.TransferTypeTree(builder);
        builder.EndTransfer();
    }
    {
        TypeTreeBuilder builder(0, behaviourTree, &group, sizeof(group));
        builder.BeginTransfer("Base", "LightProbeGroup", &group, 0);
        group.Behaviour::Transfer(builder);
        builder.EndTransfer();
    }
    std::vector<std::string> groupFields, behaviourFields;
    // Compares the names and order of the root's direct children; nested fields are not visited.
    for (TypeTreeIterator child = groupTree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
        groupFields.push_back(child.GetName());
    for (TypeTreeIterator child = behaviourTree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
        behaviourFields.push_back(child.GetName());
    EXPECT_EQ(behaviourFields, groupFields);
    EXPECT_EQ("m_Enabled", groupFields.back());
}
