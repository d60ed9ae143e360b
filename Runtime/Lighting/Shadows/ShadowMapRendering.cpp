/*
 * Renders the shadow map of one light into a temporary texture. RenderShadowMap picks size and
 * format, gathers the casters the cull found, takes the texture and passes on to the directional,
 * spot or point path. Each path sets view, projection and bias on the device and then calls
 * RenderShadowCasters, once per usable cascade, once for a spot light or once per cube face. The
 * ShadowCasters arrays are shared by all steps: gathering fills them, and the paths rewrite the
 * masks that select what a draw pass includes. The directional path also writes the cascade count,
 * splits and spheres back into ShadowCullData for the receivers.
 */
#include "Runtime/Lighting/Shadows/ShadowMapRendering.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Culling/ActiveLights.h"
#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/Cameras/Culling/ShadowCullData.h"
#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/Cameras/RenderLoops/BatchRenderer.h"
#include "Runtime/Cameras/RenderLoops/PerObjectShaderParams.h"
#include "Runtime/Cameras/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Cameras/RendererLighting.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Math/FrustumGeometry.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightingBuiltins.h"
#include "Runtime/Lighting/Shadows/ShadowCulling.h"
#include "Runtime/Lighting/Shadows/ShadowSettings.h"
#include "Runtime/Meshes/BaseRenderer.h"
#include "Runtime/Meshes/LOD/LODData.h"
#include "Runtime/Meshes/SceneNode.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"

namespace
{
// The format values index supportsRenderTextureFormat and are passed on to the texture pool, so
// they have to match the engine's own numbering.
enum
{
    kRGBA8Format = 0,
    kDepthFormat = 1,
    kShadowMapFormat = 3,
    kRGFloatFormat = 12,
    kRFloatFormat = 14,
    kRHalfFormat = 15,
    kDepthBuffer16 = 1,
    kTwoSidedShadows = 2,
    kFilterPoint = 0,
    kFilterBilinear = 1,
    kLightEventBeforeShadowMap = 0,
    kLightEventAfterShadowMap = 1
};

// Null without quality settings; callers then use one cascade and projection mode 0.
const QualitySetting* CurrentQuality()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? &quality->GetCurrent() : nullptr;
}

