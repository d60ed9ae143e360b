/*
 * Walks the objects once in the caller's order and either draws each with its matching passes or
 * copies it to the leftovers. Draws go through one BatchRenderer, so each change of material
 * state, pass or stencil value flushes the queue before it touches the device. The shadow distance
 * test is made once per object and feeds the receiver bounds, the leftovers flag and the stencil
 * value, which keeps the three in agreement.
 */
#include "Runtime/Cameras/RenderLoops/DeferredBasePass.h"

#include <cmath>
#include <limits>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/Culling/LightingHooks.h"
#include "Runtime/Cameras/RenderLoops/BatchRenderer.h"
#include "Runtime/Cameras/RenderLoops/DeferredLightSetup.h"
#include "Runtime/Cameras/RenderLoops/DeferredLightRenderer.h"
#include "Runtime/Cameras/RenderLoops/MaterialPassState.h"
#include "Runtime/Cameras/RenderLoops/PerObjectShaderParams.h"
#include "Runtime/Cameras/RenderLoops/RenderLoop.h"
#include "Runtime/Cameras/RendererLighting.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Meshes/BaseRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Runtime/Pass.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"

using namespace Quorvel;

namespace
{
enum : uint16_t
{
    kNoLightmap = 0xFFFE
};

bool HasStaticLightmap(const RenderObjectData& object)
{
    // Only the low 16 bits hold the static index; the high half is passed on separately when
    // lightmaps are set up. 0xFFFF0002 has static lightmap 2, while 0x0002FFFF has none, as 0xFFFE
    // and 0xFFFF both mean no lightmap.
    return uint16_t(object.lightmapIndices) < kNoLightmap;
}
} // namespace

// The box starts inside out, with its minimum at plus infinity and its maximum at minus infinity,
// so the first point added becomes both corners.
DeferredShadowReceivers::DeferredShadowReceivers()
    : bounds(Vector3f(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::infinity()),
             Vector3f(-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()))
{
}

void DeferredShadowReceivers::Add(const AABB& box)
{
    // Adding two opposite corners is enough for an axis-aligned box: centre 5 and extent 2 on an
    // axis widen the bounds to cover 3 to 7.
    bounds.Encapsulate(box.m_Center - box.m_Extent);
    bounds.Encapsulate(box.m_Center + box.m_Extent);
}

bool DeferredShadowReceivers::IsEmpty() const
{
    // A box of zero size is not empty, since its corners are equal. Because the test is negated, a
    // NaN corner also counts as empty.
    return !(bounds.m_Min.x <= bounds.m_Max.x && bounds.m_Min.y <= bounds.m_Max.y && bounds.m_Min.z <= bounds.m_Max.z);
}

int GetDeferredSubShader(const RenderObjectData& object, int lightingPath)
{
    // The mask strips the other bits stored with the index, so the comparison and the returned
    // value see the index alone.
    const int own = object.subShaderIndex & kSubShaderIndexMask;
    if (own != kSubShaderUnresolved)
        return own;
    const RuntimeShader* runtime = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->pathSubShader[lightingPath] : -1;
}

bool IsBeyondShadowDistance(const RenderObjectData& object, const Matrix4x4f& worldToCamera, float shadowDistance)
{
    const Vector3f& extent = object.visibleNode->worldAABB.m_Extent;
    // Elements 2, 6 and 10 are the matrix row that yields view depth, so this is the box's
    // half-size along the view axis. Extent (4, 1, 2) with row (0.6, 0, 0.8) gives 2.4 + 1.6 = 4.
    const float reach = extent.x * std::fabs(worldToCamera[2]) + extent.y * std::fabs(worldToCamera[6]) +
                        extent.z * std::fabs(worldToCamera[10]);
    // The nearest point of the box decides. With a reach of 4 and a shadow distance of 50, an
    // object at 53 still counts as within (49), and one at 55 is beyond (51).
    return object.distanceAlongView - reach > shadowDistance;
}

uint32_t ComputeDeferredStencil(const RenderObjectData& object, bool beyondShadowDistance, const LayerStencilTable& table)
{
    const BaseRenderer& renderer = *object.visibleNode->renderer;
    uint32_t value = kStencilDeferredObject;
    const bool probes = GetLightmapTables().hasLightProbes;
    // The bit needs both tests to fail: a static lightmap or the use of light probes is enough to
    // leave it out.
    if (!HasStaticLightmap(object) && !RendererUsesLightProbes(renderer, probes, probes))
        value |= kStencilRealtimeMixedLit;
    if (beyondShadowDistance)
        value |= kStencilBeyondShadowDistance;
    // The mask keeps the layer within the 32 table entries. A negative entry adds no bit; an entry
    // of 3 adds the value 8.
    const int bit = table.stencilBits[uint32_t(renderer.GetLayer()) & 31u];
    if (bit >= 0)
        value |= 1u << bit;
    return value;
}

