#include "Runtime/Meshes/Renderers/SpriteRenderer.h"

#include <typeinfo>

#include "Runtime/CoreServices/Math/ColorSpaceConversion.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/GraphicsDevice/DynamicBatching.h"
#include "Runtime/GraphicsDevice/DynamicVBO.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Meshes/Renderers/RendererAnimationBindings.h"
#include "Runtime/Meshes/VertexData/VertexFormat.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/Textures/Sprites/Sprite.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(SpriteRenderer)

static_assert(sizeof(SpriteVertex) == sizeof(BatchSpriteVertex), "sprite vertices go to the batch kernels as they are");

namespace
{
const char kDefaultMaterialName[] = "Sprites-Default.mat";
// Transform-type bits: uniform scale, non-uniform scale, odd negative scale.
constexpr int kTransformScaleBits = 7;
constexpr int kTransformNonUniformScale = 2;
constexpr int kTextureDimension2D = 2;
// How many instances ahead a batched draw starts fetching a renderer (see RenderDynamicBatch).
constexpr uint32_t kPrefetchDistance = 12;

FastPropertyName s_MainTex;
FastPropertyName s_MainTexTexelSize;
PPtr<Material> s_DefaultMaterial;

// The channels a sprite draw writes for a pass reading channelMask. The sprite kernels write a
// tangent only together with a normal, so a tangent alone is not offered: the stride and the
// declaration then describe what is written.
uint32_t SpriteDrawChannels(uint32_t channelMask)
{
    uint32_t channels = GetSpriteVertexChannels(channelMask);
    if ((channels & (1u << kShaderChannelNormal)) == 0)
        channels &= ~(1u << kShaderChannelTangent);
    return channels;
}

uint32_t SpriteDrawStride(uint32_t channels)
{
    return GetSpriteBatchStride((channels & (1u << kShaderChannelNormal)) != 0,
                                (channels & (1u << kShaderChannelTangent)) != 0);
}

VertexDeclaration* SpriteDrawDeclaration(uint32_t channels, const ChannelAssigns& assigns)
{
    MeshVertexFormatManager* manager = GetMeshVertexFormatManager();
    return manager != nullptr ? manager->GetVertexFormat(channels)->GetVertexDeclaration(assigns.sourceMap) : nullptr;
}

// The tint as vertex bytes: made linear first in a linear-space project.
ColorRGBA32 PackSpriteColor(const ColorRGBA& color, bool linear)
{
    ColorRGBA32 packed;
    ColorRGBA32::FromFloat(packed, linear ? GammaToLinearSpace(color) : color);
    return packed;
}

bool IsLinearProject()
{
    return GetActiveColorSpace() == 1;
}

const BatchSpriteVertex* BatchVertices(const SpriteRenderData& data)
{
    return reinterpret_cast<const BatchSpriteVertex*>(data.vertices.data());
}

// One sprite of a batch group, resolved once while the group is gathered.
struct SpriteBatchEntry
{
    const BatchInstance* instance;
    const SpriteRenderer* renderer;
    Sprite* sprite;
};

void DrawSpriteGroup(const SpriteBatchEntry* entries, size_t count, uint32_t vertexTotal, uint32_t indexTotal,
                     const ChannelAssigns& assigns)
{
    if (count == 0 || vertexTotal == 0 || indexTotal == 0)
        return;
    // One block for the group: the group was cut wherever the blocks differ.
    entries[0].renderer->ApplyCustomProperties();
    GfxDevice& device = GetGfxDevice();
    const uint32_t channels = SpriteDrawChannels(assigns.sourceMap);
    const uint32_t fence = device.GetNextCPUFence();
    device.BeginDynamicBatching(assigns, channels, SpriteDrawStride(channels), SpriteDrawDeclaration(channels, assigns),
                                int(vertexTotal), int(indexTotal), kPrimitiveTriangles);
    const bool linear = IsLinearProject();
    for (size_t i = 0; i < count; ++i)
    {
        Sprite& sprite = *entries[i].sprite;
        const SpriteRenderData& data = sprite.GetRenderData();
        // Editing the sprite's mesh later waits for the draw that reads it.
        sprite.SetDrawFence(fence);
        device.DynamicBatchSprite(entries[i].instance->world, BatchVertices(data), uint32_t(data.vertices.size()),
                                  data.indices.data(), uint32_t(data.indices.size()),
                                  PackSpriteColor(entries[i].renderer->GetColor(), linear));
    }
    device.EndDynamicBatching(0);
    device.InsertCPUFence();
}
} // namespace