// Rounds up: 1000 gives 1024, 1024 stays, and zero or a negative value gives 1. The cap at 2^30
// stops the shift before it would overflow an int.
int NextPowerOfTwo(int value)
{
    int result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

FastPropertyName ShadowProjectionParamsName()
{
    static const FastPropertyName s_Name("_ShadowProjectionParams");
    return s_Name;
}

// Maps clip space [-1, 1] to texture space [0, 1] on every axis.
Matrix4x4f ShadowBiasMatrix()
{
    Matrix4x4f bias;
    bias.SetIdentity();
    for (int k = 0; k < 3; ++k)
    {
        bias.Get(k, k) = 0.5f;
        bias.Get(k, 3) = 0.5f;
    }
    return bias;
}

// The products are built left to right but apply to a point right to left: view first, then
// projection, then the move to texture space. Changing the order changes the result.
Matrix4x4f WorldToShadow(const Matrix4x4f& projection, const Matrix4x4f& view)
{
    Matrix4x4f result = ShadowBiasMatrix();
    result *= projection;
    result *= view;
    return result;
}

// Recognises the inverted box EmptyBox makes. One side still at its starting infinity is enough,
// so both a never-grown minimum and a never-grown maximum count as empty.
bool IsEmpty(const MinMaxAABB& box)
{
    const float inf = std::numeric_limits<float>::infinity();
    return (box.m_Min.x == inf && box.m_Min.y == inf && box.m_Min.z == inf) ||
           (box.m_Max.x == -inf && box.m_Max.y == -inf && box.m_Max.z == -inf);
}

// Minimum at +infinity and maximum at -infinity, so that the first point encapsulated replaces
// both and no made-up origin gets into the box.
MinMaxAABB EmptyBox()
{
    const float inf = std::numeric_limits<float>::infinity();
    return MinMaxAABB(Vector3f(inf, inf, inf), Vector3f(-inf, -inf, -inf));
}

// Two opposite corners are enough, since both boxes are aligned to the same axes.
void Encapsulate(MinMaxAABB& box, const AABB& bounds)
{
    box.Encapsulate(bounds.m_Center - bounds.m_Extent);
    box.Encapsulate(bounds.m_Center + bounds.m_Extent);
}

void SetViewport(GfxDevice& device, int x, int y, int width, int height)
{
    const int rect[4] = {x, y, width, height};
    device.SetViewport(rect);
}

// Colour and depth both start at 1, so a texel that no caster covers keeps the largest value. The
// face selects the side of a cube map; flat maps pass 0.
void SetAndClearTarget(GfxDevice& device, RenderTexture* map, int face)
{
    RenderTexture::SetActive(map, 0, face, 0);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    device.Clear(kGfxClearAll, white, 1.0f, 0);
}

void RunLightEvent(const ActiveLight& light, int event, ShaderGlobalState& passState)
{
    if (light.light != nullptr)
        light.light->GetCommandBuffers().Execute(event, passState);
}

// A caster in the light's view of the receivers: its bounds overlap theirs across the light's x
// and y axes, so its depth matters to the maps of what the camera sees.
bool ReachesReceivers(const AABB& bounds, const MinMaxAABB& receivers, const Matrix4x4f& lightRotation)
{
    const AABB receiverBounds = ToAABB(receivers);
    for (const Vector3f& axis : {lightRotation.GetAxisX(), lightRotation.GetAxisY()})
    {
        // The box's half-width along the axis: extents (1, 1, 1) on axis (0.6, 0.8, 0) give 1.4.
        // The boxes are apart on an axis when their centres are farther from each other than both
        // half-widths together. The light's z axis is left out on purpose, because a caster far up
        // the light still throws its shadow onto the receivers.
        const float reach = std::fabs(axis.x) * bounds.m_Extent.x + std::fabs(axis.y) * bounds.m_Extent.y +
                            std::fabs(axis.z) * bounds.m_Extent.z;
        const float receiverReach = std::fabs(axis.x) * receiverBounds.m_Extent.x +
                                    std::fabs(axis.y) * receiverBounds.m_Extent.y +
                                    std::fabs(axis.z) * receiverBounds.m_Extent.z;
        if (std::fabs(Dot(bounds.m_Center - receiverBounds.m_Center, axis)) > reach + receiverReach)
            return false;
    }
    return true;
}

float NodeLODFade(const SceneNode& node, const SceneCullParams& params)
{
    // A node outside any LOD group, or one whose table is not there, gets 0 instead of a read past
    // the tables.
    if (node.lodMask == 0 || params.lodMaskTables == nullptr || node.lodDataIndex >= params.lodMaskTableCount)
        return 0.0f;
    const LODDataArray& table = params.lodMaskTables[node.lodDataIndex];
    return CalculateLODFade(node.lodGroupIndex, node.lodMask, table.masks, table.fades);
}

// One cascade of a directional light as fitted.
struct CascadeRecord
{
    // Stays false when the cascade has nothing to cover; such a cascade is not drawn and borrows
    // another one's matrix.
    bool valid = false;
    Matrix4x4f view;
    Matrix4x4f projection;
    Matrix4x4f worldToShadow;
    // World units covered by one texel, used for snapping the centre and for scaling the normal
    // bias.
    float texelWidth = 0.0f;
    float texelHeight = 0.0f;
    float orthoNear = 0.1f;
    float orthoFar = 10.0f;
    ShadowCascadeInfo info;
};

// The far fraction that makes a stable-fit cascade's sphere reach the shadow distance.
float StableFitFactor(const ShadowCullData& data)
{
    // Solves for the depth f, in shadow distances, at which the frustum's corner touches a sphere
    // centred at b with radius 1 - b, which reaches exactly depth 1. The corner at depth f lies
    // sqrt(c) * f from the eye, so c * f * f - 2 * b * f + b * b = (1 - b) * (1 - b), and the
    // positive root is returned. With b = 0 and a corner ratio of 1.25, c is 1.5625 and f is 0.8.
    const Camera& camera = *data.camera;
    Matrix4x4f projection = camera.CalculateProjectionMatrixWithRange(data.nearDistance, data.farDistance);
    Matrix4x4f inverse;
    Matrix4x4f::Invert_Full(projection, inverse);
    const Vector3f corner(1.0f, 1.0f, 1.0f);
    // For the clip corner (1, 1, 1) the homogeneous w is just the sum of the last row.
    const float w = inverse.Get(3, 0) + inverse.Get(3, 1) + inverse.Get(3, 2) + inverse.Get(3, 3);
    const Vector3f point = inverse.MultiplyPoint3(corner) / w;
    const float ratio = Magnitude(point) / data.farDistance;
    const float c = ratio * ratio;
    const float b = GetShadowSphereOffsetFactor(camera);
    return (b + std::sqrt(b * b + (1.0f - b) * (1.0f - b) * c - b * b * c)) / c;
}

void FitCascade(CascadeRecord& record, int index, int cascadeCount, const ShadowCullData& data,
                const Matrix4x4f& lightRotation, const MinMaxAABB& casterBounds, const MinMaxAABB& receiverBounds,
                float cellWidth, float cellHeight, float fitFactor, int projectionMode)
{
    record = CascadeRecord();
    const float depth = data.farDistance - data.nearDistance;
    // The end of the shadow range as a fraction of the frustum between nearDistance and
    // farDistance. With near 1, far 101, shadow distance 51 and a fit factor of 1, t is 0.5; a
    // split percentage of 0.25 then lies at 0.125 of the frustum, at distance 13.5. A t of zero or
    // less means the range ends before the near plane, and the cascade stays invalid.
    const float t = (data.shadowDistance * fitFactor - data.nearDistance) / depth;
    if (t <= 1e-5f)
        return;
    const float sliceNear = t * data.splitPercentages[index];
    const float sliceFar = t * data.splitPercentages[index + 1];
    record.info.splitNear = data.nearDistance + depth * sliceNear;
    record.info.splitFar = data.nearDistance + depth * sliceFar;
    Vector3f frustum[8], slice[8];
    GetFrustumCorners(data.clipToWorld, frustum);
    LerpFrustumCorners(frustum, slice, sliceNear, sliceFar);

    const Vector3f axisX = lightRotation.GetAxisX();
    const Vector3f axisY = lightRotation.GetAxisY();
    const Vector3f axisZ = lightRotation.GetAxisZ();
    Vector3fList clipped;
    if (projectionMode == 0)
    {
        // Close fit covers only the part of the slice that holds receivers, which spends the
        // texels where shadows are seen. When nothing is left, the matrices get harmless
        // placeholder values and the record stays invalid.
        ClipFrustumByAABB(slice, axisZ, receiverBounds, clipped);
        if (clipped.empty())
        {
            record.view.SetIdentity();
            record.projection.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
            return;
        }
    }
    const AABB casters = ToAABB(casterBounds);
    // Only a reference point for measuring depth, up the light from the casters. It is added back
    // in middleZ, so its exact place does not move the result.
    const Vector3f provisional = casters.m_Center - axisZ * (Magnitude(casters.m_Extent) * 1.2f);

    // Depth extent of everything that casts or receives.
    MinMaxAABB everything = casterBounds;
    everything.Encapsulate(receiverBounds.m_Min);
    everything.Encapsulate(receiverBounds.m_Max);
    Vector3f corners[8];
    everything.GetVertices(corners);
    float minZ = std::numeric_limits<float>::infinity(), maxZ = -minZ;
    // The light's axes are usually not aligned with the box, so all eight corners are projected to
    // find the nearest and farthest depth.
    for (const Vector3f& corner : corners)
    {
        const float z = Dot(corner - provisional, axisZ);
        minZ = std::min(minZ, z);
        maxZ = std::max(maxZ, z);
    }
    const float halfDepth = (maxZ - minZ) * 0.5f;

    float minX = std::numeric_limits<float>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
    auto extend = [&](const Vector3f& p) {
        const float x = Dot(p, axisX), y = Dot(p, axisY);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    };
    if (projectionMode == 1)
    {
        Vector3f center;
        float radius = 0.0f;
        // Stable fit covers the slice's bounding sphere with a square window. The sphere's size
        // depends on the shape of the slice and not on where the camera looks, so the texel size
        // stays the same while the camera turns.
        CalculateBoundingSphereOfCorners(slice, center, radius);
        const float sphereDepth = std::fabs(Dot(center - data.position, data.viewDirection));
        // The sphere bulges past its slice, so the cascade's far end moves out with it, up to the
        // shadow distance: a centre at depth 20 with radius 15 gives 35, or 30 when shadows end at
        // 30.
        record.info.splitFar = std::min(data.shadowDistance, sphereDepth + radius);
        record.info.sphereCenter = center;
        record.info.sphereRadius = radius;
        const float x = Dot(center, axisX), y = Dot(center, axisY);
        minX = x - radius;
        maxX = x + radius;
        minY = y - radius;
        maxY = y + radius;
    }
    else if (projectionMode == 0)
    {
        for (const Vector3f& p : clipped)
            extend(p);
    }
    else
    {
        for (const Vector3f& p : slice)
            extend(p);
    }
    float width = maxX - minX;
    float height = maxY - minY;
    // Several cascades share the atlas: a border of five texels keeps filtering inside the cell.
    if (cascadeCount > 1)
    {
        // A window of 100 units on 1000 texels grows by 0.1 * 10, to 101 units: half a unit, or
        // five texels, on each side.
        width += width / cellWidth * 10.0f;
        height += height / cellHeight * 10.0f;
    }
    // Taken after the border is added, so that snapping uses the texel size the map really has.
    record.texelWidth = width / cellWidth;
    record.texelHeight = height / cellHeight;

    // The centre snaps to whole texels so the map does not swim as the camera moves.
    double centerX = 0.5 * (double(minX) + double(maxX));
    // With texels of 0.25, a centre at 10.6 has a remainder of 0.1 and moves to 10.5. The
    // remainder is taken in double, because float loses the small part at large coordinates, and a
    // zero texel size is skipped since fmod by zero gives NaN.
    double centerY = 0.5 * (double(minY) + double(maxY));
    if (record.texelWidth > 0.0f)
        centerX -= std::fmod(centerX, double(record.texelWidth));
    if (record.texelHeight > 0.0f)
        centerY -= std::fmod(centerY, double(record.texelHeight));
    const float middleZ = Dot(provisional, axisZ) + (minZ + maxZ) * 0.5f;
    // The view starts 1.1 half-depths before the middle, with planes at 0.1 and 2.2. For a
    // half-depth of 10 that means 11 units back, near 1 and far 22, so the range runs from 10
    // before the middle to 11 behind it and holds every caster and receiver of the boxes.
    const Vector3f position =
        axisX * float(centerX) + axisY * float(centerY) + axisZ * (middleZ - halfDepth * 1.1f);
    record.orthoNear = halfDepth * 0.1f;
    record.orthoFar = halfDepth * 2.2f;
    record.projection.SetOrtho(-width * 0.5f, width * 0.5f, -height * 0.5f, height * 0.5f, record.orthoNear,
                               record.orthoFar);
    Matrix4x4f cameraToWorld;
    // View space looks down negative z, so the negated light axis makes the view look the way the
    // light travels.
    cameraToWorld.SetPositionAndAxes(position, axisX, axisY, -axisZ);
    Matrix4x4f::InvertAffine(cameraToWorld, record.view);
    record.worldToShadow = WorldToShadow(record.projection, record.view);
    record.valid = true;
}

// True under the conditions for the wide soft filter in the collector, which reads farther from
// the sample point and needs a larger normal offset. Expects light.light to be set;
// RenderShadowMap has checked it.
bool SoftNormalBias(const ActiveLight& light)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return light.light->GetShadowType() == 2 && caps.shaderLevel >= 30 && caps.hasShadowCollectorPass &&
           IsSoftShadowsEnabled();
}

