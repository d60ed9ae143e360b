#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Plane.h"
#include "Runtime/CoreServices/Math/Vector3.h"

class Camera;
class Shader;
struct ActiveLight;
struct ActiveLights;
struct AABB;
struct SceneCullParams;
struct ShadowCasterCull;
struct ShadowCullData;

// Shadow culling of one camera: the shadow range of its view, and for every light that casts
// shadows the renderers whose shadows can fall into what the camera sees. Casters outside the view
// are kept when they lie between the light and the view: the caster planes are the view's planes
// that face the light plus planes through the view's silhouette edges as the light sees them.
// Main thread; the caster lists are filled by jobs.

enum
{
    kMaxShadowCasterPlanes = 10
};

// The frustum planes in the order of the culling parameters.
enum ShadowFrustumPlane
{
    kShadowPlaneLeft = 0,
    kShadowPlaneRight = 1,
    kShadowPlaneBottom = 2,
    kShadowPlaneTop = 3,
    kShadowPlaneNear = 4,
    kShadowPlaneFar = 5
};

// Completes data for the camera's cull (the camera fills its view first): the culling matrix,
// rebuilt from the camera's projection for an oblique or off-centre frustum, the planes of the
// shadow range, the shadow sphere and what the cull borrows. params must outlive the cull.
void SetupShadowCullData(const Camera& camera, const SceneCullParams& params, Shader* replacementShader,
                         int replacementTag, ShadowCullData& data);

// How far along the view the shadow sphere's centre sits, as a fraction of the shadow distance.
float GetShadowSphereOffsetFactor(const Camera& camera);
// With stable-fit projection, the sphere around the shadow range and true; distance is the
// shadow distance in and the sphere's radius out. False with close fit.
bool CalculateShadowSphere(const Camera& camera, const Vector3f& viewDirection, Vector3f& center, float& distance);

// The caster planes (at most kMaxShadowCasterPlanes) of a view's frustum planes for a light:
// lightVector is a directional light's travel direction or a local light's position. skip marks
// frustum planes to leave out; the fractions pull a perspective frustum's near and far edges in.
int CalculateShadowCasterCullPlanes(bool orthographic, const Plane frustumPlanes[6], const Matrix4x4f& clipToWorld,
                                    const Vector3f& viewPosition, int lightType, const Vector3f& lightVector,
                                    Plane outPlanes[kMaxShadowCasterPlanes], const uint8_t skip[6],
                                    float nearFraction, float farFraction);
// The plane through the edge planes a and b share (ends along the third plane's axis) that
// bounds the light's shadow volume; false when the edge is parallel to the light.
bool CalculateEdgeCullPlane(bool orthographic, const Matrix4x4f& clipToWorld, const Vector3f& viewPosition,
                            int lightType, const Vector3f& lightVector, const Plane& planeA, const Plane& planeB,
                            int a, int b, int third, float nearFraction, float farFraction, Plane& outPlane);

// The light's caster cull: the camera's culling parameters with the light's caster planes and,
// for a directional light, its direction.
void SetupLightCasterCullParams(const ActiveLight& light, const ShadowCullData& data, ShadowCasterCull& cull);

// Starts the caster culling of the shadowed directional lights of lights into data.casterCulls.
// Nothing without caster storage or when the camera renders no shadows.
void CullShadowCasters(const ActiveLights& lights, const ShadowCullData& data);
// The same for the shadowed spot and point lights in [first, end) of lights.
void CullShadowCastersForLocalLights(int first, int end, const ActiveLights& lights, const ShadowCullData& data);

// One cascade as the masks read it.
struct ShadowCascadeInfo
{
    bool valid = false;
    float splitNear = 0.0f;
    float splitFar = 0.0f;
    // The stable-fit sphere around the cascade's slice.
    Vector3f sphereCenter = Vector3f(0.0f, 0.0f, 0.0f);
    float sphereRadius = 0.0f;
};

// Limits each caster's mask to the cascades its bounds can reach. The light's axes come from its
// rotation matrix (x, y columns); with one cascade and close fit every caster keeps mask 1.
void ComputeCasterCascadeMasks(const AABB* casterBounds, int32_t* cascadeMasks, int casterCount,
                               const ShadowCascadeInfo* cascades, int cascadeCount, const Matrix4x4f& lightRotation,
                               const Vector3f& lightDirection, const ShadowCullData& data);
