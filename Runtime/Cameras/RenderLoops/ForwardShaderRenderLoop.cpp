/*
 * Draws a camera's objects with their forward or vertex-lit passes in three steps: collecting,
 * sorting and rendering. Collecting picks each object's subshader, builds its light block, notes
 * which lights need shadow maps for which bounds, and lists the accepted passes. Rendering makes
 * the shadow maps first, then walks the sorted list and applies a pass anew only where an entry
 * differs from the one before, so that equal neighbours can share a batch. The blocks sit in one
 * growing byte array and are reached by offset, because an append may move them.
 */
#include "Runtime/Cameras/RenderLoops/ForwardShaderRenderLoop.h"

#include <cmath>
#include <limits>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/Culling/ActiveLights.h"
#include "Runtime/Cameras/Culling/LightingHooks.h"
#include "Runtime/Cameras/RenderLoops/BatchRenderer.h"
#include "Runtime/Cameras/RenderLoops/ForwardLightsBlock.h"
#include "Runtime/Cameras/RenderLoops/MaterialPassState.h"
#include "Runtime/Cameras/RenderLoops/PerObjectShaderParams.h"
#include "Runtime/Cameras/RenderLoops/RenderLoop.h"
#include "Runtime/Cameras/RenderLoops/RenderableCursor.h"
#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Cameras/RendererLighting.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Meshes/BaseRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/Textures/TempRenderTextureManager.h"

using namespace Quorvel;

namespace
{
// The state before the first entry: a pass type no entry has.
enum
{
    kNoPassType = 12
};

// How many passes ahead the loop starts fetching a renderer's record.
constexpr size_t kPrefetchDistance = 8;

// What has to match for two neighbouring passes to be drawn without setting state again. A default
// state matches nothing, because its null lights always count as different.
struct ForwardPassState
{
    MaterialPassState material;
    int passType = kNoPassType;
    int passIndex = -1;
    // Points into the loop's block array, which must not grow while passes are being drawn.
    const ForwardLightsBlock* lights = nullptr;
    bool shadowReceiver = false;
};

// A light whose shadows some object of the loop receives: the receivers' bounds, and the map made
// for them (null until rendered, and when none could be).
struct ShadowedLight
{
    const ActiveLight* light = nullptr;
    RenderTexture* shadowMap = nullptr;
    Matrix4x4f worldToShadow;
    // The map is a stereo eye's own screen-space texture, returned to the pool when the loop ends.
    bool releaseAfterUse = false;
    // An inverted infinite box, so the first box added sets both ends and the bounds never take in
    // the origin by accident.
    MinMaxAABB receivers = MinMaxAABB(Vector3f(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                                               std::numeric_limits<float>::infinity()),
                                      Vector3f(-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                               -std::numeric_limits<float>::infinity()));