void RenderDirectional(ShadowCullData& data, const ActiveLight& light, ShadowCasters& casters,
                       const MinMaxAABB& casterBounds, const MinMaxAABB& receiverBounds,
                       RenderTexture& map, ShaderGlobalState& passState, Matrix4x4f outMatrices[kMaxShadowCascades])
{
    GfxDevice& device = GetGfxDevice();
    const QualitySetting* quality = CurrentQuality();
    int cascadeCount = 1;
    // More than one cascade needs the collector pass and a perspective camera, and quality values
    // other than 2 or 4 count as one. RenderShadowMap tests the same conditions when it halves the
    // height for two cascades, so the two places must change together.
    if (GetGraphicsCaps().hasShadowCollectorPass && !data.orthographic && quality != nullptr &&
        (quality->shadowCascades == 2 || quality->shadowCascades == 4))
        cascadeCount = quality->shadowCascades;
    const int projectionMode = quality != nullptr ? quality->shadowProjection : 0;
    data.cascadeCount = cascadeCount;
    CalculateShadowSplitDistances(cascadeCount, data.splitDistances, data.splitPercentages, data.nearDistance,
                                  data.shadowDistance);
    // Fills the unused splits with slowly growing values, so that the distances keep rising past
    // the shadow distance. One cascade ending at 100 is followed by 101, 102.01 and about 103.03.
    for (int k = cascadeCount + 1; k < 5; ++k)
    {
        data.splitDistances[k] = data.splitDistances[k - 1] * 1.01f;
        data.splitPercentages[k] = data.splitPercentages[k - 1] * 1.01f;
    }
    for (int k = 0; k < kMaxShadowCascades; ++k)
    {
        // A squared radius of minus infinity contains no point, so a cascade that is not fitted
        // cannot be picked by its sphere.
        data.splitSpheres[k] = Vector4f(0.0f, 0.0f, 0.0f, -std::numeric_limits<float>::infinity());
        std::fill(&outMatrices[k][0], &outMatrices[k][0] + 16, 0.0f);
    }

    const Matrix4x4f lightRotation = light.light->GetLocalToWorldMatrix();
    const Vector3f lightZ = lightRotation.GetAxisZ();
    // A w of 0 marks a direction; the spot and point paths write a position with w at 1.
    SetBuiltinVector("_WorldSpaceLightPos0", Vector4f(lightZ.x, lightZ.y, lightZ.z, 0.0f));
    SetAndClearTarget(device, &map, 0);
    // Runs after the clear, so what the light's command buffers draw is not wiped.
    RunLightEvent(light, kLightEventBeforeShadowMap, passState);

    // One cascade fills the map, two sit side by side and four form a 2 by 2 grid. A 2048 by 1024
    // map with two cascades thus gives square cells of 1024.
    const int columns = cascadeCount == 1 ? 1 : 2;
    const int rows = cascadeCount == 4 ? 2 : 1;
    const int cellWidth = map.GetDataWidth() / columns;
    const int cellHeight = map.GetDataHeight() / rows;
    const float fitFactor = projectionMode == 1 ? StableFitFactor(data) : 1.0f;
    CascadeRecord records[kMaxShadowCascades];
    ShadowCascadeInfo infos[kMaxShadowCascades];
    // All cascades are fitted before any is drawn, because the caster masks need the whole set at
    // once.
    for (int i = 0; i < cascadeCount; ++i)
    {
        FitCascade(records[i], i, cascadeCount, data, lightRotation, casterBounds, receiverBounds, float(cellWidth),
                   float(cellHeight), fitFactor, projectionMode);
        infos[i] = records[i].info;
        if (!records[i].valid)
            continue;
        outMatrices[i] = records[i].worldToShadow;
        const ShadowCascadeInfo& info = records[i].info;
        // Under stable fit w is the squared radius. The other modes have no sphere, and 1e18 takes
        // in every point within 1e9 units of the origin, so the sphere test does not reject
        // receivers.
        data.splitSpheres[i] = projectionMode == 1
                                   ? Vector4f(info.sphereCenter.x, info.sphereCenter.y, info.sphereCenter.z,
                                              info.sphereRadius * info.sphereRadius)
                                   : Vector4f(0.0f, 0.0f, 0.0f, 1e18f);
    }
    ComputeCasterCascadeMasks(casters.bounds.data(), casters.cascadeMasks.data(), int(casters.casters.size()), infos,
                              cascadeCount, lightRotation, lightZ, data);

    const float bias = light.light->GetShadows().m_Bias;
    float normalBias = light.light->GetShadows().m_NormalBias;
    if (SoftNormalBias(light))
        normalBias *= 2.5f;
    int firstRendered = -1;
    for (int i = 0; i < cascadeCount; ++i)
    {
        const CascadeRecord& record = records[i];
        if (!record.valid)
            continue;
        // Both matrices go to the device first, since the device projection read below is derived
        // from them.
        device.SetViewMatrix(record.view);
        device.SetProjectionMatrix(record.projection);
        const float depthScale = device.GetDeviceProjectionMatrix().Get(2, 2);
        // The depth bias is scaled by the projection's z factor, which turns a distance along the
        // light into a depth step. The normal bias counts in texels: 0.4 with texels of 0.05 units
        // offsets by 0.02 units, so coarser cascades get a larger offset.
        SetBuiltinVector("zolva_LightShadowBias",
                         Vector4f(-bias * depthScale, 1.0f,
                                  normalBias * std::max(record.texelWidth, record.texelHeight), 0.0f));
        passState.sheet.SetVector(ShadowProjectionParamsName(),
                                  Vector4f(0.0f, record.orthoNear, record.orthoFar, 0.0f));
        // A lone cascade keeps a one-pixel border so clamped lookups outside it read no caster.
        const int column = i % columns, row = i / columns;
        const int inset = cascadeCount == 1 ? 1 : 0;
        // Cascade 3 of four has column 1 and row 1, and so lands in the last cell. WorldToShadow
        // leaves out this offset: its matrices map to the cascade's own 0 to 1 square.
        SetViewport(device, column * cellWidth + inset, row * cellHeight + inset, cellWidth - 2 * inset,
                    cellHeight - 2 * inset);
        RenderShadowCasters(i, casters, passState);
        if (firstRendered < 0)
            firstRendered = i;
    }
    if (firstRendered >= 0)
    {
        // An invalid cascade takes the first drawn one's matrix in place of the zeros set earlier.
        // When none was drawn, the matrices stay zero.
        for (int i = 0; i < cascadeCount; ++i)
        {
            if (!records[i].valid)
                outMatrices[i] = outMatrices[firstRendered];
        }
    }
}

