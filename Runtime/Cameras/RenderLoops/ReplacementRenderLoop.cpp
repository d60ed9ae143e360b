/*
 * Draws renderers in two ways: into camera depth with their shadow caster passes, and with a
 * replacement shader's own passes. Each entry point fetches the current camera's view, turns
 * visible nodes or render-object lists into temporary draw records, one per usable material slot,
 * then sorts and draws them. The depth path batches neighbouring records that share pass state,
 * while the replacement path draws each record pass by pass. Records point at the caller's nodes,
 * which must outlive the call. Drawing leaves the device's view matrix and the pass state changed,
 * so AddObjectsToCameraDepthTextures sets the camera up again after each draw into its depth
 * textures.
 */
#include "Runtime/Cameras/RenderLoops/ReplacementRenderLoop.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/Culling/LightingHooks.h"
#include "Runtime/Cameras/RenderLoops/BatchRenderer.h"
#include "Runtime/Cameras/RenderLoops/MaterialPassState.h"
#include "Runtime/Cameras/RenderLoops/PerObjectShaderParams.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Cameras/RendererLighting.h"
#include "Runtime/CoreServices/Memory/STLAllocator.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Meshes/BaseRenderer.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Shaders/Language/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Renderer shadow-casting mode that draws nothing but shadows.
enum
{
    kShadowsOnly = 3
};
// Light type and shadow type of the depth pass's keywords: a directional light's hard shadow map.
enum
{
    kDirectionalLight = 1,
    kHardShadows = 1
};

const char* const kDepthNormalsShaderFile = "Camera-DepthNormalTexture.shader";

using DrawRecords = std::vector<DrawRecord, stl_allocator<DrawRecord, kMemTempAllocId>>;

// View-space z of the centre of the node's world bounds. Indices 2, 6, 10 and 14 are the third row
// of a column-major matrix, so x and y are never computed. With an unrotated view translated by -5
// in z, a centre at (1, 2, 3) gives 3 - 5 = -2.
float ViewDepth(const Matrix4x4f& view, const VisibleNode& node)
{
    const Vector3f& c = node.worldAABB.m_Center;
    return c.x * view[2] + c.y * view[6] + c.z * view[10] + view[14];
}

// The current camera's view; false without a current camera, when there is nothing to draw for.
bool GetCurrentView(Matrix4x4f& view)
{
    const Camera* camera = GetRenderManager().GetCurrentCamera();
    if (camera == nullptr)
        return false;
    view = camera->GetWorldToCameraMatrix();
    return true;
}

// The subshader the slot draws with: the replacement rule, the material's own value for the tag
// taking precedence over its shader's.
int ChooseSubShader(const Material& material, Shader& shader, Shader* replacementShader, int replacementTag)
{
    // A negative tag means no tag was asked for, so the material is not searched and -1 is passed
    // on as "no value of its own".
    const int tagValue = replacementTag >= 0 ? material.FindTagOverride(replacementTag) : -1;
    return GetReplacementSubShaderIndex(shader, replacementShader, replacementTag, tagValue);
}

// Adds a record only when the slot can write depth: a material whose queue is not past the last
// opaque one, a shader, a matching subshader and a shadow caster pass in it. A slot failing any
// test is dropped silently, so an empty material slot needs no check by the collectors.
void AppendDepthRecord(DrawRecords& records, Material* material, const VisibleNode& node, int slot,
                       uint32_t staticBatchID, float depth, Shader* replacementShader, int replacementTag)
{
    if (material == nullptr || material->GetActualRenderQueue() > kQueueLastOpaque)
        return;
    Shader* materialShader = material->GetShader();
    if (materialShader == nullptr)
        return;
    const int subShader = ChooseSubShader(*material, *materialShader, replacementShader, replacementTag);
    if (subShader < 0)
        return;
    // The subshader index is used together with this shader from here on, both for the pass lookup
    // and when the record is drawn, so the two must be stored as a pair.
    Shader* shader = replacementShader != nullptr ? replacementShader : materialShader;
    int passIndex = 0;
    if (shader->GetShadowCasterPassToUse(subShader, passIndex) == nullptr)
        return;
    DrawRecord record = {};
    record.sortKey = MakeDrawSortKey(subShader, staticBatchID, depth, material->GetInstanceID());
    record.subShaderIndex = subShader;
    record.material = material;
    // Stores an address, not a copy: the node has to stay in place until the records are drawn.
    record.node = &node;
    record.shader = shader;
    record.materialIndex = slot;
    record.sortingKey = node.renderer->GetGlobalSortValue();
    records.push_back(record);
}

