/*
 * Tests for the culling half of shadows: from a camera to its shadow range, from that range and a
 * light to the planes bounding possible casters, and on to cascade masks and visible caster lists.
 * ShadowView does the camera step for the plane and mask tests, some of which use hand-made planes
 * instead, while the last two tests run CullLights over fake renderers. The quality level returned
 * by Level() is shared state that the setup reads, so a test changes it before building the data
 * that depends on it.
 */
#include "Runtime/Lighting/Shadows/Tests/ShadowTestSupport.h"

#include <vector>

#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/Culling/ActiveLights.h"
#include "Runtime/Cameras/Culling/CullingParameters.h"
#include "Runtime/Cameras/Culling/ShadowCullData.h"
#include "Runtime/Cameras/Tests/SceneTestSupport.h"
#include "Runtime/CoreServices/Math/FrustumGeometry.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/Shadows/ShadowCulling.h"
#include "Runtime/Meshes/SceneNode.h"

namespace
{
// Six zero flags for the direct calls of CalculateShadowCasterCullPlanes, so that no frustum plane
// is marked for skipping.
const uint8_t kNoSkip[6] = {};

// The planes of the camera's frustum cut at the shadow distance, ready for the caster planes.
struct ShadowView
{
    SceneCullParams params;
    ShadowCullData data;

    // The cull data is computed once, here. Later changes to the camera or the quality level do
    // not reach an existing view, so a test that changes either has to build a new one.
    explicit ShadowView(const Camera& camera) { SetupShadowCullData(camera, params, nullptr, -1, data); }

    // Returns the number of planes written. The caller's array needs room for
    // kMaxShadowCasterPlanes entries. lightVector is the direction the light travels for a
    // directional light, but the light's position for a point light.
    int CasterPlanes(int lightType, const Vector3f& lightVector, Plane* out) const
    {
        return CalculateShadowCasterCullPlanes(data.orthographic, data.shadowCullPlanes, data.clipToWorld, data.position,
                                               lightType, lightVector, out, kNoSkip, 1.0f, data.shadowDistanceOverFar);
    }

    // The eight corners of the view up to the shadow distance.
    void ShadowRangeCorners(Vector3f corners[8]) const
    {
        GetFrustumCorners(data.clipToWorld, corners);
        // Corners 0 to 3 are on the near plane and stay; 4 to 7 are on the far plane and slide
        // along their rays towards the camera. With the far plane at 100 and a ratio of 0.5, a
        // corner (x, y, 100) seen from the origin becomes (x/2, y/2, 50).
        for (int k = 4; k < 8; ++k)
            corners[k] = data.position + (corners[k] - data.position) * data.shadowDistanceOverFar;
    }
};

// The planes face inwards, so a negative distance means outside. The tolerance lets points lying
// on a plane pass despite rounding, which the frustum corners need because the planes run through
// them. With a count of 0 every point is inside.
bool Inside(const Plane* planes, int count, const Vector3f& point, float tolerance = 1e-3f)
{
    for (int i = 0; i < count; ++i)
    {
        if (planes[i].GetDistanceToPoint(point) < -tolerance)
            return false;
    }
    return true;
}
} // namespace

class ShadowCullingTest : public ShadowTest
{
};