void RenderSpot(const ActiveLight& light, const ShadowCasters& casters, RenderTexture& map,
                ShaderGlobalState& passState, Matrix4x4f outMatrices[kMaxShadowCascades])
{
    GfxDevice& device = GetGfxDevice();
    const Light& component = *light.light;
    const Vector3f position = component.GetWorldPosition();
    SetBuiltinVector("_WorldSpaceLightPos0", Vector4f(position.x, position.y, position.z, 1.0f));
    SetAndClearTarget(device, &map, 0);
    RunLightEvent(light, kLightEventBeforeShadowMap, passState);
    Matrix4x4f view;
    // The light shines along its local +z while view space looks down -z, hence the mirrored z
    // axis in front of the world-to-local matrix.
    view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    view *= component.GetWorldToLocalMatrix();
    // The near plane follows the range, 0.4 for a range of 10, which keeps far / near at 25 and so
    // the depth precision alike for all spot lights.
    const float nearPlane = component.GetRange() * 0.04f;
    const float farPlane = component.GetRange();
    Matrix4x4f projection;
    projection.SetPerspectiveCotan(component.GetCotanHalfSpotAngle(), nearPlane, farPlane);
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
    float bias = component.GetShadows().m_Bias;
    if (GetGraphicsCaps().doubleSpotShadowBias)
        bias *= 2.0f;
    SetBuiltinVector("zolva_LightShadowBias", Vector4f(bias, 0.0f, 0.0f, 0.0f));
    passState.sheet.SetVector(ShadowProjectionParamsName(), Vector4f(0.0f, nearPlane, farPlane, 0.0f));
    SetViewport(device, 0, 0, map.GetDataWidth(), map.GetDataHeight());
    // Only the first matrix is written; a spot light has a single view, and its casters are drawn
    // as cascade 0.
    outMatrices[0] = WorldToShadow(projection, view);
    RenderShadowCasters(0, casters, passState);
}