    void Add(const AABB& bounds)
    {
        // The two opposite corners cover the whole box: centre 5 and extent 2 on one axis add 3
        // and 7.
        receivers.Encapsulate(bounds.m_Center - bounds.m_Extent);
        receivers.Encapsulate(bounds.m_Center + bounds.m_Extent);
    }
};

bool CastsShadows(const ActiveLight& light)
{
    return light.hasShadows && light.castsShadows;
}

// Compares the blocks by content, not by address, so two objects with their own blocks but the
// same lights can still share a batch. The spherical harmonics are left out because the loop hands
// them to their tracker for every pass.
bool LightBlocksDiffer(const ForwardLightsBlock* a, const ForwardLightsBlock* b)
{
    // Null stands for no state yet. Even two nulls differ, which forces the first pass through the
    // full setup.
    if (a == nullptr || b == nullptr)
        return true;
    if (a->mainLight != b->mainLight || a->additiveLightCount != b->additiveLightCount ||
        a->vertexLightCount != b->vertexLightCount)
        return true;
    // The tolerance keeps tiny rounding gaps from splitting a batch: 0.5 and 0.5000001 count as
    // equal.
    if (std::fabs(a->additiveFade - b->additiveFade) > 1e-6f || std::fabs(a->vertexFade - b->vertexFade) > 1e-6f)
        return true;
    // Both counts are equal by now, so one index runs over both lists, additive lights first. The
    // order matters: the same lights in another order differ, as additiveFade belongs to the last
    // additive light.
    const int count = a->additiveLightCount + a->vertexLightCount;
    for (int i = 0; i < count; ++i)
        if (a->GetLights()[i] != b->GetLights()[i])
            return true;
    return false;
}

bool ForwardPassStatesDiffer(const ForwardPassState& a, const ForwardPassState& b)
{
    return MaterialPassStatesDiffer(a.material, b.material) || a.passType != b.passType ||
           a.passIndex != b.passIndex || a.shadowReceiver != b.shadowReceiver || LightBlocksDiffer(a.lights, b.lights);
}

// Whether a pass of this light mode sets up or reads the object's lights.
bool ReadsLights(int lightMode)
{
    return lightMode == kLightModeForwardBase || lightMode == kLightModeForwardAdd || lightMode == kLightModeVertex ||
           lightMode == kLightModeVertexLM || lightMode == kLightModeVertexLMRGBM;
}

bool IsLightmapped(const RenderObjectData& record)
{
    // The low 16 bits are the lightmap index. 0xFFFD is the highest value that counts as
    // lightmapped; 0xFFFE and 0xFFFF do not.
    return (record.lightmapIndices & 0xFFFF) < 0xFFFE;
}

// The base pass's main and per-vertex lights, or a vertex-lit pass's fixed-function lights.
void SetupPassLights(int passType, const ForwardLightsBlock& block)
{
    const LightingHooks& lighting = GetLightingHooks();
    // An additive pass gets nothing here, because RenderAdditiveLights sets up each of its lights
    // itself. The vertex lights follow the additive ones, so with 3 additive lights the list
    // handed on starts at element 3.
    if (passType == kLightModeForwardBase)
        lighting.setupForwardBaseLights(block);
    else if (passType == kLightModeVertex || passType == kLightModeVertexLM || passType == kLightModeVertexLMRGBM)
        lighting.setupVertexLights(block.vertexLightCount, block.GetLights() + block.additiveLightCount);
}

// Holds the working data of one loop call. CollectPasses, SortPasses and PerformRendering must run
// in that order, once each, as each one works on what the one before left in m_Passes.
class ForwardShaderRenderLoop
{
public:
    ForwardShaderRenderLoop(RenderLoop& loop, dynamic_array<RenderObjectData>& objects, bool deferredLeftovers)
        : m_Loop(loop),
          m_Objects(objects),
          m_DeferredLeftovers(deferredLeftovers),
          m_LightBlockOffsets(kMemDynamicArray),
          m_LightBlocks(kMemDynamicArray),
          m_Passes(kMemDynamicArray),
          m_ShadowReceivers(kMemDynamicArray),
          m_ShadowedLights(kMemDynamicArray)
    {
        m_LightBlockOffsets.reserve(objects.size());
        // Room for 160 bytes per object up front. Larger blocks still fit, but growing may move
        // the array, which is why blocks are remembered by offset.
        m_LightBlocks.reserve(objects.size() * 160);
        m_Passes.reserve(objects.size());
    }

    void CollectPasses(bool opaque);
    void SortPasses(bool opaque);
    void PerformRendering(bool clearFirst, bool opaque);

private:
    // The reference holds only until the next block is appended.
    const ForwardLightsBlock& GetLightsBlock(int object) const
    {
        return *reinterpret_cast<const ForwardLightsBlock*>(m_LightBlocks.data() + m_LightBlockOffsets[object]);
    }

    uint32_t AppendLightsBlock(const RenderObjectData& record, bool vertexLit, bool hasAdditivePass);
    // Notes the object as a receiver of its main light's shadows and, when its additive pass takes
    // shadows, of its additive lights'.
    void CollectShadowReceiver(size_t object, const ForwardLightsBlock& block, bool additiveShadows);
    void AddShadowReceiver(const ActiveLight& light, const AABB& bounds);
    ShadowedLight* FindShadowedLight(const ActiveLight* light);
    // The maps of every light with receivers, before anything is drawn.
    void RenderShadowMaps(ShaderGlobalState& passState);
    // A stereo eye's screen-space shadow textures go back to the pool.
    void ReleaseEyeShadowTextures();
    // Binds the light's map and sets its keywords; false when the light has no map.
    bool SetupReceivedShadows(const ActiveLight& light, ShaderGlobalState& passState);
    // Draws an additive pass once per additive light of the block, each limited to its light's
    // screen rectangle.
    void RenderAdditiveLights(const RenderObjectData& record, const ForwardPassState& state, BatchRenderer& batch,
                              ShaderGlobalState& passState);