// Zero stands for no properties, whether the block is missing or has no entries, so such renderers
// compare equal and can share a batch. Otherwise the hash represents the block's content in the
// pass state comparison.
uint32_t PropertyBlockID(const BaseRenderer& renderer)
{
    const ShaderPropertyBlock* block = renderer.GetCustomProperties();
    return block != nullptr && !block->GetEntries().empty() ? block->GetHash() : 0;
}

// Sorts the records in place, then applies a shadow caster pass once per run of equal pass state
// and batches the renderers of that run. Sorting puts equal subshaders and static batches next to
// each other, which lengthens the runs.
void DrawDepthRecords(DrawRecords& records, const Matrix4x4f& view, ShaderGlobalState& passState)
{
    std::sort(records.begin(), records.end(),
              [](const DrawRecord& a, const DrawRecord& b) { return a.sortKey < b.sortKey; });
    GfxDevice& device = GetGfxDevice();
    BatchRenderer batch;
    device.SetViewMatrix(view);
    // Shadow caster passes are reused here for camera depth, so the light's shadow bias is zeroed
    // to keep it from offsetting the geometry. The parameter is looked up by name and the step is
    // skipped when it does not exist.
    int shadowBias = -1;
    if (FindBuiltinVectorParam("zolva_LightShadowBias", shadowBias))
        device.GetBuiltinParamValues().SetVector(shadowBias, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    const LightingHooks& lighting = GetLightingHooks();
    // Has to come before the loop, so that each SetShadowCasterPass below works from a pass state
    // that already holds these keywords.
    lighting.setShadowKeywords(passState, kDirectionalLight, kHardShadows, false, false);

    bool hasPrevious = false;
    MaterialPassState previous;
    // Result of the last pass setup, kept across records of equal state. When setup returns null,
    // the following records of the same state are skipped too, until a state change tries again.
    const ChannelAssigns* applied = nullptr;
    for (const DrawRecord& record : records)
    {
        BaseRenderer& renderer = *record.node->renderer;
        MaterialPassState state;
        state.material = record.material;
        state.shader = record.shader;
        state.subShaderIndex = record.subShaderIndex;
        state.propertyBlockID = PropertyBlockID(renderer);
        state.lodFade = record.node->lodFade;
        if (!hasPrevious || MaterialPassStatesDiffer(state, previous))
        {
            // Renderers still queued belong to the previous state and must be drawn before the new
            // pass is applied. For records with states A, A, B this draws both A's on reaching B;
            // the flush after the loop draws B.
            batch.Flush();
            hasPrevious = true;
            previous = state;
            SetLODFadeParams(device, passState, state.lodFade);
            applied = record.material->SetShadowCasterPass(record.shader, passState, record.subShaderIndex);
        }
        if (applied != nullptr)
            batch.Add(renderer, record.node->worldMatrix, uint32_t(record.node->transformType),
                      renderer.GetSubsetIndex(record.materialIndex), *applied);
    }
    // The last run has no state change after it to trigger its drawing.
    batch.Flush();
}

// Unlike the depth variant, this takes materials of any render queue and does not ask for a shadow
// caster pass. The record always draws with the replacement shader; the slot's own shader only
// takes part in choosing the subshader.
void AppendReplacementRecord(DrawRecords& records, Material* material, const VisibleNode& node, int slot,
                             uint32_t staticBatchID, float depth, Shader& replacementShader, int replacementTag)
{
    // The slot's own value for the tag, -1 when the slot has no material or the material sets none.
    const int tagValue = material != nullptr && replacementTag >= 0 ? material->FindTagOverride(replacementTag) : -1;
    // The default material steps in only after the tag lookup above, so an empty slot is still
    // drawn but never picks up a tag value set on the default material.
    if (material == nullptr)
        material = Material::GetDefault();
    Shader* materialShader = material != nullptr ? material->GetShader() : nullptr;
    if (materialShader == nullptr)
        return;
    const int subShader = GetReplacementSubShaderIndex(*materialShader, &replacementShader, replacementTag, tagValue);
    if (subShader < 0)
        return;
    DrawRecord record = {};
    record.sortKey = MakeDrawSortKey(subShader, staticBatchID, depth, material->GetInstanceID());
    record.subShaderIndex = subShader;
    record.material = material;
    record.node = &node;
    record.shader = &replacementShader;
    record.materialIndex = slot;
    record.sortingKey = node.renderer->GetGlobalSortValue();
    record.sortingDistanceOrder = node.renderer->GetDistanceSortingOrder();
    records.push_back(record);
}

void DrawReplacementRecords(DrawRecords& records, const Matrix4x4f& view, ShaderGlobalState& passState)
{
    // The renderer's global sort value decides first, then the packed draw key. The distance order
    // matters only between records equal in both, larger values first.
    std::sort(records.begin(), records.end(), [](const DrawRecord& a, const DrawRecord& b) {
        if (a.sortingKey != b.sortingKey)
            return a.sortingKey < b.sortingKey;
        if (a.sortKey != b.sortKey)
            return a.sortKey < b.sortKey;
        return a.sortingDistanceOrder > b.sortingDistanceOrder;
    });
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(view);
    for (const DrawRecord& record : records)
    {
        const VisibleNode& node = *record.node;
        SetLODFadeParams(device, passState, node.lodFade);
        const Quorvel::RuntimeShader* shader = record.shader->GetRuntimeShader();
        // Skips the record when the shader has no runtime form or the index lies outside its
        // subshaders, since the next line indexes without a check.
        if (shader == nullptr || size_t(record.subShaderIndex) >= shader->subShaders.size())
            continue;
        const int passCount = shader->subShaders[size_t(record.subShaderIndex)]->passCount;
        for (int pass = 0; pass < passCount; ++pass)
        {
            const ChannelAssigns* applied =
                record.material->SetPassWithShader(pass, record.shader, passState, record.subShaderIndex);
            // A pass that cannot be set up is left out alone; the remaining passes of the record
            // are still tried.
            if (applied == nullptr)
                continue;
            device.SetWorldMatrixAndType(node.worldMatrix, uint32_t(node.transformType));
            node.renderer->Render(node.renderer->GetSubsetIndex(record.materialIndex), *applied);
        }
    }
}

// The view and tag id a replacement draw shares; false when there is nothing to draw with or for.
bool PrepareReplacement(const Shader* replacementShader, const std::string& tagName, Matrix4x4f& view, int& tagID)
{
    // The shader is tested first, so view is not written when there is no replacement shader. On
    // false, tagID is left unset and callers must return without reading it.
    if (replacementShader == nullptr || !GetCurrentView(view))
        return false;
    // An empty tag name becomes -1, which turns off the material's tag lookup in
    // AppendReplacementRecord.
    tagID = tagName.empty() ? -1 : GetShaderTagID(tagName);
    return true;
}

// Hands every material slot of the nodes to append with the node's view-space depth; shadows-only
// renderers are left out when asked.
template<class Append>
void CollectFromNodes(std::span<const VisibleNode> nodes, const Matrix4x4f& view, bool skipShadowsOnly, Append append)
{
    for (const VisibleNode& node : nodes)
    {
        const BaseRenderer& renderer = *node.renderer;
        if (skipShadowsOnly && renderer.GetCastShadows() == kShadowsOnly)
            continue;
        // Computed once per node, so all its material slots sort with the same depth.
        const float depth = ViewDepth(view, node);
        // Empty slots are handed over as null materials; the append functions decide whether to
        // drop them or use the default material.
        for (int slot = 0; slot < renderer.GetMaterialCount(); ++slot)
            append(renderer.GetMaterial(slot), node, slot, renderer.GetStaticBatchMeshID(), depth);
    }
}

// Hands every record's slot, its material resolved again from its renderer, with the record's own
// distance and static batch.
template<class Append>
void CollectFromList(const dynamic_array<RenderObjectData>& objects, Append append)
{
    for (const RenderObjectData& object : objects)
    {
        const VisibleNode& node = *object.visibleNode;
        const int slot = object.sourceMaterialIndex;
        append(node.renderer->GetMaterial(slot), node, slot, uint32_t(object.staticBatchIndex), object.distance);
    }
}
} // namespace