// Each cube face's view rotation, one row per vector: faces +x, -x, +y, -y, +z, -z with the
// orientation cube-map lookups expect.
const float kCubeFaceAxes[6][9] = {
    {0, 0, -1, 0, -1, 0, -1, 0, 0}, {0, 0, 1, 0, -1, 0, 1, 0, 0}, {1, 0, 0, 0, 0, 1, 0, -1, 0}, {1, 0, 0, 0, 0, -1, 0, 1, 0}, {1, 0, 0, 0, -1, 0, 0, 0, -1}, {-1, 0, 0, 0, -1, 0, 0, 0, 1}};

void RenderPoint(const ActiveLight& light, ShadowCasters& casters, RenderTexture& map,
                 ShaderGlobalState& passState)
{
    GfxDevice& device = GetGfxDevice();
    const Light& component = *light.light;
    const Vector3f position = component.GetWorldPosition();
    const float range = component.GetRange();
    // Passes one over the range, so the range must not be zero.
    SetBuiltinVector("_LightPositionRange", Vector4f(position.x, position.y, position.z, 1.0f / range));
    SetBuiltinVector("_WorldSpaceLightPos0", Vector4f(position.x, position.y, position.z, 1.0f));
    // Small lights pull the near plane in with them: a range of 0.5 gives 0.005, while ranges of 1
    // and more stay at 0.01. The far plane lies one percent past the range, so geometry right at
    // the range is not cut off.
    const float nearPlane = std::min(0.01f, 0.01f * range);
    const float farPlane = 1.01f * range;
    Matrix4x4f projection;
    projection.SetPerspective(90.0f, 1.0f, nearPlane, farPlane);
    for (int face = 0; face < 6; ++face)
    {
        SetAndClearTarget(device, &map, face);
        // The light's command buffers run once per map, after its first face is cleared, and not
        // once per face.
        if (face == 0)
            RunLightEvent(light, kLightEventBeforeShadowMap, passState);
        const float* axes = kCubeFaceAxes[face];
        Matrix4x4f view;
        view.SetIdentity();
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                view.Get(row, column) = axes[row * 3 + column];
        Matrix4x4f translation;
        translation.SetTranslate(-position);
        // Moves the light to the origin before rotating. The light's own rotation plays no part,
        // so the faces stay aligned to the world axes.
        view *= translation;
        device.SetViewMatrix(view);
        device.SetProjectionMatrix(projection);
        passState.sheet.SetVector(ShadowProjectionParamsName(), Vector4f(0.0f, nearPlane, farPlane, 0.0f));
        SetViewport(device, 0, 0, map.GetDataWidth(), map.GetDataHeight());
        Matrix4x4f viewProjection = projection;
        viewProjection *= view;
        Plane planes[6];
        ExtractProjectionPlanes(viewProjection, planes);
        // The masks are rewritten for each face: bit 0 says that the caster touches this face's
        // frustum. Plane mask 15 tests the first four planes, left, right, bottom and top, and
        // leaves out near and far. A caster across a face edge is drawn into both faces.
        for (size_t i = 0; i < casters.casters.size(); ++i)
            casters.cascadeMasks[i] = IntersectAABBPlaneBoundsMask(casters.bounds[i], planes, 15) ? 1 : 0;
        RenderShadowCasters(0, casters, passState);
    }
}

struct SortedDraw
{
    // Holds the sort order in one integer; caster and draw are indices back into the ShadowCasters
    // arrays.
    uint64_t key;
    int32_t caster;
    int32_t draw;
};
} // namespace

// casters, bounds and cascadeMasks run in parallel, one entry per caster, and must grow together.
// draws is separate, and each caster points to its own range in it.
ShadowCasters::ShadowCasters() : casters(kMemShadow),
                                 bounds(kMemShadow),
                                 cascadeMasks(kMemShadow),
                                 draws(kMemShadow)
{
    casters.reserve(64);
    bounds.reserve(64);
    cascadeMasks.reserve(64);
    draws.reserve(64);
}