    RenderLoop& m_Loop;
    // Borrowed from the caller. Collecting writes the subshader index it resolves back into these
    // records.
    dynamic_array<RenderObjectData>& m_Objects;
    bool m_DeferredLeftovers;
    // Byte offsets into m_LightBlocks, parallel to m_Objects. Objects that are skipped keep 0 and
    // have no pass that would read it.
    dynamic_array<uint32_t> m_LightBlockOffsets;
    dynamic_array<uint8_t> m_LightBlocks;
    // The empty block every object whose passes read no lights points to, once made.
    static constexpr uint32_t kNoBlock = ~0u;
    uint32_t m_UnlitBlockOffset = kNoBlock;
    dynamic_array<RenderPassData> m_Passes;
    // Per object: it receives shadows.
    dynamic_array<uint8_t> m_ShadowReceivers;
    bool m_ShadowsPossible = false;
    // Set once the maps have been asked for, even if some light got none. Until then no pass
    // counts as a shadow receiver.
    bool m_ShadowsRendered = false;
    bool m_SoftShadows = false;
    // This and the fade distance are filled by setupShadowFade before the maps are made, then used
    // for the map parameters of every light.
    float m_ShadowDistance = 0.0f;
    float m_ShadowFadeDistance = 0.0f;
    // The first shadow-casting main light met on a receiving object. Different main lights of
    // other objects go into the list below.
    ShadowedLight m_MainShadowLight;
    dynamic_array<ShadowedLight> m_ShadowedLights;
};

void ForwardShaderRenderLoop::CollectShadowReceiver(size_t object, const ForwardLightsBlock& block, bool additiveShadows)
{
    const VisibleNode& node = *m_Objects[object].visibleNode;
    const ShadowCullData& shadowData = m_Loop.cullResults->shadowCullData;
    // Objects that refuse shadows or lie outside the cull planes keep their flag at 0 and do not
    // widen any light's receiver bounds.
    if (!node.renderer->GetReceiveShadows() || !IntersectAABBPlaneBounds(node.worldAABB, shadowData.shadowCullPlanes, 6))
        return;
    // Set even if none of the object's lights casts shadows; SetupReceivedShadows decides that for
    // each light when drawing.
    m_ShadowReceivers[object] = 1;
    if (block.mainLight != nullptr && CastsShadows(*block.mainLight))
    {
        // If the first receiver has main light A and a later one has B, A takes this slot and B
        // goes to the list.
        if (m_MainShadowLight.light == nullptr || m_MainShadowLight.light == block.mainLight)
        {
            m_MainShadowLight.light = block.mainLight;
            m_MainShadowLight.Add(node.worldAABB);
        }
        else
            AddShadowReceiver(*block.mainLight, node.worldAABB);
    }
    if (!additiveShadows)
        return;
    // Stops before the vertex lights, which get no shadow maps here.
    for (int i = 0; i < block.additiveLightCount; ++i)
    {
        const ActiveLight& light = *block.GetLights()[i];
        if (CastsShadows(light) && &light != m_MainShadowLight.light)
            AddShadowReceiver(light, node.worldAABB);
    }
}

// Matches by address, so lights must come from the cull's own light array. The result may point
// into m_ShadowedLights and goes stale when an entry is appended there.
ShadowedLight* ForwardShaderRenderLoop::FindShadowedLight(const ActiveLight* light)
{
    if (light == nullptr)
        return nullptr;
    if (m_MainShadowLight.light == light)
        return &m_MainShadowLight;
    for (ShadowedLight& entry : m_ShadowedLights)
    {
        if (entry.light == light)
            return &entry;
    }
    return nullptr;
}

void ForwardShaderRenderLoop::AddShadowReceiver(const ActiveLight& light, const AABB& bounds)
{
    // A light already known only has its bounds widened, so it is listed once and gets a single
    // map for all its receivers.
    if (ShadowedLight* entry = FindShadowedLight(&light))
    {
        entry->Add(bounds);
        return;
    }
    // A local light whose sphere lies wholly beyond the shadow distance casts none.
    if (light.type != kActiveLightDirectional)
    {
        // The view looks down negative z, so -viewZ is the distance ahead of the camera. A light
        // 50 units ahead with range 10 starts at 40; with a shadow distance of 30 it gets no
        // entry, and therefore no map.
        const float viewZ = m_Loop.worldToCamera.MultiplyPoint3(light.position).z;
        const QualitySettings* quality = GetQualitySettingsPtr();
        const float shadowDistance = quality != nullptr ? quality->GetShadowDistance() : 0.0f;
        if (shadowDistance < -viewZ - light.range)
            return;
    }
    ShadowedLight entry;
    entry.light = &light;
    entry.Add(bounds);
    m_ShadowedLights.push_back(entry);
}

void ForwardShaderRenderLoop::RenderShadowMaps(ShaderGlobalState& passState)
{
    // Without the shadow keywords nothing is shadowed; without the maps' renderer no map is made.
    const HookTable<LightingHooks>& table = GetLightingHookTable();
    const LightingHooks& lighting = table.Get();
    if (!table.IsSet(&LightingHooks::setNoShadowKeyword))
        return;
    // Comes before the early returns, so that passes start from the unshadowed keywords even when
    // no map is made.
    lighting.setNoShadowKeyword(passState);
    if (!m_ShadowsPossible || !table.IsSet(&LightingHooks::renderLightShadowMap) ||
        (m_MainShadowLight.light == nullptr && m_ShadowedLights.empty()))
        return;
    m_SoftShadows = lighting.isSoftShadowsEnabled();
    lighting.setupShadowFade(*m_Loop.camera, m_ShadowDistance, m_ShadowFadeDistance);
    // The hook wants the light's index, which is its distance from the start of this array.
    // Entries must therefore point into activeLights and not at copies.
    const ActiveLight* first = m_Loop.cullResults->activeLights.lights.data();
    auto render = [&](ShadowedLight& entry) {
        entry.shadowMap = lighting.renderLightShadowMap(*m_Loop.camera, *m_Loop.cullResults, int(entry.light - first),
                                                        entry.receivers, m_SoftShadows, passState, entry.worldToShadow,
                                                        entry.releaseAfterUse);
    };
    if (m_MainShadowLight.light != nullptr)
        render(m_MainShadowLight);
    for (ShadowedLight& entry : m_ShadowedLights)
        render(entry);
    m_ShadowsRendered = true;
    // The maps took the target, matrices and viewport.
    m_Loop.camera->SetupRender(passState, kRenderSetupTargets);
    // The map renderer was handed passState as well, so the unshadowed keywords are set again
    // before the first pass.
    lighting.setNoShadowKeyword(passState);
}

// A true result obliges the caller to call setNoShadowKeyword after applying the pass, or later
// passes would inherit the shadow keywords.
bool ForwardShaderRenderLoop::SetupReceivedShadows(const ActiveLight& light, ShaderGlobalState& passState)
{
    const HookTable<LightingHooks>& table = GetLightingHookTable();
    const LightingHooks& lighting = table.Get();
    const ShadowedLight* entry = FindShadowedLight(&light);
    // Both hooks are checked before either is called, so map parameters are never set without
    // their keywords.
    if (entry == nullptr || entry->shadowMap == nullptr || !table.IsSet(&LightingHooks::setupShadowMapParams) ||
        !table.IsSet(&LightingHooks::setShadowKeywords))
        return false;
    lighting.setupShadowMapParams(*m_Loop.camera, light, entry->shadowMap, entry->worldToShadow, m_ShadowDistance,
                                  m_ShadowFadeDistance);
    // A directional light's map was collected into screen space where the device can.
    const bool screenSpace = light.type == kActiveLightDirectional && GetGraphicsCaps().hasShadowCollectorPass;
    lighting.setShadowKeywords(passState, light.type, light.shadowType, screenSpace, m_SoftShadows);
    return true;
}

// Appending may move the block array, so references from GetLightsBlock must be fetched again
// afterwards.
uint32_t ForwardShaderRenderLoop::AppendLightsBlock(const RenderObjectData& record, bool vertexLit, bool hasAdditivePass)
{
    // Without the lighting code a block carries only the ambient light.
    const HookTable<LightingHooks>& table = GetLightingHookTable();
    const LightingHooks& lighting = table.Get();
    if (!table.IsSet(&LightingHooks::buildForwardLightsBlock))
        return AppendForwardLightsBlock(m_LightBlocks);
    // Without lights the cull made no lists, and the block still carries the ambient light.
    const CameraCullData& cull = *m_Loop.cullResults;
    // The record points into visibleNodes, so the difference is the node's index, which also
    // selects its light list.
    const size_t node = size_t(record.visibleNode - cull.visibleNodes.data());
    int32_t first = 0;
    int32_t count = 0;
    // A node's lights run from its own offset to the next node's. With offsets 0, 3, 5, node 1 has
    // 2 lights starting at element 3. An empty offset array fails this test and leaves the count
    // at 0.
    if (node + 1 < cull.objectLightOffsets.size())
    {
        first = cull.objectLightOffsets[node];
        count = cull.objectLightOffsets[node + 1] - first;
    }
    ForwardLightsParams params;
    params.flags = (IsLightmapped(record) ? kForwardLightsLightmapped : 0) | (vertexLit ? kForwardLightsVertexOnly : 0) |
                   (hasAdditivePass ? 0 : kForwardLightsNoAdditive);
    const QualitySettings* quality = GetQualitySettingsPtr();
    params.pixelLightLimit = quality != nullptr ? quality->GetCurrent().pixelLightCount : 0;
    params.ambientSH = lighting.getAmbientProbe();
    return lighting.buildForwardLightsBlock(m_LightBlocks, cull.objectLights.data() + first, count, cull.activeLights,
                                            *record.visibleNode, params);
}

// Gives each object a block offset and a receiver flag, and adds one entry to m_Passes for every
// accepted pass. Objects without a usable shader or subshader add no pass.
void ForwardShaderRenderLoop::CollectPasses(bool opaque)
{
    // Shadows fall on opaque objects only, and not through an oblique near plane.
    const LightingHooks& lighting = GetLightingHooks();
    // In an ordinary projection depth does not depend on view x or y; an oblique near plane puts
    // values into these two elements of the third row.
    const Matrix4x4f& projection = m_Loop.camera->GetProjectionMatrix();
    m_ShadowsPossible =
        opaque && lighting.areShadowsEnabled() && projection.Get(2, 0) == 0.0f && projection.Get(2, 1) == 0.0f;
    m_ShadowReceivers.resize(m_Objects.size(), 0);
    // The light lists are made by jobs the cull started; a cull without lights started none.
    if (!m_Loop.cullResults->lightJobFence.IsEmpty())
        SyncFence(m_Loop.cullResults->lightJobFence);
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Chooses between the two lightmapped vertex passes, so that an object never takes both.
    const bool rgbm = caps.maxTextureImageUnits > 2 && caps.hasRGBMLightmaps;
    const int options = IsSoftVegetationEnabled() ? kRenderOptionSoftVegetation : 0;
    for (size_t k = 0; k < m_Objects.size(); ++k)
    {
        RenderObjectData& record = m_Objects[k];
        const bool lightmapped = IsLightmapped(record);
        // Pushed before any of the skips below, to keep the offsets parallel to m_Objects.
        m_LightBlockOffsets.push_back(0);
        const RuntimeShader* shader = record.shader->GetRuntimeShader();
        if (shader == nullptr)
            continue;
        // The field also carries the odd negative scale bit, which is masked off here and kept
        // when the index is written back.
        int subShaderIndex = record.subShaderIndex & kSubShaderIndexMask;
        // Stays false for a record that arrives with its subshader already chosen; its passes are
        // then tested as forward passes.
        bool vertexLitFallback = false;
        if (subShaderIndex == kSubShaderUnresolved)
        {
            // A forward subshader wins. Failing that, the vertex path matching the object's
            // lightmap state is tried, and an object with neither is skipped.
            subShaderIndex = shader->pathSubShader[kPathForward];
            if (subShaderIndex < 0)
            {
                subShaderIndex = shader->pathSubShader[lightmapped ? kPathVertexLightmapped : kPathVertex];
                vertexLitFallback = subShaderIndex >= 0;
            }
            if (subShaderIndex < 0)
                continue;
            // Written back so that drawing, which builds its material state from the record, uses
            // the subshader chosen here.
            record.subShaderIndex = uint16_t((record.subShaderIndex & kSubShaderOddNegativeScaleBit) | subShaderIndex);
        }
        if (size_t(subShaderIndex) >= shader->subShaders.size())
            continue;
        const SubShader& subShader = *shader->subShaders[size_t(subShaderIndex)];
        bool hasAdditivePass = false;
        bool lit = false;
        // Looks at every pass, accepted or not: the block has to exist before acceptance can be
        // tested, since that depends on its additive light count.
        for (int p = 0; p < subShader.passCount; ++p)
        {
            const Pass& pass = *subShader.passes[size_t(p)];
            lit |= ReadsLights(pass.state.lightMode);
            hasAdditivePass |= pass.state.lightMode == kLightModeForwardAdd;
        }
        // An additive pass takes shadows when it has shadow variants or says it does.
        const bool additiveShadows = subShader.forwardAddShadows;
        // Passes that read no lights share one empty block: building a block per object cost as
        // much as drawing it in scenes of many unlit sprites, and blocks that differ only in lights
        // nobody reads would break batches.
        if (lit)
            m_LightBlockOffsets[k] = AppendLightsBlock(record, vertexLitFallback, hasAdditivePass);
        else
        {
            if (m_UnlitBlockOffset == kNoBlock)
                m_UnlitBlockOffset = AppendForwardLightsBlock(m_LightBlocks);
            m_LightBlockOffsets[k] = m_UnlitBlockOffset;
        }
        // Fetched after the append, which may have moved the array.
        const ForwardLightsBlock& block = GetLightsBlock(int(k));
        if (m_ShadowsPossible)
            CollectShadowReceiver(k, block, additiveShadows);
        const bool hasAdditiveLights = block.additiveLightCount > 0;

        // Counted ahead of time because each entry must say whether its object has several passes.
        // Counting stops at two, as more makes no difference.
        int accepted = 0;
        for (int p = 0; p < subShader.passCount && accepted < 2; ++p)
        {
            const Pass& pass = *subShader.passes[size_t(p)];
            accepted += IsForwardPassAccepted(options, pass.requiredOptions, pass.state.lightMode, lightmapped, rgbm,
                                              vertexLitFallback, hasAdditiveLights);
        }
        bool first = true;
        for (int p = 0; p < subShader.passCount; ++p)
        {
            const Pass& pass = *subShader.passes[size_t(p)];
            if (!IsForwardPassAccepted(options, pass.requiredOptions, pass.state.lightMode, lightmapped, rgbm,
                                       vertexLitFallback, hasAdditiveLights))
                continue;
            // The first-pass mark goes to the first accepted pass, not to pass 0. If only passes 1
            // and 3 are accepted, the entry for 1 is marked first and both are marked as
            // multi-pass.
            m_Passes.push_back(MakeRenderPassData(int(k), p, pass.state.lightMode, first, accepted >= 2));
            first = false;
        }
    }
}

void ForwardShaderRenderLoop::RenderAdditiveLights(const RenderObjectData& record, const ForwardPassState& state,
                                                   BatchRenderer& batch, ShaderGlobalState& passState)
{
    const HookTable<LightingHooks>& table = GetLightingHookTable();
    const LightingHooks& lighting = table.Get();
    const ForwardLightsBlock& block = *state.lights;
    if (!table.IsSet(&LightingHooks::setupForwardAddLight) || block.additiveLightCount == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const VisibleNode& node = *record.visibleNode;
    int pixels[4];
    device.GetViewport(pixels);
    RectInt viewport;
    viewport.x = pixels[0];
    viewport.y = pixels[1];
    viewport.width = pixels[2];
    viewport.height = pixels[3];
    // Geometry still queued must go out before the first light replaces the state it was queued
    // under.
    batch.Flush();
    for (int i = 0; i < block.additiveLightCount; ++i)
    {
        const ActiveLight& light = *block.GetLights()[i];
        // Only the last additive light is faded: three lights with an additiveFade of 0.4 get 1, 1
        // and 0.4.
        const float fade = i == block.additiveLightCount - 1 ? block.additiveFade : 1.0f;
        lighting.setupForwardAddLight(light, fade);
        // A directional light reaches the whole screen, so it gets no rectangle.
        const bool scissor = light.type != kActiveLightDirectional && table.IsSet(&LightingHooks::setLightScissorRect);
        if (scissor)
            lighting.setLightScissorRect(light.screenRect, viewport, false, device);
        // Done before the pass is applied, so that it is applied with this light's shadow
        // keywords.
        const bool shadowed = state.shadowReceiver && CastsShadows(light) && SetupReceivedShadows(light, passState);
        if (const ChannelAssigns* applied = record.material->SetPassWithShader(state.passIndex, record.shader, passState,
                                                                               state.material.subShaderIndex))
        {
            batch.Add(*node.renderer, node.worldMatrix, uint32_t(node.transformType), record.subsetIndex, *applied);
            // Flushed for each light, because the next one changes the light setup, the rectangle
            // and the keywords.
            batch.Flush();
        }
        // Keeps an unshadowed light that follows from inheriting this one's keywords.
        if (shadowed)
            lighting.setNoShadowKeyword(passState);
        // Left on, the rectangle would clip the next directional light or the next pass.
        if (scissor)
            lighting.setLightScissorEnabled(false, viewport, device);
    }
}

void ForwardShaderRenderLoop::SortPasses(bool opaque)
{
    const bool buckets = UseDistanceBuckets(m_Loop.camera->GetOpaqueSortMode(), GetGraphicsCaps().hasHiddenSurfaceRemoval);
    // Only the pass entries are reordered. They name objects by index, so the records, block
    // offsets and receiver flags stay where they are.
    SortRenderPasses(m_Passes, RenderObjectSortContext{m_Objects.data(), buckets}, opaque);
}

// Compares each sorted pass with the one before. A difference flushes the batch and applies the
// pass; otherwise the object just joins under the pass already applied.
void ForwardShaderRenderLoop::PerformRendering(bool clearFirst, bool opaque)
{
    GfxDevice& device = GetGfxDevice();
    ShaderGlobalState& passState = GetShaderGlobalState();
    // Has to come first: the maps take over the render target, which must be back in place before
    // the loop clears and draws.
    RenderShadowMaps(passState);
    const LightingHooks& lighting = GetLightingHooks();
    const LightmapTables& lightmaps = GetLightmapTables();
    SetLightmapHDRDecodeParams(lightmaps);
    BeginLoopRendering(m_Loop, clearFirst, opaque, passState);

    BatchRenderer batch;
    batch.Reserve(m_Passes.size());
    SHTracker sphericalHarmonics(batch);
    LightmapSTTracker lightmapST(batch);
    ReflectionProbeTracker reflections(batch);
    RenderableCursor renderables(m_Loop, passState);
    // Becomes the device's world matrix for applied passes, while each object's own matrix goes to
    // the batch.
    Matrix4x4f identity;
    identity.SetIdentity();

    ForwardPassState previous;
    previous.material.lodFade = -1.0f;
    // Kept from the last applied pass for the equal ones after it. When it is null, those are not
    // drawn either.
    const ChannelAssigns* applied = nullptr;
    const size_t passCount = m_Passes.size();
    for (size_t passNumber = 0; passNumber < passCount; ++passNumber)
    {
        const RenderPassData entry = m_Passes[passNumber];
        // Three steps, each reading only what the one before fetched: the visible node farthest
        // ahead (passes come in sorted order, nodes in culling order), then its renderer's record,
        // then the block the record's pointer names.
        auto objectAhead = [&](size_t distance) -> const RenderObjectData* {
            return passNumber + distance < passCount
                       ? &m_Objects[size_t(GetRenderPassObjectIndex(m_Passes[passNumber + distance]))]
                       : nullptr;
        };
        // The node is fetched 16 passes ahead, the renderer's record 8 ahead and the property
        // block 4 ahead.
        if (const RenderObjectData* ahead = objectAhead(kPrefetchDistance * 2))
        {
            // The node's matrix goes to the batch, its renderer pointer to the steps below.
            __builtin_prefetch(ahead->visibleNode);
            // The renderer pointer may lie on another cache line than the start of the node.
            __builtin_prefetch(&ahead->visibleNode->renderer);
        }
        if (const RenderObjectData* ahead = objectAhead(kPrefetchDistance))
            ahead->visibleNode->renderer->PrefetchRecord();
        if (const RenderObjectData* ahead = objectAhead(kPrefetchDistance / 2))
        {
            if (const ShaderPropertyBlock* block = ahead->visibleNode->renderer->GetCustomProperties())
                block->PrefetchForCompare();
        }
        const int objectIndex = GetRenderPassObjectIndex(entry);
        const RenderObjectData& record = m_Objects[size_t(objectIndex)];
        const ForwardLightsBlock& block = GetLightsBlock(objectIndex);
        const VisibleNode& node = *record.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        renderables.ReachQueue(record.queueIndex, batch);

        ForwardPassState state;
        state.material = MaterialPassState::FromRenderObject(record);
        state.passType = GetRenderPassType(entry);
        state.passIndex = GetRenderPassIndex(entry);
        state.lights = &block;
        // Without rendered maps the flag is false for every pass, so it cannot split batches for
        // nothing.
        state.shadowReceiver = m_ShadowsRendered && m_ShadowReceivers[size_t(objectIndex)] != 0;
        const bool staticallyBatched = record.staticBatchIndex != 0;
        // Multi-pass objects and deferred leftovers are not batched with the pass before them,
        // unless they are statically batched.
        const bool noBatch = !staticallyBatched && (IsMultiRenderPass(entry) || m_DeferredLeftovers);
        bool mustApply = false;
        if (ForwardPassStatesDiffer(state, previous))
        {
            // What is queued belongs to the old state and must be drawn before anything below
            // changes it.
            batch.Flush();
            previous = state;
            SetLODFadeParams(device, passState, node.lodFade);
            mustApply = true;
        }
        else if (noBatch || record.shader->IsBatchingDisabled(node.lodFade))
            batch.Flush();

        // These values can differ between objects whose pass state is equal, so the trackers run
        // for every pass and not just when one is applied.
        lightmapST.SetForRenderer(renderer, staticallyBatched);
        reflections.SetForRenderer(renderer, node.worldAABB);
        // Only the base pass gets the ambient light. An additive pass is drawn once per light and
        // would add it again each time.
        sphericalHarmonics.Set(state.passType == kLightModeForwardBase ? block.sh : sphericalHarmonics.GetZero());
        if (mustApply)
        {
            if (state.passType == kLightModeAlways)
                device.DisableLights(0);
            else
                device.SetWorldMatrix(identity);
            // The low half is passed first, then the high half: 0x00020005 gives 5 and 2.
            SetupLightmapKeywordsAndTextures(lightmaps, passState, uint16_t(record.lightmapIndices),
                                             uint16_t(record.lightmapIndices >> 16));
            SetupPassLights(state.passType, block);
        }
        if (state.passType == kLightModeForwardAdd)
        {
            RenderAdditiveLights(record, state, batch, passState);
            // The next pass sets its own lights up again.
            previous = ForwardPassState();
            previous.material.lodFade = -1.0f;
            // With previous reset, the next entry is bound to differ, so applied is set again
            // before it is read.
            applied = nullptr;
            continue;
        }
        bool shadowKeywords = false;
        // Needed only when the pass is applied; objects that join later draw with the pass as it
        // was applied here.
        if (mustApply && state.passType == kLightModeForwardBase && state.shadowReceiver && block.mainLight != nullptr)
            shadowKeywords = SetupReceivedShadows(*block.mainLight, passState);
        if (mustApply)
            applied = record.material->SetPassWithShader(state.passIndex, record.shader, passState,
                                                         state.material.subShaderIndex);
        if (applied != nullptr)
            batch.Add(renderer, node.worldMatrix, uint32_t(node.transformType), record.subsetIndex, *applied);
        // Turned off once the pass is applied, so that the next one starts from the unshadowed
        // keywords.
        if (shadowKeywords)
            lighting.setNoShadowKeyword(passState);
    }
    // The last batch has no following pass to flush it.
    batch.Flush();
    // endQueue is exclusive, so 2501 runs the cursor through 2500. This covers the queues after
    // the last object, or all of them when there are no passes.
    renderables.RunThrough(m_Loop.endQueue - 1);
    EndLoopRendering(m_Loop, opaque, passState);
    // Comes after the final flush, since draws up to that point may still read these textures.
    if (m_Loop.camera->IsStereoEnabled())
        ReleaseEyeShadowTextures();
}

void ForwardShaderRenderLoop::ReleaseEyeShadowTextures()
{
    TempRenderTextureManager* pool = GetTempRenderTextureManager();
    auto release = [pool](ShadowedLight& entry) {
        if (!entry.releaseAfterUse)
            return;
        if (entry.shadowMap != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(entry.shadowMap);
        // Cleared so that a second call cannot return the same texture to the pool twice.
        entry.shadowMap = nullptr;
        entry.releaseAfterUse = false;
    };
    release(m_MainShadowLight);
    for (ShadowedLight& entry : m_ShadowedLights)
        release(entry);
}
} // namespace

// CollectPasses asks twice per pass, once to count and once to add, so the answer must depend on
// the arguments alone.
bool IsForwardPassAccepted(int options, int requiredOptions, int passType, bool lightmapped, bool rgbm,
                           bool vertexLitFallback, bool hasAdditiveLights)
{
    // Every required bit must be on: required 3 fails with options 1, while required 0 always
    // passes.
    if ((options & requiredOptions) != requiredOptions)
        return false;
    if (vertexLitFallback)
    {
        // The three vertex modes exclude each other, so an object is not lit twice. A lightmapped
        // object takes VertexLMRGBM when rgbm is true and VertexLM when it is not.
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
    // Lightmapping plays no part here; an additive pass is dropped when the object has no additive
    // light to draw it with.
    return passType == kLightModeAlways || passType == kLightModeForwardBase ||
           (passType == kLightModeForwardAdd && hasAdditiveLights);
}

void DoForwardShaderRenderLoop(RenderLoop& loop, dynamic_array<RenderObjectData>& objects, bool opaque,
                               bool clearFirst, bool deferredLeftovers)
{
    // Lives for this call only. What outlasts it in the caller's records is the resolved subshader
    // index.
    ForwardShaderRenderLoop forward(loop, objects, deferredLeftovers);
    forward.CollectPasses(opaque);
    forward.SortPasses(opaque);
    forward.PerformRendering(clearFirst, opaque);
}