TEST_F(ShadowCullingTest, CullDataKeepsAPlainFrustumAndRebuildsAnObliqueOne)
{
    Camera& camera = MakeShadowCamera();
    {
        // A projection that is not oblique is taken over as it is, hence the comparison with the
        // camera's own matrix.
        ShadowView view(camera);
        EXPECT_TRUE(view.data.cullingWorldToClip.Equals(camera.GetWorldToClipMatrix(), 1e-6f));
        EXPECT_EQ(&camera, view.data.camera);
        EXPECT_FLOAT_EQ(50.0f, view.data.shadowDistance);
        // 50 / 100: the shadow distance over the camera's far plane.
        EXPECT_FLOAT_EQ(0.5f, view.data.shadowDistanceOverFar);
        // The shadow range ends at the shadow distance.
        EXPECT_NEAR(0.0f, view.data.shadowCullPlanes[kShadowPlaneFar].GetDistanceToPoint(Vector3f(0, 0, 50)), 1e-3f);
    }
    // An oblique near plane: the far corners leave the rays through the near ones.
    Matrix4x4f oblique = camera.GetProjectionMatrix();
    // Makes clip z depend on view x, which tilts the near plane while the side planes stay put.
    oblique.Get(2, 0) += 0.5f;
    camera.SetProjectionMatrix(oblique);
    ShadowView view(camera);
    // The expected matrix is a plain projection with the camera's near and far distances, 1 and
    // 100, times the world-to-camera matrix. The order matters, as *= multiplies on the right.
    Matrix4x4f rebuilt = camera.CalculateProjectionMatrixWithRange(1.0f, 100.0f);
    rebuilt *= camera.GetWorldToCameraMatrix();
    // Guards the next check: if the oblique matrix were close to the rebuilt one, equality with
    // the latter would prove nothing.
    EXPECT_FALSE(view.data.cullingWorldToClip.Equals(camera.GetWorldToClipMatrix(), 1e-4f));
    EXPECT_TRUE(view.data.cullingWorldToClip.Equals(rebuilt, 1e-6f));
    // clipToWorld has to be the inverse of the rebuilt matrix, not of the camera's, because the
    // frustum corners are unprojected with it.
    Matrix4x4f identity = view.data.cullingWorldToClip;
    identity *= view.data.clipToWorld;
    EXPECT_TRUE(identity.IsIdentity(1e-4f));
}

TEST_F(ShadowCullingTest, ShadowSphereAndItsOffsetFactorByProjection)
{
    Camera& camera = MakeShadowCamera();
    struct Case
    {
        bool orthographic;
        float fieldOfView;
        float factor;
    };
    // The perspective factor is 0.4 * (1 - fieldOfView / 180), with the bracket held between 0 and
    // 1. At 90 degrees that is 0.4 * 0.5 = 0.2; 200 degrees would go negative and gives 0; -20
    // degrees would exceed 1 and gives 0.4. An orthographic camera gets 0.4 whatever its field of
    // view.
    const Case cases[] = {{true, 60.0f, 0.4f}, {false, 60.0f, 0.4f * (2.0f / 3.0f)}, {false, 200.0f, 0.0f}, {false, -20.0f, 0.4f}, {false, 90.0f, 0.2f}};
    for (const Case& c : cases)
    {
        camera.SetOrthographic(c.orthographic);
        camera.SetFieldOfView(c.fieldOfView);
        EXPECT_NEAR(c.factor, GetShadowSphereOffsetFactor(camera), 1e-6f) << c.fieldOfView;
    }
    camera.SetOrthographic(false);
    camera.SetFieldOfView(90.0f);
    Vector3f center;
    float distance = 1e15f;
    ASSERT_TRUE(CalculateShadowSphere(camera, Vector3f(0, 0, 1), center, distance));
    // The centre sits 0.2 * 50 = 10 along the view direction and the radius is the remaining 40,
    // so the sphere ends on the axis exactly at the shadow distance. The huge start value of
    // distance is overwritten by the radius.
    EXPECT_NEAR(0.2f * 50.0f, center.z, 1e-4f);
    EXPECT_NEAR(0.8f * 50.0f, distance, 1e-4f);
    const ShadowView stable(camera);
    EXPECT_TRUE(stable.data.useSphereCulling);
    // The cull data stores the square of the radius, 40 * 40.
    EXPECT_NEAR(1600.0f, stable.data.shadowCullSquareRadius, 1e-2f);

    // Projection 0 is close fit, which has no shadow sphere. The call then returns false and must
    // leave distance alone; the 7 is there to show that.
    Level().shadowProjection = 0;
    distance = 7.0f;
    EXPECT_FALSE(CalculateShadowSphere(camera, Vector3f(0, 0, 1), center, distance));
    EXPECT_FLOAT_EQ(7.0f, distance);
    // Built anew, since the view above still holds the data of the stable fit.
    EXPECT_FALSE(ShadowView(camera).data.useSphereCulling);
}