int CalculateShadowMapSize(int lightType, int resolution, float screenWidth, float screenHeight,
                           const Rectf& lightScreenRect)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool bigMemory = caps.videoMemoryMB >= 480.0f;
    // Resolution 3 keeps the full size and each step down halves it, so 0 gives an eighth. Values
    // outside 0 to 3 are clamped.
    const int shift = 3 - std::clamp(resolution, 0, 3);
    switch (lightType)
    {
        case Light::kDirectional:
        {
            const int maximum = std::min(bigMemory ? 4096 : 2048, caps.maxTextureSize);
            // A 1920 by 1080 screen gives 7296, rounded up to 8192. Resolution 3 is then limited
            // to the maximum, resolution 2 gives 4096 and resolution 1 gives 2048.
            const int value = NextPowerOfTwo(int(std::max(screenWidth, screenHeight) * 3.8f)) >> shift;
            return value < 32 ? 32 : std::min(value, maximum);
        }
        case Light::kSpot:
        {
            const int maximum = std::min(bigMemory ? 2048 : 1024, caps.maxTextureSize);
            // The rectangle is a fraction of the screen, so lights that cover little of it get
            // small maps. A quarter of 1920 pixels gives 960 here and a 1024 map at full
            // resolution; an empty rectangle ends at the minimum of 16.
            const float side =
                2.0f * std::max(lightScreenRect.width * screenWidth, lightScreenRect.height * screenHeight);
            const int value = NextPowerOfTwo(int(side)) >> shift;
            return value < 16 ? 16 : std::min(value, maximum);
        }
        case Light::kPoint:
        {
            const int maximum = std::min(bigMemory ? 1024 : 512, caps.maxCubeMapSize);
            // Not doubled as for spot lights: this is the size of one face, and the cube has six.
            const float side = std::max(lightScreenRect.width * screenWidth, lightScreenRect.height * screenHeight);
            const int value = NextPowerOfTwo(int(side)) >> shift;
            return value < 16 ? 16 : std::min(value, maximum);
        }
        default:
            return 128;
    }
}

// Point lights get a colour format, tried in order of preference, and -1 when none is supported,
// which makes RenderShadowMap give up on the shadow. Other lights get a native shadow map or plain
// depth.
int ChooseShadowMapFormat(int lightType)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (lightType == Light::kPoint)
    {
        if (caps.prefersRGBA8PointLightShadows)
            return caps.supportsRenderTextureFormat[kRGBA8Format] ? kRGBA8Format : -1;
        for (int format : {int(kRFloatFormat), int(kRGFloatFormat), int(kRHalfFormat)})
        {
            if (caps.supportsRenderTextureFormat[format])
                return format;
        }
        return -1;
    }
    return caps.hasNativeShadowMap ? kShadowMapFormat : kDepthFormat;
}

bool FitShadowMapToMemoryBudget(int& width, int& height, int format, bool cube)
{
    const GfxDevice& device = GetGfxDevice();
    // In kilobytes: 30 percent of the video memory that render textures do not use yet. With 1000
    // MB and 24000 KB in use, that is 300000 KB.
    const int budget = int((int(GetGraphicsCaps().videoMemoryMB * 1024.0f) -
                            int(device.GetRenderTextureBytes() / 1024)) *
                           0.3f);
    for (;;)
    {
        const int sizeKB = RenderTexture::EstimateMemorySize(width, height, 1, format, kDepthBuffer16,
                                                             cube ? kTexDimCube : kTexDim2D, false) /
                           1024;
        if (sizeKB < budget)
            break;
        // Tested before halving, so a size below ten is halved once more and the loop then ends
        // even when the budget is zero or negative. From 16 the size goes to 8 and then to 4,
        // which the final check turns down. Width and height have been changed by then, so a
        // caller must not use them after false.
        const bool last = width < 10 || height < 10;
        width /= 2;
        height /= 2;
        if (last)
            break;
    }
    return width >= 5 && height >= 5;
}

int ChooseShadowMapFilterMode(int format, int shadowType)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Bilinear filtering is only useful on a native shadow map, where the hardware blends
    // comparison results. Blending plain stored depths would give values that belong to no
    // surface.
    if (format != kShadowMapFormat)
        return kFilterPoint;
    // Tested first, so forced filtering wins over a device that asks for none.
    if (caps.forceShadowmapFiltering)
        return kFilterBilinear;
    if ((caps.hasShadowCollectorPass || shadowType == 2) && !caps.noShadowmapFiltering)
        return kFilterBilinear;
    return kFilterPoint;
}

void CalculateShadowSplitDistances(int cascadeCount, float outDistances[5], float outRatios[5], float nearPlane,
                                   float shadowDistance)
{
    // The inner ratios come from the quality settings, so a count of 2 or 4 needs them;
    // RenderDirectional asks for more than one cascade only when they exist. Entries past
    // cascadeCount are left alone.
    outRatios[0] = 0.0f;
    outRatios[cascadeCount] = 1.0f;
    const QualitySetting* quality = CurrentQuality();
    if (quality != nullptr && cascadeCount == 4)
    {
        outRatios[1] = quality->shadowCascade4Split.x;
        outRatios[2] = quality->shadowCascade4Split.y;
        outRatios[3] = quality->shadowCascade4Split.z;
    }
    else if (quality != nullptr && cascadeCount == 2)
        outRatios[1] = quality->shadowCascade2Split;
    // Near 1, shadow distance 101 and a ratio of 0.25 put the split at 26.
    for (int i = 0; i <= cascadeCount; ++i)
        outDistances[i] = nearPlane + (shadowDistance - nearPlane) * outRatios[i];
    // Written again so that both ends are exact and free of rounding.
    outDistances[0] = nearPlane;
    outDistances[cascadeCount] = shadowDistance;
}

