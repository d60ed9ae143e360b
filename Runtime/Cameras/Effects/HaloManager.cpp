/*
 * Keeps the scene's halos in a list and draws them in one batch for the current camera. Components
 * add, update and remove entries by id, and the render manager calls RenderRenderable, to which
 * AwakeAfterLoad subscribes and from which CleanupBeforeDestroy withdraws. Drawing reserves vertex
 * memory for the worst case, lets WriteHaloStrips fill it with camera-space strips, releases it
 * with the count really used and then issues a single draw.
 */
#include "Runtime/Cameras/Effects/HaloManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/Effects/EffectMaterials.h"
#include "Runtime/Cameras/Effects/Flare.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/GraphicsDevice/DynamicVBO.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Meshes/VertexData/VertexFormat.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(HaloManager)

namespace
{
// The cached material's instance ID, shared by the halo components and the manager through
// GetHaloMaterial.
InstanceID s_HaloMaterial = 0;

// Position, colour and uv0.
StaticVertexFormat s_HaloVertexFormat((1u << kShaderChannelVertex) | (1u << kShaderChannelColor) |
                                      (1u << kShaderChannelTexCoord0));

// A halo's colour at camera-space depth z: full from twice its size on, fading to nothing at its
// size.
ColorRGBA32 FadedColor(ColorRGBA32 color, float z, float size, bool linearColorSpace)
{
    // WriteHaloStrips passes only depths with z <= -size, so a size of 0 fails this test and never
    // reaches the division below.
    if (!(z <= -2.0f * size))
    {
        // k runs from 0 at one size away to 255 at two. For size 2 and z = -3 the ratio is 1.5 and
        // k is 128, so a channel of 200 becomes 200 * 129 >> 8 = 100. Multiplying by k + 1 makes
        // the ends exact: 255 leaves a channel unchanged and 0 clears it.
        const int k = std::clamp(int(std::floor(255.0f * (-z / size) - 255.0f + 0.5f)), 0, 255);
        color = ColorRGBA32(uint8_t((color.r * (k + 1)) >> 8), uint8_t((color.g * (k + 1)) >> 8),
                            uint8_t((color.b * (k + 1)) >> 8), uint8_t((color.a * (k + 1)) >> 8));
    }
    // The fade is applied to the stored bytes first and the decoding follows, so the order affects
    // the result in linear colour space.
    return linearColorSpace ? DecodeSRGBBytes(color) : color;
}
} // namespace

int WriteHaloStrips(const HaloEntry* entries, int count, const Matrix4x4f& worldToCamera, uint32_t cullingMask,
                    bool linearColorSpace, FlareVertex* out)
{
    // The rim around the centre, each point with its texture coordinate, closing on the first.
    static const float kRim[9][4] = {{-1, 0, 0, 0.5f}, {-1, -1, 0, 0}, {0, -1, 0.5f, 0}, {1, -1, 1, 0}, {1, 0, 1, 0.5f}, {1, 1, 1, 1}, {0, 1, 0.5f, 1}, {-1, 1, 0, 1}, {-1, 0, 0, 0.5f}};
    // Counted apart from i, so that skipped entries leave no gaps in the output.
    int written = 0;
    for (int i = 0; i < count; ++i)
    {
        const HaloEntry& entry = entries[i];
        const float w = entry.size;
        const Vector3f p = worldToCamera.MultiplyPoint3(entry.position);
        // The camera looks along negative z, so this drops halos closer than their own size or
        // behind the camera. The negated form also drops a depth that is not a number.
        if (!(p.z <= -w) || (entry.layerMask & cullingMask) == 0)
            continue;
        const ColorRGBA32 color = FadedColor(entry.color, p.z, w, linearColorSpace);
        // The centre sits a third of the size nearer, so the glow bulges toward the camera; the
        // doubled centres at both ends join consecutive halos by degenerate triangles.
        const FlareVertex centre{Vector3f(p.x, p.y, p.z + 0.333f * w), color, Vector2f(0.5f, 0.5f)};
        // One centre, nine pairs of centre and rim point, and two closing centres make the 21
        // vertices of kVerticesPerHalo; a change to the strip must change that constant too.
        FlareVertex* v = out + written * HaloManager::kVerticesPerHalo;
        *v++ = centre;
        for (const float* rim : kRim)
        {
            *v++ = centre;
            *v++ = FlareVertex{Vector3f(p.x + rim[0] * w, p.y + rim[1] * w, p.z), color, Vector2f(rim[2], rim[3])};
        }
        *v++ = centre;
        *v++ = centre;
        ++written;
    }
    return written;
}

HaloManager::HaloManager(MemLabelId label) : LevelGameManager(label) {}

HaloManager::~HaloManager() = default;

