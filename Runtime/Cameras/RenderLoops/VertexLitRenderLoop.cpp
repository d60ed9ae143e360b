/*
 * Builds, sorts and draws a list of vertex-lit passes for one set of render objects. Collection
 * walks the records, stores the lights of each object with a usable subshader as a block in one
 * byte array, and queues an entry per accepted pass. Entries refer to objects by index, so the
 * record list must keep its size and order until drawing ends; sorting reorders only the entries.
 * Drawing compares each entry's state with the previous one and sets up lights, lightmaps and the
 * pass only on a change, while geometry gathers in a batch.
 */
#include "Runtime/Cameras/RenderLoops/VertexLitRenderLoop.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/Culling/LightingHooks.h"
#include "Runtime/Cameras/RenderLoops/BatchRenderer.h"
#include "Runtime/Cameras/RenderLoops/MaterialPassState.h"
#include "Runtime/Cameras/RenderLoops/PerObjectShaderParams.h"
#include "Runtime/Cameras/RenderLoops/RenderLoop.h"
#include "Runtime/Cameras/RenderLoops/RenderableCursor.h"
#include "Runtime/Cameras/RendererLighting.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Meshes/BaseRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"

using namespace Quorvel;

namespace
{
// Fixed-function pipelines light at most 8 vertex lights.
enum
{
    // Sizes the local array in AppendLights, which also caps its count with it, so the two stay in
    // step.
    kMaxVertexLights = 8
};

// What two neighbouring entries must share for the second to draw without applying its pass again.
// The lights pointer borrows a block in m_LightData, which stays put because nothing is appended
// after collection.
struct VertexLitPassState
{
    MaterialPassState material;
    int passIndex = -1;
    const VertexLightsBlock* lights = nullptr;
};

// Compares pointers position by position, so the same two lights in swapped order count as
// different. A missing block equals nothing, not even another missing one.
bool LightBlocksEqual(const VertexLightsBlock* a, const VertexLightsBlock* b)
{
    if (a == nullptr || b == nullptr || a->count != b->count)
        return false;
    return std::equal(a->GetLights(), a->GetLights() + a->count, b->GetLights());
}

bool VertexLitPassStatesEqual(const VertexLitPassState& a, const VertexLitPassState& b)
{
    return !MaterialPassStatesDiffer(a.material, b.material) && a.passIndex == b.passIndex &&
           LightBlocksEqual(a.lights, b.lights);
}

// Whether the record's static lightmap exists in the scene's list with a texture; an index beyond
// the list draws the object as unlit by lightmaps.
bool IsLightmapped(const LightmapTables& tables, const RenderObjectData& record)
{
    // The low half is the static index, the high half the dynamic one: 0xFFFF0002 gives 2 here,
    // which needs at least three lightmaps in the list.
    const size_t index = record.lightmapIndices & 0xFFFF;
    return index < tables.lightmapCount && tables.lightmaps[index].lightmap != nullptr;
}

class VertexLitRenderLoop
{
public:
    VertexLitRenderLoop(RenderLoop& loop, dynamic_array<RenderObjectData>& objects)
        : m_Loop(loop),
          m_Objects(objects),
          m_LightOffsets(kMemDynamicArray),
          m_LightData(kMemDynamicArray),
          m_Passes(kMemDynamicArray)
    {
        m_LightOffsets.reserve(objects.size());
        // Room for two lights per object on average; longer lists only make the array grow.
        m_LightData.reserve(objects.size() * (sizeof(VertexLightsBlock) + 2 * sizeof(void*)));
        m_Passes.reserve(objects.size());
    }

    void CollectPasses(const ActiveLights& lights);
    void SortPasses(bool opaque);
    void PerformRendering(bool clearFirst, bool opaque);

private:
    // Blocks are kept by offset because the array may move as it grows, so the returned pointer
    // holds only until the next append. The UINT64_MAX of a skipped object lies past the data and
    // gives null.
    const VertexLightsBlock* GetLightsBlock(int object) const
    {
        const uint64_t offset = m_LightOffsets[size_t(object)];
        return offset < m_LightData.size() ? reinterpret_cast<const VertexLightsBlock*>(m_LightData.data() + offset)
                                           : nullptr;
    }

    uint32_t AppendLights(const RenderObjectData& record, const ActiveLights& lights);