void GatherShadowCasters(const ShadowCullData& data, const ActiveLight& light, ShadowCasterCull& cull,
                         const MinMaxAABB& receiverBounds, ShadowCasters& out, MinMaxAABB& casterBounds)
{
    // The cull jobs write the visible lists, so nothing may read them before this wait.
    if (!cull.fence.IsEmpty())
        SyncFence(cull.fence);
    GetGlobalCallbacks().afterSceneCull.Invoke(cull.results, cull.params.rendererLists);

    const bool directional = light.type == Light::kDirectional;
    const Matrix4x4f lightRotation = light.light->GetLocalToWorldMatrix();
    for (int k = 0; k < kRendererListCount; ++k)
    {
        const RendererCullList& list = cull.params.rendererLists[k];
        const IndexList& visible = cull.results.visibleLists[k];
        for (int32_t v = 0; v < visible.size; ++v)
        {
            const int32_t index = visible.indices[v];
            const SceneNode& node = list.nodes[index];
            BaseRenderer* renderer = node.renderer;
            if (renderer == nullptr)
                continue;
            const AABB& bounds = list.bounds[index];
            // A directional caster beside the receivers is still gathered, but it does not widen
            // casterBounds, which would stretch the depth range of the maps. Spot and point lights
            // count every caster.
            const bool contributes = !directional || ReachesReceivers(bounds, receiverBounds, lightRotation);
            const int firstDraw = int(out.draws.size());
            for (int slot = 0; slot < renderer->GetMaterialCount(); ++slot)
            {
                Material* material = renderer->GetMaterial(slot);
                Shader* materialShader = material != nullptr ? material->GetShader() : nullptr;
                if (materialShader == nullptr)
                    continue;
                const int tagValue = data.replacementTag >= 0 ? material->FindTagOverride(data.replacementTag) : -1;
                const int subShader = GetReplacementSubShaderIndex(*materialShader, data.replacementShader,
                                                                   data.replacementTag, tagValue);
                // Without a matching subshader in the replacement shader, or without a shadow
                // caster pass, this material casts nothing; the renderer's other materials are
                // still tried.
                if (subShader < 0)
                    continue;
                Shader* shader = data.replacementShader != nullptr ? data.replacementShader : materialShader;
                int passIndex = 0;
                if (shader->GetShadowCasterPassToUse(subShader, passIndex) == nullptr)
                    continue;
                ShadowCasterDraw draw;
                draw.subsetIndex = renderer->GetSubsetIndex(slot);
                draw.subShaderIndex = subShader;
                draw.shader = shader;
                draw.material = material;
                out.draws.push_back(draw);
            }
            // A renderer with no usable draw is not listed, so an empty caster list tells
            // RenderShadowMap that no map is needed.
            if (int(out.draws.size()) == firstDraw)
                continue;
            // The draws form a half-open range: a renderer adding two draws after five others gets
            // 5 to 7.
            out.casters.push_back(
                ShadowCasters::Caster{renderer, firstDraw, int32_t(out.draws.size()), NodeLODFade(node, cull.params)});
            out.bounds.push_back(bounds);
            // Bit 0 is set from the start, which is all a spot light needs; the directional and
            // point paths overwrite the mask.
            out.cascadeMasks.push_back(1);
            if (contributes)
                Encapsulate(casterBounds, bounds);
        }
    }
}

void RenderShadowCasters(int cascade, const ShadowCasters& casters, ShaderGlobalState& passState)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    // Uses whatever matrices the device holds, so the caller must set the cascade's or face's view
    // and projection before the call.
    Matrix4x4f viewProjection = device.GetProjectionMatrix();
    viewProjection *= device.GetViewMatrix();

    dynamic_array<SortedDraw> sorted(kMemTempAlloc);
    for (size_t i = 0; i < casters.casters.size(); ++i)
    {
        if ((casters.cascadeMasks[i] & (1 << cascade)) == 0)
            continue;
        const ShadowCasters::Caster& caster = casters.casters[i];
        const Vector3f& center = casters.bounds[i].m_Center;
        const float w = viewProjection.Get(3, 0) * center.x + viewProjection.Get(3, 1) * center.y +
                        viewProjection.Get(3, 2) * center.z + viewProjection.Get(3, 3);
        // Clip depth runs -1..1 here: moved to 0..1 so the near half of the map sorts too.
        float depth = std::fabs(w) > 1e-7f ? viewProjection.MultiplyPoint3(center).z / w : -1.0f;
        depth = std::max(0.5f * depth + 0.5f, 0.0f);
        // Depth is packed into 14 bits: 0.5 becomes 8191, and casters beyond the far plane share
        // 16383. A w near zero was given depth 0 above, so it sorts first.
        const uint64_t depthBits = depth > 1.0f ? 16383u : uint64_t(depth * 16383.0f);
        const uint64_t twoSided = caster.renderer->GetCastShadows() == kTwoSidedShadows ? 1u : 0u;
        const uint64_t batchKey = caster.renderer->GetStaticBatchMeshID() & 0xFFFFu;
        for (int d = caster.firstDraw; d < caster.endDraw; ++d)
        {
            const uint64_t materialHash = casters.draws[size_t(d)].material->GetShadowCasterHash() & 0x7FFFFFFFu;
            // From the top: one bit for two-sided casters, 31 bits of material hash, 16 bits of
            // static batch mesh and the depth in the low bits. Sorting therefore groups draws that
            // share state and only orders by depth, nearest first, within such a group.
            const uint64_t key = (twoSided << 63) | (materialHash << 32) | (batchKey << 16) | depthBits;
            sorted.push_back(SortedDraw{key, int32_t(i), d});
        }
    }
    device.GetFrameStats().shadowCasters += int32_t(sorted.size());
    device.SetGlobalDepthBias(1.0f, 1.0f);
    SetLODFadeParams(device, passState, 0.0f);
    // The stable sort keeps draws with equal keys in the order they were gathered, so the result
    // does not vary from frame to frame for the same input.
    std::stable_sort(sorted.begin(), sorted.end(), [](const SortedDraw& a, const SortedDraw& b) { return a.key < b.key; });

    int normalBiasIndex = -1;
    FindBuiltinVectorParam("zolva_LightShadowBias", normalBiasIndex);
    BatchRenderer batch;
    const SortedDraw* previous = nullptr;
    const ChannelAssigns* applied = nullptr;
    for (const SortedDraw& entry : sorted)
    {
        const ShadowCasters::Caster& caster = casters.casters[size_t(entry.caster)];
        const ShadowCasterDraw& draw = casters.draws[size_t(entry.draw)];
        BaseRenderer& renderer = *caster.renderer;
        bool sameBatch = false;
        if (previous != nullptr)
        {
            const ShadowCasters::Caster& last = casters.casters[size_t(previous->caster)];
            const ShadowCasterDraw& lastDraw = casters.draws[size_t(previous->draw)];
            const bool sameSign = (caster.lodFade < 0.0f) == (last.lodFade < 0.0f);
            // Fades from 0 up are compared in sixteenths, so 0.50 and 0.55 both give 8 and can
            // share a batch, while 0.57 gives 9. Negative fades must agree almost exactly.
            const bool sameFade = caster.lodFade < 0.0f ? std::fabs(caster.lodFade - last.lodFade) <= 1e-6f
                                                        : int(caster.lodFade * 16.0f) == int(last.lodFade * 16.0f);
            // The upper half of the key is a quick test only: different materials can share a
            // hash, so the pointers are compared as well.
            sameBatch = (entry.key >> 32) == (previous->key >> 32) && draw.material == lastDraw.material &&
                        draw.shader == lastDraw.shader && draw.subShaderIndex == lastDraw.subShaderIndex &&
                        renderer.HasSamePropertiesAs(*last.renderer) && sameSign && sameFade &&
                        !draw.shader->IsBatchingDisabled(caster.lodFade);
        }
        if (!sameBatch)
        {
            // Queued draws belong to the old state and must go out before any of it changes.
            batch.Flush();
            SetLODFadeParams(device, passState, caster.lodFade);
            device.SetForceCullMode(renderer.GetCastShadows() == kTwoSidedShadows ? kCullOff : kCullUnknown);
            // Particles, trails, lines and particle systems face the camera: no normal offset.
            const int kind = renderer.GetRendererKind();
            const bool flat = kind >= kRendererParticle && kind <= kRendererParticleSystem && normalBiasIndex >= 0;
            Vector4f savedBias(0.0f, 0.0f, 0.0f, 0.0f);
            if (flat)
            {
                // Only the z component, the normal bias, is cleared, and only while the pass is
                // applied; the saved value is put back so that later batches still get their
                // offset.
                savedBias = device.GetBuiltinParamValues().GetVector(normalBiasIndex);
                device.GetBuiltinParamValues().SetVector(normalBiasIndex,
                                                         Vector4f(savedBias.x, savedBias.y, 0.0f, savedBias.w));
            }
            applied = draw.material->SetShadowCasterPass(draw.shader, passState, draw.subShaderIndex);
            if (flat)
                device.GetBuiltinParamValues().SetVector(normalBiasIndex, savedBias);
        }
        previous = &entry;
        // When the pass could not be set, the draws of this batch are skipped until the next batch
        // applies one.
        if (applied != nullptr)
            batch.Add(renderer, renderer.GetWorldMatrix(), uint32_t(renderer.GetTransformType()), draw.subsetIndex,
                      *applied);
    }
    // The last batch still needs the shadow matrices and cull mode, so it is flushed before they
    // are restored.
    batch.Flush();
    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(savedProjection);
    device.SetGlobalDepthBias(0.0f, 0.0f);
    device.SetForceCullMode(kCullUnknown);
}