TEST_F(ShadowCullingTest, DirectionalCasterPlanesAreFacingPlanesAndSilhouetteEdges)
{
    Camera& camera = MakeShadowCamera();
    const ShadowView view(camera);
    Vector3f corners[8];
    view.ShadowRangeCorners(corners);
    struct Case
    {
        Vector3f direction;
        int planeCount;
        // A point the shadow volume must hold (between the light and the view) and one it must not.
        Vector3f upstream;
        Vector3f beside;
    };
    // A plane faces when its inward normal points against the light's travel, that is, when their
    // dot product is negative. Along +z only the far plane does: 1 + 4 edges = 5. Along -z the
    // four sides and the near plane do: 5 + 4 = 9. Along +x one side does, while top, bottom, near
    // and far are at right angles to the light and count as not facing: 1 + 4 = 5.
    const Case cases[] = {
        // Down the view axis: the far plane faces, its four edges bound the rest.
        {Vector3f(0, 0, 1), 5, Vector3f(0, 0, -30), Vector3f(40, 0, 10)},
        // Towards the camera: the sides and the near plane face, the far edges close the volume.
        {Vector3f(0, 0, -1), 9, Vector3f(0, 0, 80), Vector3f(0, 40, 10)},
        // Sideways: one facing side, its two edges and its near and far edges.
        {Vector3f(1, 0, 0), 5, Vector3f(-100, 0, 20), Vector3f(0, 0, -10)},
    };
    for (const Case& c : cases)
    {
        Plane planes[kMaxShadowCasterPlanes];
        const Vector3f direction = Normalize(c.direction);
        const int count = view.CasterPlanes(Light::kDirectional, direction, planes);
        EXPECT_EQ(c.planeCount, count) << c.direction.x << c.direction.y << c.direction.z;
        // No part of the view may be cut off, since a caster inside the view can shadow its
        // surroundings.
        for (const Vector3f& corner : corners)
            EXPECT_TRUE(Inside(planes, count, corner)) << c.planeCount;
        EXPECT_TRUE(Inside(planes, count, c.upstream)) << c.planeCount;
        // In the second case, for example, the view is widest at z = 50, where its half height is
        // 50 * tan(30) = 28.9, so a point at y = 40 lies outside the top plane's side of the
        // volume.
        EXPECT_FALSE(Inside(planes, count, c.beside)) << c.planeCount;
    }
}

TEST_F(ShadowCullingTest, LocalLightCasterPlanesOnOrBehindAPlane)
{
    Camera& camera = MakeShadowCamera();
    const ShadowView view(camera);
    Plane planes[kMaxShadowCasterPlanes];
    // Inside: all six planes, no edge.
    EXPECT_EQ(6, view.CasterPlanes(Light::kPoint, Vector3f(0, 0, 10), planes));
    // On the near plane: kept and marked, so it starts no edge.
    EXPECT_EQ(6, view.CasterPlanes(Light::kPoint, Vector3f(0, 0, 1.0f), planes));
    // Just behind it: the near plane moves back through the light.
    ASSERT_EQ(6, view.CasterPlanes(Light::kPoint, Vector3f(0, 0, 0.995f), planes));
    // The index works only because all six planes were kept, which leaves the output in frustum
    // order; hence the ASSERT on the count. Here the light is 0.005 behind the near plane at z =
    // 1, within the limit of 0.01.
    EXPECT_NEAR(0.0f, planes[kShadowPlaneNear].GetDistanceToPoint(Vector3f(0, 0, 0.995f)), 1e-5f);
    // Behind by more than 0.01: the near plane goes, its four edges close the volume at the light.
    const Vector3f behind(0, 0, 0.5f);
    const int count = view.CasterPlanes(Light::kPoint, behind, planes);
    // Five remaining planes plus the four edges of the near plane.
    EXPECT_EQ(9, count);
    // A caster between the light and the near plane is out of the camera's view but can still
    // throw a shadow into it.
    EXPECT_TRUE(Inside(planes, count, Vector3f(0, 0, 0.8f)));
    Vector3f corners[8];
    view.ShadowRangeCorners(corners);
    for (const Vector3f& corner : corners)
        EXPECT_TRUE(Inside(planes, count, corner));
}