    RenderLoop& m_Loop;
    dynamic_array<RenderObjectData>& m_Objects;
    dynamic_array<uint64_t> m_LightOffsets;
    dynamic_array<uint8_t> m_LightData;
    dynamic_array<RenderPassData> m_Passes;
};

uint32_t VertexLitRenderLoop::AppendLights(const RenderObjectData& record, const ActiveLights& lights)
{
    // The cull's lists hold the node's lights most important first; a cull without lights made none.
    const CameraCullData& cull = *m_Loop.cullResults;
    // The record's node must point into this cull's visibleNodes, because its distance from the
    // start selects the light list.
    const size_t node = size_t(record.visibleNode - cull.visibleNodes.data());
    int first = 0;
    int available = 0;
    // A node's lights run from its own offset to the next node's: with offsets 0, 3, 3, 7, node 1
    // has none and node 2 has four, starting at 3.
    if (node + 1 < cull.objectLightOffsets.size())
    {
        first = cull.objectLightOffsets[node];
        available = cull.objectLightOffsets[node + 1] - first;
    }
    // The smallest limit wins: with a device limit of 8, 12 available lights give 8 and 4 give 4.
    // Cutting the tail drops the least important lights.
    const int count = std::max(0, std::min({GetGraphicsCaps().maxLights, int(kMaxVertexLights), available}));
    const ActiveLight* chosen[kMaxVertexLights];
    for (int i = 0; i < count; ++i)
        chosen[i] = &lights.lights[size_t(cull.objectLights[size_t(first + i)].lightIndex)];
    // A block is written even for a count of 0, so PerformRendering can read the count of any
    // queued object without a null test.
    return AppendVertexLightsBlock(m_LightData, chosen, count);
}

void VertexLitRenderLoop::CollectPasses(const ActiveLights& lights)
{
    // AppendLights reads the lists this fence guards, so the wait has to come before the first
    // object.
    if (!m_Loop.cullResults->lightJobFence.IsEmpty())
        SyncFence(m_Loop.cullResults->lightJobFence);
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool rgbm = caps.maxTextureImageUnits > 2 && caps.hasRGBMLightmaps;
    const int options = IsSoftVegetationEnabled() ? kRenderOptionSoftVegetation : 0;
    const LightmapTables& lightmaps = GetLightmapTables();
    for (size_t k = 0; k < m_Objects.size(); ++k)
    {
        RenderObjectData& record = m_Objects[k];
        // Skipped objects keep an offset past every block: they have none.
        m_LightOffsets.push_back(UINT64_MAX);
        const bool lightmapped = IsLightmapped(lightmaps, record);
        const RuntimeShader* shader = record.shader->GetRuntimeShader();
        if (shader == nullptr)
            continue;
        int subShaderIndex = record.subShaderIndex & kSubShaderIndexMask;
        if (subShaderIndex == kSubShaderUnresolved)
        {
            subShaderIndex = shader->pathSubShader[lightmapped ? kPathVertexLightmapped : kPathVertex];
            if (subShaderIndex < 0)
                continue;
            // The odd-negative-scale bit shares this field with the index and must survive the
            // write. PerformRendering takes its material state from the record, so the resolved
            // index has to be stored here.
            record.subShaderIndex = uint16_t((record.subShaderIndex & kSubShaderOddNegativeScaleBit) | subShaderIndex);
        }
        // Also catches an index that was already set when the record arrived.
        if (size_t(subShaderIndex) >= shader->subShaders.size())
            continue;
        m_LightOffsets[k] = AppendLights(record, lights);

        const SubShader& subShader = *shader->subShaders[size_t(subShaderIndex)];
        // Each entry has to say whether its object has several passes, so they are counted before
        // the first is queued. Two is enough to know, hence the early stop.
        int accepted = 0;
        for (int p = 0; p < subShader.passCount && accepted < 2; ++p)
        {
            const Pass& pass = *subShader.passes[size_t(p)];
            accepted += IsVertexLitPassAccepted(options, pass.requiredOptions, pass.state.lightMode, lightmapped, rgbm);
        }
        bool firstPass = true;
        for (int p = 0; p < subShader.passCount; ++p)
        {
            const Pass& pass = *subShader.passes[size_t(p)];
            if (!IsVertexLitPassAccepted(options, pass.requiredOptions, pass.state.lightMode, lightmapped, rgbm))
                continue;
            // The stored index is the position in the subshader, not among the accepted passes: if
            // passes 0 and 2 are accepted, the entries carry 0, marked first, and 2, both marked
            // as multi-pass.
            m_Passes.push_back(MakeVertexLitPassData(int(k), p, firstPass, accepted >= 2));
            firstPass = false;
        }
    }
}

void VertexLitRenderLoop::SortPasses(bool opaque)
{
    const bool buckets = UseDistanceBuckets(m_Loop.camera->GetOpaqueSortMode(), GetGraphicsCaps().hasHiddenSurfaceRemoval);
    const RenderObjectSortContext context{m_Objects.data(), buckets};
    auto less = opaque ? &CompareVertexLitOpaque : &CompareVertexLitTransparent;
    // std::sort does not keep the order of entries that compare equal, so an order that matters
    // between two entries must come from the comparison itself.
    std::sort(m_Passes.begin(), m_Passes.end(),
              [&context, less](RenderPassData a, RenderPassData b) { return less(context, a, b); });
}

void VertexLitRenderLoop::PerformRendering(bool clearFirst, bool opaque)
{
    GfxDevice& device = GetGfxDevice();
    ShaderGlobalState& passState = GetShaderGlobalState();
    const LightmapTables& lightmaps = GetLightmapTables();
    BeginLoopRendering(m_Loop, clearFirst, opaque, passState);
    const HookTable<LightingHooks>& lighting = GetLightingHookTable();

    BatchRenderer batch;
    LightmapSTTracker lightmapST(batch);
    RenderableCursor renderables(m_Loop, passState);
    Matrix4x4f identity;
    identity.SetIdentity();

    // The initial state has no light block, and LightBlocksEqual never matches null, so the first
    // entry always applies its pass.
    VertexLitPassState previous;
    previous.material.lodFade = -1.0f;
    const ChannelAssigns* applied = nullptr;
    for (const RenderPassData entry : m_Passes)
    {
        const int objectIndex = GetRenderPassObjectIndex(entry);
        const RenderObjectData& record = m_Objects[size_t(objectIndex)];
        const VisibleNode& node = *record.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        renderables.ReachQueue(record.queueIndex, batch);

        VertexLitPassState state;
        state.material = MaterialPassState::FromRenderObject(record);
        state.passIndex = GetRenderPassIndex(entry);
        state.lights = GetLightsBlock(objectIndex);
        const bool staticallyBatched = record.staticBatchIndex != 0;
        const bool noBatch = !staticallyBatched && IsMultiVertexLitPass(entry);
        bool mustApply = false;
        if (VertexLitPassStatesEqual(state, previous))
        {
            if (noBatch || record.shader->IsBatchingDisabled(node.lodFade))
                batch.Flush();
        }
        else
        {
            // The gathered draws belong to the previous state and must go out before the LOD fade,
            // lights, textures or pass change.
            batch.Flush();
            previous = state;
            SetLODFadeParams(device, passState, node.lodFade);
            mustApply = true;
        }

        // The object's own transform goes to batch.Add below, not to the device here.
        device.SetWorldMatrix(identity);
        lightmapST.SetForRenderer(renderer, staticallyBatched);
        SetVertexLitLightmapST(renderer, device, staticallyBatched);
        if (mustApply)
        {
            // Keywords are set before SetPassWithShader, which receives them through passState.
            SetupLightmapKeywordsAndTextures(lightmaps, passState, uint16_t(record.lightmapIndices),
                                             uint16_t(record.lightmapIndices >> 16));
            // Without the lighting code there are no lights to set up: the pass draws unlit.
            if (lighting.IsSet(&LightingHooks::setupVertexLights))
                lighting.Get().setupVertexLights(state.lights->count, state.lights->GetLights());
            else
                device.DisableLights(0);
            applied = record.material->SetPassWithShader(state.passIndex, record.shader, passState,
                                                         state.material.subShaderIndex);
        }
        // A null result stays in force, so later entries with the same state are skipped too,
        // until the next change applies another pass.
        if (applied != nullptr)
            batch.Add(renderer, node.worldMatrix, uint32_t(node.transformType), record.subsetIndex, *applied);
    }
    batch.Flush();
    // Covers renderables queued behind the last object, or the whole range when no pass was
    // collected; endQueue itself is excluded.
    renderables.RunThrough(m_Loop.endQueue - 1);
    EndLoopRendering(m_Loop, opaque, passState);
}
} // namespace