RenderTexture* RenderShadowMap(ShadowCullData& data, const ActiveLight& light, ShadowCasterCull* cull,
                               const MinMaxAABB& receiverBounds, ShaderGlobalState& passState,
                               Matrix4x4f outMatrices[kMaxShadowCascades])
{
    TempRenderTextureManager* pool = GetTempRenderTextureManager();
    if (IsEmpty(receiverBounds) || light.light == nullptr || pool == nullptr)
        return nullptr;
    const int resolution = light.light->GetShadowResolution();
    int width = CalculateShadowMapSize(light.type, resolution, data.screenWidth, data.screenHeight, light.screenRect);
    int height = width;
    if (light.type == Light::kDirectional && GetGraphicsCaps().hasShadowCollectorPass && !data.orthographic)
    {
        const QualitySetting* quality = CurrentQuality();
        // Two cascades lie side by side, so half the height keeps their cells square.
        if (quality != nullptr && quality->shadowCascades == 2)
            height = width / 2;
    }
    const int format = ChooseShadowMapFormat(light.type);
    const bool cube = light.type == Light::kPoint;
    if (format < 0 || !FitShadowMapToMemoryBudget(width, height, format, cube))
        return nullptr;

    ShadowCasters casters;
    MinMaxAABB casterBounds = EmptyBox();
    // Gathering comes before the texture is taken, so a light without casters costs no map.
    if (cull != nullptr)
        GatherShadowCasters(data, light, *cull, receiverBounds, casters, casterBounds);
    if (casters.casters.empty())
        return nullptr;

    RenderTexture* map = pool->GetTempBuffer(width, height, kDepthBuffer16, format,
                                             cube ? uint32_t(TempRenderTextureManager::kTempCubemap) : 0u,
                                             TempRenderTextureManager::kReadWriteLinear, 1);
    if (map == nullptr)
        return nullptr;
    if (!map->Create())
    {
        // The texture goes back to the pool on failure, since the caller only gets null and could
        // not release it.
        pool->ReleaseTempBuffer(map);
        return nullptr;
    }
    map->SetName("Shadowmap");
    map->SetFilterMode(ChooseShadowMapFilterMode(format, light.light->GetShadowType()));

    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    // Casters may exist while none of them reaches the receivers. The receiver box then stands in,
    // because infinite bounds would spoil the cascade fit.
    if (IsEmpty(casterBounds))
        casterBounds = receiverBounds;
    const bool savedBackface = device.GetUserBackfaceMode();
    if (cube)
        device.SetUserBackfaceMode(true);

    switch (light.type)
    {
        case Light::kDirectional:
            RenderDirectional(data, light, casters, casterBounds, receiverBounds, *map, passState, outMatrices);
            break;
        case Light::kSpot:
            RenderSpot(light, casters, *map, passState, outMatrices);
            break;
        default:
            RenderPoint(light, casters, *map, passState);
            break;
    }

    if (cube)
        device.SetUserBackfaceMode(savedBackface);
    device.SetWireframe(wireframe);
    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(savedProjection);
    // Runs after the caller's matrices and wireframe mode are back, so the light's command buffers
    // see the caller's state and not that of the last cascade or face.
    RunLightEvent(light, kLightEventAfterShadowMap, passState);
    return map;
}