TEST_F(ShadowCullingTest, CasterPlanesStopAtTen)
{
    // Hand-made planes whose facing alternates around the sides give eleven candidates.
    const Plane planes[6] = {Plane(Vector3f(-1, 0, 0), 1), Plane(Vector3f(0, -1, 0), 1), Plane(Vector3f(1, 0, 0), 1),
                             Plane(Vector3f(0, 1, 0), 1), Plane(Vector3f(0, 0, -1), 1), Plane(Vector3f(0, 0, 1), 1)};
    Matrix4x4f identity;
    identity.SetIdentity();
    // The extra element is a sentinel: a plane written beyond the limit would overwrite its 7.
    Plane out[kMaxShadowCasterPlanes + 1];
    out[kMaxShadowCasterPlanes] = Plane(Vector3f(7, 7, 7), 7);
    // Against (1, 2, 3) the first, second and fifth planes face, with dot products of -1, -2 and
    // -3 before normalizing. Eight of the box's twelve edges lie between a facing and a non-facing
    // plane, so 3 + 8 = 11 planes are wanted and the last one has to be dropped. Losing a plane
    // only makes the volume larger, so no caster is lost by it.
    const int count = CalculateShadowCasterCullPlanes(true, planes, identity, Vector3f(0, 0, 0), Light::kDirectional,
                                                      Normalize(Vector3f(1, 2, 3)), out, kNoSkip, 1.0f, 1.0f);
    EXPECT_EQ(int(kMaxShadowCasterPlanes), count);
    EXPECT_FLOAT_EQ(7.0f, out[kMaxShadowCasterPlanes].distance);
}

TEST_F(ShadowCullingTest, EdgePlaneParallelToTheLightGivesNone)
{
    // With an identity clip-to-world matrix the view is the clip cube itself, so the planes x = -1
    // and y = -1 meet in an edge along z. An edge plane is spanned by the edge and the light
    // direction, and two parallel vectors span none.
    Matrix4x4f identity;
    identity.SetIdentity();
    const Plane left(Vector3f(1, 0, 0), 1), bottom(Vector3f(0, 1, 0), 1);
    Plane plane;
    // The left-bottom edge runs along z, as the light does.
    EXPECT_FALSE(CalculateEdgeCullPlane(true, identity, Vector3f(0, 0, 0), Light::kDirectional, Vector3f(0, 0, 1), left,
                                        bottom, kShadowPlaneLeft, kShadowPlaneBottom, kShadowPlaneFar, 1.0f, 1.0f, plane));
    ASSERT_TRUE(CalculateEdgeCullPlane(true, identity, Vector3f(0, 0, 0), Light::kDirectional, Vector3f(1, 0, 0), left,
                                       bottom, kShadowPlaneLeft, kShadowPlaneBottom, kShadowPlaneFar, 1.0f, 1.0f, plane));
    // Through the edge, facing into the box.
    EXPECT_NEAR(0.0f, plane.GetDistanceToPoint(Vector3f(-1, -1, 0.3f)), 1e-5f);
    // The plane spanned by z and x through that edge is y = -1, which puts the origin a distance
    // of 1 on its inner side.
    EXPECT_GT(plane.GetDistanceToPoint(Vector3f(0, 0, 0)), 0.0f);
}

TEST_F(ShadowCullingTest, CascadeMasksUnderStableFitWithSeveralCascades)
{
    Level().shadowCascades = 2;
    Camera& camera = MakeShadowCamera();
    const ShadowView view(camera);
    // The light shines straight down: its x axis is world x, its y axis world z.
    Matrix4x4f rotation;
    rotation.SetIdentity();
    rotation.SetBasis(Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0));
    ShadowCascadeInfo cascades[2];
    // Each entry gives the split's near and far distance, then the centre and radius of its
    // sphere. Seen along the light, the first sphere covers z from -1 to 11 and the second z from
    // 5 to 55.
    cascades[0] = ShadowCascadeInfo{true, 1.0f, 10.0f, Vector3f(0, 0, 5), 6.0f};
    cascades[1] = ShadowCascadeInfo{true, 10.0f, 50.0f, Vector3f(0, 0, 30), 25.0f};
    // In order: z 2.5 to 3.5 touches the first sphere only; z 39.5 to 40.5 the second only; z 7 to
    // 13 overlaps both; x = 80 is far outside the radius of 25.
    const AABB casters[] = {AABB(Vector3f(0, 0, 3), Vector3f(0.5f, 0.5f, 0.5f)),
                            AABB(Vector3f(0, 0, 40), Vector3f(0.5f, 0.5f, 0.5f)),
                            AABB(Vector3f(0, 5, 10), Vector3f(3, 3, 3)),
                            AABB(Vector3f(80, 0, 30), Vector3f(1, 1, 1))};
    // Bit i stands for cascade i. The masks are updated in place, and the results 2 and 0 show
    // that the starting bit is cleared where the first cascade does not need the caster.
    int32_t masks[4] = {1, 1, 1, 1};
    ComputeCasterCascadeMasks(casters, masks, 4, cascades, 2, rotation, Vector3f(0, -1, 0), view.data);
    EXPECT_EQ(1, masks[0]);
    EXPECT_EQ(2, masks[1]);
    EXPECT_EQ(3, masks[2]);
    EXPECT_EQ(0, masks[3]);
}