void DrawDeferredBasePass(RenderLoop& loop, dynamic_array<RenderObjectData>& objects, const int32_t* order, size_t count,
                          const DeferredBasePassSetup& setup, dynamic_array<RenderObjectData>& leftovers,
                          DeferredShadowReceivers& receivers, ShaderGlobalState& passState)
{
    GfxDevice& device = GetGfxDevice();
    const int path = setup.shading ? kPathDeferred : kPathLightPrepass;
    const int lightMode = setup.shading ? kLightModeDeferred : kLightModePrepassBase;
    float shadowDistance = 0.0f;
    float farPlane = 0.0f;
    loop.camera->GetShadowDistance(shadowDistance, farPlane);
    const DeviceStencilState* stencil = CreateDeferredBaseStencilState();
    const LightingHooks& lighting = GetLightingHooks();
    const float* ambient = lighting.getAmbientProbe();
    const LightmapTables& lightmaps = GetLightmapTables();

    leftovers.reserve(leftovers.size() + count / 16);
    BatchRenderer batch;
    SHTracker sphericalHarmonics(batch);
    LightmapSTTracker lightmapST(batch);
    ReflectionProbeTracker reflections(batch);
    MaterialPassState current;
    current.lodFade = -1.0f;
    // No pass has index -1, so the first matching pass is sure to be applied before anything is
    // drawn with it.
    int appliedPass = -1;
    uint32_t appliedStencil = 0;
    const ChannelAssigns* applied = nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        RenderObjectData& object = objects[size_t(order[i])];
        const VisibleNode& node = *object.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        const bool beyond = IsBeyondShadowDistance(object, loop.worldToCamera, shadowDistance);
        const bool receives = renderer.GetReceiveShadows() && !beyond;
        const int subShaderIndex = GetDeferredSubShader(object, path);
        const RuntimeShader* runtime = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
        // The index may come from the object itself, so it is checked against this shader's
        // subshader count before it is used below.
        if (subShaderIndex < 0 || runtime == nullptr || size_t(subShaderIndex) >= runtime->subShaders.size())
        {
            // A leftover is not drawn here but still widens the receiver bounds, so they cover it
            // too. The flag is only ever set in this walk, so it survives from earlier calls with
            // the same receivers.
            if (receives)
            {
                receivers.Add(node.worldAABB);
                receivers.leftoversReceive = true;
            }
            leftovers.push_back(object);
            continue;
        }

        MaterialPassState state = MaterialPassState::FromRenderObject(object);
        state.subShaderIndex = subShaderIndex;
        bool force = false;
        if (MaterialPassStatesDiffer(state, current))
        {
            // Queued draws still need the old LOD fade and pass, so they must go out before either
            // changes.
            batch.Flush();
            current = state;
            SetLODFadeParams(device, passState, node.lodFade);
            force = true;
        }
        else if (setup.shading && object.shader->IsBatchingDisabled(node.lodFade))
            batch.Flush();

        if (setup.shading)
        {
            lightmapST.SetForRenderer(renderer, object.staticBatchIndex != 0);
            if (ambient != nullptr)
                sphericalHarmonics.Set(ambient);
        }
        reflections.SetForRenderer(renderer, node.worldAABB);

        const SubShader& subShader = *runtime->subShaders[size_t(subShaderIndex)];
        for (int p = 0; p < subShader.passCount; ++p)
        {
            if (subShader.passes[size_t(p)]->state.lightMode != lightMode)
                continue;
            const uint32_t value = ComputeDeferredStencil(object, beyond, *setup.stencilTable);
            // If passes 0 and 2 both match, each object ends on 2 and the next starts on 0, so
            // every draw applies its pass again and nothing batches across objects. With one
            // matching pass, two neighbours of equal state still split when only one lies beyond
            // the shadow distance.
            if (p != appliedPass || value != appliedStencil)
            {
                batch.Flush();
                force = true;
            }
            if (force)
            {
                // The lightmap keywords go into passState, which SetPassWithShader receives next,
                // so they have to be in place first.
                if (setup.shading)
                    SetupLightmapKeywordsAndTextures(lightmaps, passState, uint16_t(object.lightmapIndices),
                                                     uint16_t(object.lightmapIndices >> 16));
                applied = object.material->SetPassWithShader(p, object.shader, passState, subShaderIndex);
                // This comes after the pass is applied, so it is the last stencil state written
                // before the draws. The device's own reference bits are merged in here only;
                // appliedStencil keeps the plain value that later objects are compared with.
                device.SetStencilState(stencil, int(value | uint32_t(device.GetStencilRefBits())));
                appliedPass = p;
                appliedStencil = value;
                force = false;
            }
            // An object with several matching passes is added repeatedly, which does not alter the
            // bounds further. One without a matching pass is never added.
            if (receives)
                receivers.Add(node.worldAABB);
            // A pass that could not be applied leaves this null, and draws are skipped until
            // another pass is applied.
            if (applied != nullptr)
                batch.Add(renderer, node.worldMatrix, uint32_t(node.transformType), object.subsetIndex, *applied);
        }
    }
    // The batch renderer does not flush when it is destroyed, so without this call the last queued
    // draws would be lost.
    batch.Flush();
}