// Packs the draw order into 32 bits, most significant first: 5 bits of subshader, 8 of static
// batch, 10 of depth, 5 of material instance ID, and 4 zero bits. Subshader 2, batch 3, depth -10
// and ID 14 give 0x10000000 + 0x180000 + 0x60800 + 0x70 = 0x101E0870. Values too large for their
// field wrap, so batch 259 sorts like 3; that affects order only, as records keep the full
// subshader index.
uint32_t MakeDrawSortKey(int subShaderIndex, uint32_t staticBatchID, float depth, int materialInstanceID)
{
    uint32_t depthBits;
    std::memcpy(&depthBits, &depth, sizeof(depthBits));
    // The top 10 bits of the float are its sign, exponent and first mantissa bit, so depth is
    // coarse: -10 gives 772 and -12 gives 773. Among negative depths the key grows with distance
    // from zero, and positive depths sort before negative ones. The ID loses its lowest bit, so 14
    // and 15 share a value.
    return (uint32_t(subShaderIndex & 0x1F) << 27) | ((staticBatchID & 0xFF) << 19) | ((depthBits >> 22) << 9) |
           (((uint32_t(materialInstanceID) >> 1) & 0x1F) << 4);
}

void RenderDepthFromNodes(const VisibleNode* nodes, size_t nodeCount, Shader* replacementShader, int replacementTag,
                          ShaderGlobalState& passState)
{
    Matrix4x4f view;
    if (!GetCurrentView(view))
        return;
    DrawRecords records;
    // Only a starting capacity; a node may add several records or none, and the vector grows as
    // needed.
    records.reserve(nodeCount / 2);
    // Shadows-only renderers are skipped, as they must not appear in the camera's depth.
    CollectFromNodes(std::span(nodes, nodeCount), view, true, [&](Material* material, const VisibleNode& node, int slot, uint32_t staticBatchID, float depth) {
        AppendDepthRecord(records, material, node, slot, staticBatchID, depth, replacementShader, replacementTag);
    });
    DrawDepthRecords(records, view, passState);
}