SpriteRenderer::SpriteRenderer(MemLabelId label) : Renderer(kRendererSprite, label)
{
    m_CastShadows = 0;
    m_ReceiveShadows = false;
    m_ReflectionProbeUsage = 0;
    m_LightProbeUsage = 0;
}

SpriteRenderer::~SpriteRenderer() = default;

void SpriteRenderer::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Renderer::AwakeAfterLoad(mode);
    SetTransformInfoDirty();
    RefreshTextureProperties();
}

void SpriteRenderer::Reset()
{
    Renderer::Reset();
    SetMaterial(s_DefaultMaterial, 0);
}

void SpriteRenderer::SetSprite(PPtr<Sprite> sprite)
{
    if (sprite == m_Sprite)
        return;
    m_Sprite = sprite;
    SetTransformInfoDirty();
    RefreshTextureProperties();
}

void SpriteRenderer::RefreshTextureProperties()
{
    const Sprite* sprite = m_Sprite;
    if (sprite == nullptr)
        return;
    ShaderPropertyBlock& block = GetOrCreatePropertyBlock();
    const Texture2D* texture = sprite->GetRenderData().texture;
    block.SetTexture(s_MainTex, kTextureDimension2D, texture != nullptr ? texture->GetSecondaryTextureID() : 0);
    float texelSize[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (texture != nullptr)
    {
        texelSize[0] = texture->GetTexelSizeX();
        texelSize[1] = texture->GetTexelSizeY();
        texelSize[2] = float(texture->GetDataWidth());
        texelSize[3] = float(texture->GetDataHeight());
    }
    block.SetVector(s_MainTexTexelSize, texelSize);
    block.ComputeHash();
}

void SpriteRenderer::UpdateLocalAABB()
{
    const Sprite* sprite = m_Sprite;
    m_LocalAABB = sprite != nullptr ? sprite->CalculateBounds(0.0f, 0.0f)
                                    : AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}

void SpriteRenderer::UpdateTransformInfo()
{
    Transform* transform = GetTransformForBounds();
    if (transform == nullptr)
        return;
    // Always non-uniformly scaled and never mirrored: a flipped sprite keeps its culling.
    if (m_TransformDirty)
        m_TransformType = (transform->CalculateTransformMatrix(m_WorldMatrix) & ~kTransformScaleBits) | kTransformNonUniformScale;
    if (m_BoundsDirty)
        UpdateLocalAABB();
    TransformAABBSlow(m_LocalAABB, m_WorldMatrix, m_WorldAABB);
}

bool SpriteRenderer::Render(int, const ChannelAssigns& assigns)
{
    Sprite* sprite = m_Sprite;
    if (sprite == nullptr || !sprite->GetRenderData().IsDrawable())
        return false;
    const SpriteRenderData& data = sprite->GetRenderData();
    DynamicVBO* vbo = GetGfxDevice().GetDynamicVBO();
    const uint32_t channels = SpriteDrawChannels(assigns.sourceMap);
    const uint32_t vertexCount = uint32_t(data.vertices.size());
    const uint32_t indexCount = uint32_t(data.indices.size());
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    if (vbo == nullptr ||
        !vbo->GetChunk(SpriteDrawStride(channels), vertexCount, indexCount, kPrimitiveTriangles, &vertices, &indices))
        return false;
    // The device already holds this renderer's world matrix.
    Matrix4x4f identity;
    identity.SetIdentity();
    CopyBatchedMeshData(static_cast<uint8_t*>(vertices), indices, channels, identity, BatchVertices(data), vertexCount,
                        data.indices.data(), indexCount, PackSpriteColor(m_Color, IsLinearProject()), 0);
    vbo->ReleaseChunk(vertexCount, indexCount);
    ApplyCustomProperties();
    vbo->DrawChunk(assigns, SpriteDrawDeclaration(channels, assigns));
    return true;
}

void SpriteRenderer::RenderDynamicBatch(const MeshBatch& batch, const ChannelAssigns& assigns)
{
    dynamic_array<SpriteBatchEntry> group(kMemTempAlloc);
    uint32_t vertexTotal = 0;
    uint32_t indexTotal = 0;
    auto flush = [&] {
        DrawSpriteGroup(group.data(), group.size(), vertexTotal, indexTotal, assigns);
        group.clear();
        vertexTotal = indexTotal = 0;
    };
    // Runs mostly draw one sprite many times over: a reference is resolved again only when it
    // changes (nothing is destroyed while the run draws).
    InstanceID resolvedID = 0;
    Sprite* resolved = nullptr;
    // Renderers are fetched ahead in three steps, each reading only what the one before fetched:
    // the line that holds the batch interface (and so the type), then, for sprite renderers only,
    // the fields read below, and last the block their pointer names.
    auto spriteRendererAt = [&batch](uint32_t index) -> const SpriteRenderer* {
        const IBatchRenderer* renderer = batch.instances[index].renderer;
        return typeid(*renderer) == typeid(SpriteRenderer) ? static_cast<const SpriteRenderer*>(renderer) : nullptr;
    };
    for (uint32_t i = 0; i < batch.instanceCount; ++i)
    {
        if (i + kPrefetchDistance < batch.instanceCount)
            __builtin_prefetch(batch.instances[i + kPrefetchDistance].renderer);
        if (i + kPrefetchDistance * 2 / 3 < batch.instanceCount)
        {
            if (const SpriteRenderer* ahead = spriteRendererAt(i + kPrefetchDistance * 2 / 3))
                ahead->PrefetchBatchFields();
        }
        if (i + kPrefetchDistance / 3 < batch.instanceCount)
        {
            const SpriteRenderer* ahead = spriteRendererAt(i + kPrefetchDistance / 3);
            if (const ShaderPropertyBlock* block = ahead != nullptr ? ahead->GetCustomProperties() : nullptr)
                block->PrefetchForCompare();
        }
        const BatchInstance& instance = batch.instances[i];
        // Only sprite renderers join the run. No class derives from this one, so comparing the
        // exact type stands for a cross cast at a fraction of its cost per sprite.
        if (typeid(*instance.renderer) != typeid(SpriteRenderer))
            continue;
        const auto* renderer = static_cast<const SpriteRenderer*>(instance.renderer);
        if (renderer->m_Sprite.GetInstanceID() != resolvedID)
        {
            resolvedID = renderer->m_Sprite.GetInstanceID();
            resolved = renderer->m_Sprite;
        }
        Sprite* sprite = resolved;
        if (sprite == nullptr || !sprite->GetRenderData().IsDrawable())
            continue;
        const SpriteRenderData& data = sprite->GetRenderData();
        const uint32_t indexCount = uint32_t(data.indices.size());
        // A group shares one property block, so a sprite of other overrides (another texture)
        // starts a new group as a full one does.
        if (!group.empty() &&
            (indexTotal + indexCount > kMaxSpriteBatchIndices || !group[0].renderer->HasSamePropertiesAs(*renderer)))
            flush();
        group.push_back(SpriteBatchEntry{&instance, renderer, sprite});
        vertexTotal += uint32_t(data.vertices.size());
        indexTotal += indexCount;
        // A sprite larger than a group is a group alone.
        if (indexTotal > kMaxSpriteBatchIndices)
            flush();
    }
    flush();
}

bool SpriteRenderer::GetRendererMeshInfo(RendererMeshInfo& info) const
{
    info = RendererMeshInfo();
    return false;
}

Material* SpriteRenderer::GetDefaultMaterial()
{
    return s_DefaultMaterial;
}

void SpriteRenderer::LoadDefaultMaterial()
{
    s_DefaultMaterial = static_cast<Material*>(GetBuiltinResourceManager().GetResource(Material::kClassID, kDefaultMaterialName));
}

void SpriteRenderer::RegisterClass()
{
    // The base's number is higher, so its own registration would come too late for the record.
    Renderer::RegisterClass();
    Object::RegisterClass(kSpriteRendererClassID, kRendererClassID, "SpriteRenderer", sizeof(SpriteRenderer),
                          &Object::ProduceHelper<SpriteRenderer>, false);
}

void SpriteRenderer::InitializeClass()
{
    s_MainTex.Init("_MainTex");
    s_MainTexTexelSize.Init("_MainTex_TexelSize");
    RegisterSpriteRendererAnimationBinding();
}

void SpriteRenderer::CleanupClass()
{
    s_DefaultMaterial = PPtr<Material>();
    UnregisterSpriteRendererAnimationBinding();
}

void SpriteRenderer::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kSpriteRendererClassID, &SpriteRenderer::RegisterClass, &SpriteRenderer::InitializeClass,
                                   nullptr, &SpriteRenderer::CleanupClass);
}

bool GenerateSpriteRendererOutline(GameObject& gameObject, float detail, uint8_t alphaTolerance, int options,
                                   float extrude, std::vector<std::vector<Vector2f>>& paths)
{
    const auto* renderer = static_cast<const SpriteRenderer*>(gameObject.QueryComponentByType(kSpriteRendererClassID));
    const Sprite* sprite = renderer != nullptr ? static_cast<Sprite*>(renderer->GetSprite()) : nullptr;
    if (sprite == nullptr)
        return false;
    sprite->GenerateOutline(alphaTolerance, options, paths, int(extrude), detail);
    return true;
}