void HaloManager::RegisterClass()
{
    if (Object::GetClassRecord(kLevelGameManagerClassID) == nullptr)
        LevelGameManager::RegisterClass();
    Object::RegisterClass(kClassID, kLevelGameManagerClassID, "HaloManager", sizeof(HaloManager),
                          &Object::ProduceHelper<HaloManager>, false);
}

void HaloManager::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &HaloManager::RegisterClass, nullptr, nullptr, nullptr);
}

void HaloManager::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    LevelGameManager::AwakeAfterLoad(mode);
    RenderManager& renderManager = GetRenderManager();
    // Removing first keeps a repeated awake from listing the manager twice, which would draw its
    // halos twice.
    renderManager.RemoveRenderable(this);
    renderManager.AddRenderable(this, kRenderQueue);
}

void HaloManager::CleanupBeforeDestroy()
{
    // The pointer getter is used because the render manager may already be gone at this stage.
    if (RenderManager* renderManager = GetRenderManagerPtr())
        renderManager->RemoveRenderable(this);
    LevelGameManager::CleanupBeforeDestroy();
}

int HaloManager::AddHalo()
{
    HaloEntry entry;
    // Entries are appended and erasing keeps their order, so the last id is the highest and the
    // new one is unique. Ids can come back: after 1, 2, 3, removing 3 makes the next id 3 again,
    // while removing 1 makes it 4. A holder must therefore forget its id once it has removed the
    // entry.
    entry.id = m_Entries.empty() ? 1 : m_Entries.back().id + 1;
    m_Entries.push_back(entry);
    return entry.id;
}

void HaloManager::UpdateHalo(int id, const Vector3f& position, const ColorRGBA32& color, float size, uint32_t layerMask)
{
    const auto found = std::find_if(m_Entries.begin(), m_Entries.end(), [id](const HaloEntry& entry) { return entry.id == id; });
    if (found == m_Entries.end())
        return;
    found->position = position;
    found->color = color;
    found->size = size;
    found->layerMask = layerMask;
}

void HaloManager::RemoveHalo(int id)
{
    const auto found = std::find_if(m_Entries.begin(), m_Entries.end(), [id](const HaloEntry& entry) { return entry.id == id; });
    if (found != m_Entries.end())
        m_Entries.erase(found);
}

void HaloManager::RenderRenderable(const CameraCullData& cullData, ShaderGlobalState& passState)
{
    if (m_Entries.empty() || cullData.replacementShader != nullptr)
        return;
    Material* material = GetHaloMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    const Camera* camera = GetRenderManager().GetCurrentCamera();
    if (shader == nullptr || camera == nullptr)
        return;
    const int subShader = material->GetActiveSubShaderIndex();

    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    // 3120 halos of 21 vertices take 65520, and one more would take 65541, past the 16-bit index
    // range. The cap applies before culling, so entries after the first 3120 are not drawn even if
    // earlier ones are culled.
    const int count = std::min(int(m_Entries.size()), int(kMaxHalos));
    void* memory = nullptr;
    if (vbo == nullptr ||
        !vbo->GetChunk(sizeof(FlareVertex), uint32_t(count * kVerticesPerHalo), 0, kPrimitiveTriangleStrip, &memory, nullptr))
        return;
    const int written = WriteHaloStrips(m_Entries.data(), count, camera->GetWorldToCameraMatrix(), camera->GetCullingMask(),
                                        GetActiveColorSpace() == 1, static_cast<FlareVertex*>(memory));
    // The chunk is released even when no halo was written, so the early return below does not
    // leave it open.
    vbo->ReleaseChunk(uint32_t(written * kVerticesPerHalo), 0);
    if (written == 0)
        return;

    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    Matrix4x4f identity;
    identity.SetIdentity();
    // The strips are already in camera space, so the view must be identity while they are drawn.
    device.SetViewMatrix(identity);
    // When the pass cannot be set the draw is skipped, but the matrices below are still restored.
    if (const ChannelAssigns* channels = material->SetPassWithShader(0, shader, passState, subShader))
    {
        VertexFormat* format = s_HaloVertexFormat.Get();
        // The vertex declaration depends on the channels the pass reads, so it is fetched after
        // the pass is set.
        vbo->DrawChunk(*channels, format != nullptr ? format->GetVertexDeclaration(channels->sourceMap) : nullptr);
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

HaloManager* GetHaloManagerPtr()
{
    Object* manager = GetGameManagerAt(kGameManagerSlotHaloManager);
    // The slot yields a plain Object, so its class is checked before the cast; an object of
    // another class counts as no manager.
    return manager != nullptr && manager->IsDerivedFrom(HaloManager::kClassID) ? static_cast<HaloManager*>(manager) : nullptr;
}

Material* GetHaloMaterial()
{
    return GetEffectMaterial(s_HaloMaterial, "Hidden/Internal-Halo", "Internal-Halo.shader");
}