TEST_F(ShadowCullingTest, CascadeMasksFollowTheLightUnderCloseFit)
{
    Level().shadowProjection = 0;
    Camera& camera = MakeShadowCamera();
    const ShadowView view(camera);
    Matrix4x4f rotation;
    rotation.SetIdentity();
    ShadowCascadeInfo cascades[2];
    // The spheres are zero because close fit works from the split distances alone.
    cascades[0] = ShadowCascadeInfo{true, 1.0f, 10.0f, Vector3f(0, 0, 0), 0.0f};
    cascades[1] = ShadowCascadeInfo{true, 10.0f, 50.0f, Vector3f(0, 0, 0), 0.0f};
    // Low and high casters in each cascade's slice.
    const AABB casters[] = {AABB(Vector3f(0, 0, 3), Vector3f(0.5f, 0.5f, 0.5f)),
                            AABB(Vector3f(0, 4, 3), Vector3f(0.5f, 0.5f, 0.5f)),
                            AABB(Vector3f(0, 0, 40), Vector3f(0.5f, 0.5f, 0.5f)),
                            AABB(Vector3f(0, 28, 40), Vector3f(0.5f, 0.5f, 0.5f))};
    struct Case
    {
        Vector3f direction;
        int32_t masks[4];
    };
    // A light falling forward throws the shadow of a high near caster into the far cascade, one
    // falling backward that of a high far caster into the near one; low casters' shadows reach the
    // ground below the view first.
    const Case cases[] = {{Vector3f(0, -1, 1), {1, 3, 2, 2}}, {Vector3f(0, -1, -1), {1, 1, 2, 3}}};
    for (const Case& c : cases)
    {
        // Fresh for each case, since the call overwrites the masks.
        int32_t masks[4] = {1, 1, 1, 1};
        ComputeCasterCascadeMasks(casters, masks, 4, cascades, 2, rotation, Normalize(c.direction), view.data);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.masks[i], masks[i]) << c.direction.z << " caster " << i;
    }
    // One cascade under close fit: every caster keeps mask 1.
    int32_t masks[2] = {1, 1};
    ComputeCasterCascadeMasks(casters, masks, 2, cascades, 1, rotation, Vector3f(0, -1, 0), view.data);
    EXPECT_EQ(1, masks[0]);
    EXPECT_EQ(1, masks[1]);
}