void RenderDepthFromList(const dynamic_array<RenderObjectData>& objects, Shader* replacementShader,
                         int replacementTag, ShaderGlobalState& passState)
{
    Matrix4x4f view;
    if (!GetCurrentView(view))
        return;
    DrawRecords records;
    records.reserve(objects.size() / 2);
    // The list gives no chance to skip shadows-only renderers; whatever it holds is offered to the
    // depth filter. Sorting uses the distance stored in each object instead of a freshly computed
    // view depth.
    CollectFromList(objects, [&](Material* material, const VisibleNode& node, int slot, uint32_t staticBatchID, float depth) {
        AppendDepthRecord(records, material, node, slot, staticBatchID, depth, replacementShader, replacementTag);
    });
    DrawDepthRecords(records, view, passState);
}

void RenderReplacementFromNodes(const VisibleNode* nodes, size_t nodeCount, Shader* replacementShader,
                                const std::string& tagName, ShaderGlobalState& passState)
{
    Matrix4x4f view;
    int tagID;
    if (!PrepareReplacement(replacementShader, tagName, view, tagID))
        return;
    DrawRecords records;
    records.reserve(nodeCount / 4);
    // Passes false, so shadows-only renderers are drawn with the replacement shader as well.
    CollectFromNodes(std::span(nodes, nodeCount), view, false, [&](Material* material, const VisibleNode& node, int slot, uint32_t staticBatchID, float depth) {
        AppendReplacementRecord(records, material, node, slot, staticBatchID, depth, *replacementShader, tagID);
    });
    DrawReplacementRecords(records, view, passState);
}