uint32_t AppendVertexLightsBlock(dynamic_array<uint8_t>& blocks, const ActiveLight* const* lights, int count)
{
    constexpr size_t kAlign = alignof(VertexLightsBlock);
    // Rounds up to the alignment: with 8-byte pointers, 20 used bytes give offset 24, and a block
    // of three lights then takes 8 + 24 = 32 bytes.
    const size_t offset = (blocks.size() + kAlign - 1) & ~(kAlign - 1);
    blocks.resize(offset + sizeof(VertexLightsBlock) + size_t(count) * sizeof(const ActiveLight*));
    VertexLightsBlock* block = new (blocks.data() + offset) VertexLightsBlock{count};
    // The pointers start right behind the header, where GetLights looks for them. For a count of
    // 0, lights is not read.
    if (count > 0)
        std::memcpy(block + 1, lights, size_t(count) * sizeof(const ActiveLight*));
    return uint32_t(offset);
}

bool IsVertexLitPassAccepted(int options, int requiredOptions, int passType, bool lightmapped, bool rgbm)
{
    // A pass that requires nothing always gets through; one requiring bits 3 with only bit 1
    // enabled fails, since 3 & 1 is 1.
    if ((options & requiredOptions) != requiredOptions)
        return false;
    switch (passType)
    {
        case kLightModeAlways:
            return true;
        case kLightModeVertex:
            return !lightmapped;
        case kLightModeVertexLM:
            return lightmapped && !rgbm;
        case kLightModeVertexLMRGBM:
            return lightmapped && rgbm;
        default:
            return false;
    }
}

void DoVertexLitRenderLoop(RenderLoop& loop, dynamic_array<RenderObjectData>& objects, bool opaque,
                           const ActiveLights& lights, bool clearFirst)
{
    // The order is fixed: sorting needs the collected entries, and drawing needs the finished
    // light blocks, which live only as long as this object.
    VertexLitRenderLoop vertexLit(loop, objects);
    vertexLit.CollectPasses(lights);
    vertexLit.SortPasses(opaque);
    vertexLit.PerformRendering(clearFirst, opaque);
}