TEST_F(ShadowCullingTest, CasterCullingKeepsCastersBetweenTheLightAndTheView)
{
    Camera& camera = MakeShadowCamera();
    Light& light = MakeShadowedDirectional(Vector3f(0, -1, 0));
    FakeSceneRenderer inView(AABB(Vector3f(0, 0, 20), Vector3f(1, 1, 1)));
    // Far above the view, but its shadow falls straight down into it, so it has to be kept.
    FakeSceneRenderer above(AABB(Vector3f(0, 60, 20), Vector3f(1, 1, 1)));
    FakeSceneRenderer beside(AABB(Vector3f(60, 0, 20), Vector3f(1, 1, 1)));
    FakeSceneRenderer noShadows(AABB(Vector3f(0, 0, 30), Vector3f(1, 1, 1)));
    FakeSceneRenderer otherLayer(AABB(Vector3f(0, 0, 25), Vector3f(1, 1, 1)), 4);
    noShadows.SetCastShadows(0);
    // Drops layer 4 from this light alone; the culling parameters below admit all layers, so
    // otherLayer can fail only on the light's mask.
    light.SetCullingMask(~(1u << 4));
    std::vector<AABB> bounds;
    std::vector<SceneNode> nodes;
    // The order here fixes the indices checked at the end: 0 is inView and 1 is above.
    for (FakeSceneRenderer* renderer : {&inView, &above, &beside, &noShadows, &otherLayer})
    {
        renderer->SetCastShadows(renderer == &noShadows ? 0 : 1);
        bounds.push_back(renderer->worldBounds);
        nodes.push_back(SceneNode(renderer, renderer->layer));
    }
    CameraCullData cullData;
    // The list points into the two vectors, so they must be complete before this line and must
    // outlive the culling.
    cullData.params.rendererLists[kDynamicRenderers] = RendererCullList{bounds.data(), nodes.data(), nodes.size()};
    cullData.params.cullingMask = 0xFFFFFFFFu;
    SetupShadowCullData(camera, cullData.params, nullptr, -1, cullData.shadowCullData);
    CullLights(cullData.params, cullData.shadowCullData, cullData.activeLights);
    ASSERT_EQ(1, cullData.activeLights.numDirLights);
    ShadowCasterCull* cull = cullData.shadowCasterCulls.Find(0);
    ASSERT_NE(nullptr, cull);
    // The results belong to a job and may be read only after its fence.
    SyncFence(cull->fence);
    // The light shines along -y, so the stored direction points back towards the light.
    EXPECT_NEAR(1.0f, cull->lightDirection.y, 1e-5f);
    const IndexList& visible = cull->results.visibleLists[kDynamicRenderers];
    ASSERT_EQ(2, visible.size);
    EXPECT_EQ(0, visible.indices[0]);
    EXPECT_EQ(1, visible.indices[1]);

    // Without shadows on the quality level nothing is culled for casters.
    Level().shadows = 0;
    CullLights(cullData.params, cullData.shadowCullData, cullData.activeLights);
    // The same shadow cull data is passed again, so only the quality level makes the difference,
    // and the record found above is gone too.
    EXPECT_EQ(0u, cullData.shadowCasterCulls.GetCount());
}

TEST_F(ShadowCullingTest, LocalLightCastersPassTheLightsOwnTest)
{
    Camera& camera = MakeShadowCamera();
    Light& point = MakeLight(Light::kPoint, Vector3f(0, 0, 20));
    // The light reaches from z = 15 to 25. Both casters are within the camera's shadow range of
    // 50, and the light is inside the view, so the caster planes would keep both; only the range
    // test can drop the one at z = 40.
    point.SetRange(5.0f);
    point.SetShadowType(1);
    FakeSceneRenderer near(AABB(Vector3f(0, 0, 23), Vector3f(1, 1, 1)));
    FakeSceneRenderer outOfRange(AABB(Vector3f(0, 0, 40), Vector3f(1, 1, 1)));
    std::vector<AABB> bounds;
    std::vector<SceneNode> nodes;
    for (FakeSceneRenderer* renderer : {&near, &outOfRange})
    {
        renderer->SetCastShadows(1);
        bounds.push_back(renderer->worldBounds);
        nodes.push_back(SceneNode(renderer, 0));
    }
    CameraCullData cullData;
    cullData.params.rendererLists[kDynamicRenderers] = RendererCullList{bounds.data(), nodes.data(), nodes.size()};
    camera.FillCullingParameters(cullData.params);
    SetupShadowCullData(camera, cullData.params, nullptr, -1, cullData.shadowCullData);
    CullLights(cullData.params, cullData.shadowCullData, cullData.activeLights);
    ASSERT_EQ(1, cullData.activeLights.numPointLights);
    ShadowCasterCull* cull = cullData.shadowCasterCulls.Find(0);
    ASSERT_NE(nullptr, cull);
    SyncFence(cull->fence);
    const IndexList& visible = cull->results.visibleLists[kDynamicRenderers];
    ASSERT_EQ(1, visible.size);
    EXPECT_EQ(0, visible.indices[0]);
}