void RenderReplacementFromList(const dynamic_array<RenderObjectData>& objects, Shader* replacementShader,
                               const std::string& tagName, ShaderGlobalState& passState)
{
    Matrix4x4f view;
    int tagID;
    if (!PrepareReplacement(replacementShader, tagName, view, tagID))
        return;
    DrawRecords records;
    records.reserve(objects.size() / 4);
    CollectFromList(objects, [&](Material* material, const VisibleNode& node, int slot, uint32_t staticBatchID, float depth) {
        AppendReplacementRecord(records, material, node, slot, staticBatchID, depth, *replacementShader, tagID);
    });
    DrawReplacementRecords(records, view, passState);
}

Shader* GetCameraDepthNormalsShader()
{
    BuiltinResourceManager* resources = GetBuiltinResourceManagerPtr();
    // Asks for the instance ID first, so a missing shader gives null without a resource request.
    if (resources == nullptr || resources->FindInstanceID(Shader::kClassID, kDepthNormalsShaderFile) == 0)
        return nullptr;
    Shader* shader = static_cast<Shader*>(resources->GetResource(Shader::kClassID, kDepthNormalsShaderFile));
    return shader != nullptr && shader->IsSupported() ? shader : nullptr;
}

// Draws the objects again into depth textures the camera already has, with separate conditions for
// depth and for depth-normals. Without a depth texture neither is touched, even if a depth-normals
// texture is given.
void AddObjectsToCameraDepthTextures(Camera& camera, RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                                     const dynamic_array<RenderObjectData>& objects, Shader* replacementShader,
                                     int replacementTag, bool depthHasOwnBuffer, bool skipDepth,
                                     bool cameraTargetMode, ShaderGlobalState& passState)
{
    if (depthTexture == nullptr || objects.empty())
        return;
    const int setupFlags = cameraTargetMode ? kRenderSetupTargets : kRenderSetupTargets | kRenderAlternateTarget;
    RenderTexture* target = camera.GetCurrentTargetTexture();
    // Taken before the active target changes below: the depth surface of the camera's target
    // texture, or the camera's own target depth when it renders to no texture.
    RenderSurfaceBase* cameraDepth = target != nullptr ? target->GetDepthSurface() : camera.GetTargetDepthSurface();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Bit 1 of the mode asks for depth and bit 2 for depth-normals, so mode 3 can run both blocks
    // and mode 2 only the second. skipDepth and the native depth capability do not affect the
    // second block.
    if (caps.hasNativeDepthTexture && !skipDepth && (camera.GetDepthTextureMode() & 1) != 0)
    {
        if (depthHasOwnBuffer)
        {
            RenderTexture::SetActive(depthTexture, 0, -1, 0);
        }
        else
        {
            // Without a depth buffer of its own, the texture supplies only the colour surface and
            // the draw uses the camera's depth surface.
            RenderSurfaceBase* color = depthTexture->GetColorSurface();
            RenderTexture::SetActiveTargets(1, &color, cameraDepth, depthTexture, 0, -1, 0);
        }
        RenderDepthFromList(objects, replacementShader, replacementTag, passState);
        // The draw replaced the active targets and the view matrix, so the camera is set up again
        // before anything else renders.
        camera.SetupRender(passState, setupFlags);
    }
    Shader* depthNormalsShader = depthNormalsTexture != nullptr && (camera.GetDepthTextureMode() & 2) != 0
                                     ? GetCameraDepthNormalsShader()
                                     : nullptr;
    if (depthNormalsShader != nullptr)
    {
        RenderSurfaceBase* color = depthNormalsTexture->GetColorSurface();
        // Depth-normals are written against the camera's depth surface, which is bound but not
        // cleared here.
        RenderTexture::SetActiveTargets(1, &color, cameraDepth, depthNormalsTexture, 0, -1, 0);
        // Uses the built-in shader and its own tag; the caller's replacement shader and tag apply
        // to the depth draw only.
        RenderReplacementFromList(objects, depthNormalsShader, "RenderType", passState);
        camera.SetupRender(passState, setupFlags);
    }
}
