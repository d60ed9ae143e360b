/*
 * Draws renderers and terrains into their places in a lightmap atlas with their materials' meta
 * passes, and returns the image as RGBA bytes. Albedo and emission share one path:
 * RenderGIMetaPassToImage sets up a target, has DrawGIMetaPassInstances draw the list twice and
 * reads the pixels back, then ProcessGIMetaPassImage dilates and halves them unless a raw copy was
 * asked for. Alpha serves as coverage throughout, so the read-back's reordering to RGBA must come
 * before dilation. Instances are looked up by ID among loaded objects, and those not found are
 * skipped.
 */
#include "Runtime/Lighting/RealtimeGI/GIMetaPass.h"

#include <cstring>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GfxDeviceFrameScope.h"
#include "Runtime/GraphicsDevice/GraphicsHelpers.h"
#include "Runtime/GraphicsDevice/RenderSurface.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RealtimeGI/GIDebugDrawing.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/Modules/ITerrainManager.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Runtime/Pass.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Terrains are recognised by class ID alone and handled as plain objects through ITerrainManager,
// so no terrain type is needed here.
const int kTerrainClassID = 218;
// Passed to the shaders as a global; this code does not clamp the pixels to it.
const float kMetaMaxOutputValue = 0.97f;

// Registered once, on first use.
const FastPropertyName& OneOverOutputBoostName()
{
    static const FastPropertyName name("zolva_OneOverOutputBoost");
    return name;
}
const FastPropertyName& MaxOutputValueName()
{
    static const FastPropertyName name("zolva_MaxOutputValue");
    return name;
}
const FastPropertyName& UseLinearSpaceName()
{
    static const FastPropertyName name("zolva_UseLinearSpace");
    return name;
}

// Needs bit 1 set and bit 4 clear, whatever bit 2 says: flags 3 pass (3 & 5 = 1), flags 5 and 7 do
// not.
bool HasRealtimeEmission(const Material& material)
{
    return (material.GetLightmapFlags() & 5u) == 1u;
}

// The same test for bit 2, again ruled out by bit 4: flags 3 pass (3 & 6 = 2), flags 6 do not. A
// material with flags 3 therefore counts as both realtime and baked.
bool HasBakedEmission(const Material& material)
{
    return (material.GetLightmapFlags() & 6u) == 2u;
}

// Albedo takes every material; emission takes only those whose kind of emission was asked for. A
// material left out draws nothing, so its texels keep the cleared alpha of 0 unless something else
// covers them.
bool DrawsInThisKind(const Material& material, int flags, int kind)
{
    if (kind != kGIMetaPassEmission)
        return true;
    return ((flags & kGIMetaRealtimeEmission) != 0 && HasRealtimeEmission(material)) ||
           ((flags & kGIMetaBakedEmission) != 0 && HasBakedEmission(material));
}

// The material and meta pass that draw a slot: the slot's own, else the default material's;
// false, reported, when neither has one.
bool ChooseMetaPass(Material*& material, int& pass, Material* defaultMaterial, int defaultPass)
{
    // Both references are outputs. A null material or one without a meta pass gives -1 and is
    // replaced by the default, so the caller must go on with the material it gets back.
    pass = material != nullptr ? GetMetaPassIndex(*material) : -1;
    if (pass < 0)
    {
        material = defaultMaterial;
        pass = defaultPass;
    }
    if (material != nullptr && pass >= 0)
        return true;
    ConsolePrintf("GI: material does not have Meta pass, and could not find default material. Object will not be affecting GI.\n");
    return false;
}

// A terrain draws its base-map material's meta pass (else the default material's) over its unit
// quad at the instance's atlas scale-offset, the base-map material's main texture placed by the
// instance's terrain scale-offset (a chunk's part of the terrain) for the draw; without the
// terrain module it draws nothing.
void DrawTerrainInstance(Object& terrain, const GIMetaPassInstance& instance, int flags, int kind, Material* defaultMaterial,
                         int defaultPass)
{
    ITerrainManager* terrains = GetITerrainManager();
    Material* baseMap = terrains != nullptr ? terrains->GetBaseMapMaterial(terrain) : nullptr;
    Mesh* quad = terrains != nullptr ? terrains->GetTerrainQuadMesh(terrain) : nullptr;
    // Also covers an absent terrain module, since both pointers are then null.
    if (baseMap == nullptr || quad == nullptr)
        return;
    // Kept apart from baseMap because ChooseMetaPass may replace it with the default material,
    // while the texture placement below is always set and reset on the base map.
    Material* material = baseMap;
    int pass = -1;
    if (!ChooseMetaPass(material, pass, defaultMaterial, defaultPass) || !DrawsInThisKind(*material, flags, kind))
        return;
    const FastPropertyName mainTexture = FastPropertyName::FromIndex(terrains->GetMainTexturePropertyName());
    SetLightmapScaleOffsetBuiltins(instance.atlasScaleOffset);
    const float(&chunk)[4] = instance.terrainScaleOffset;
    // Must be set before SetPass, so that the pass is applied with this chunk's part of the
    // texture. For a chunk of scale 0.5 and offset 0.5 the texture is read from 0.5 to 1.
    baseMap->SetTextureScale(mainTexture, chunk[0], chunk[1]);
    baseMap->SetTextureOffset(mainTexture, chunk[2], chunk[3]);
    if (const ChannelAssigns* channels = material->SetPass(pass, GetShaderGlobalState(), material->GetActiveSubShaderIndex()))
        DrawMeshRaw(*channels, *quad, 0, nullptr);
    // Put back even when SetPass gave nothing to draw. The values are the identity placement, not
    // whatever the material had before, so no chunk's placement stays on a material the next chunk
    // may use.
    baseMap->SetTextureScale(mainTexture, 1.0f, 1.0f);
    baseMap->SetTextureOffset(mainTexture, 0.0f, 0.0f);
}

// Tries the ID as a terrain first, then as a mesh renderer. An ID that is neither, or a renderer
// without mesh or materials, is passed over silently.
void DrawInstance(const GIMetaPassInstance& instance, int flags, int kind, Material* defaultMaterial, int defaultPass)
{
    if (Object* terrain = FindTerrainByInstanceID(instance.instanceID))
    {
        DrawTerrainInstance(*terrain, instance, flags, kind, defaultMaterial, defaultPass);
        return;
    }
    MeshRenderer* renderer = FindMeshRendererByInstanceID(instance.instanceID);
    Mesh* mesh = renderer != nullptr ? renderer->GetCachedMesh() : nullptr;
    // The mesh can be non-null only when the renderer is, so this test also guards the use of
    // renderer after it.
    if (mesh == nullptr || renderer->GetMaterialCount() == 0)
        return;
    // Set once, since all material slots of a renderer share its one rectangle in the atlas.
    SetLightmapScaleOffsetBuiltins(instance.atlasScaleOffset);
    ShaderGlobalState& state = GetShaderGlobalState();
    for (int slot = 0; slot < renderer->GetMaterialCount(); ++slot)
    {
        Material* material = renderer->GetMaterial(slot);
        int pass = -1;
        // The order matters: ChooseMetaPass guarantees a non-null material, which DrawsInThisKind
        // then dereferences. A slot that fails either test does not stop the others.
        if (!ChooseMetaPass(material, pass, defaultMaterial, defaultPass) || !DrawsInThisKind(*material, flags, kind))
            continue;
        if (const ChannelAssigns* channels = material->SetPass(pass, state, material->GetActiveSubShaderIndex()))
            DrawMeshRaw(*channels, *mesh, renderer->GetSubsetIndex(slot), renderer->GetAdditionalVertexStreamsMesh());
    }
}

using Texel = uint8_t[4];

// Fills every uncovered texel of source from its covered 3 × 3 neighbours (of its own chart when
// there is a chart map), weighting each by its alpha.
void Dilate(const Texel* source, Texel* destination, int width, int height, const uint32_t* chartMap)
{
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const int t = y * width + x;
            // Alpha above 0 means something was drawn here, and such a texel is copied unchanged.
            // Dilation only adds texels around the covered area.
            if (source[t][3] != 0)
            {
                memcpy(destination[t], source[t], 4);
                continue;
            }
            float sum[3] = {0.0f, 0.0f, 0.0f};
            float weight = 0.0f, count = 0.0f;
            for (int ny = y - 1; ny <= y + 1; ++ny)
            {
                for (int nx = x - 1; nx <= x + 1; ++nx)
                {
                    // Neighbours beyond the image edge are left out rather than wrapped, so the
                    // opposite border of the atlas does not leak in.
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                        continue;
                    const int n = ny * width + nx;
                    // Skipping other charts keeps their colour from bleeding in. The texel itself
                    // is part of the 3 × 3 walk but drops out here, as its alpha is 0.
                    if ((chartMap != nullptr && chartMap[n] != chartMap[t]) || source[n][3] == 0)
                        continue;
                    const float w = float(source[n][3]) / 255.0f;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += w * (float(source[n][c]) / 255.0f);
                    weight += w;
                    count += 1.0f;
                }
            }
            // count holds whole numbers, so this means at least one neighbour was used, and weight
            // is then above 0 for the division. Otherwise the destination texel is not written and
            // keeps what the buffer held.
            if (count > 0.5f)
            {
                // Colour is divided by the total weight, alpha by the number of neighbours. With
                // reds 200 and 100 at alphas 255 and 51, the weights are 1 and 0.2: red is 220 /
                // 1.2, stored as 183, and alpha is 255 × 1.2 / 2 = 153.
                for (int c = 0; c < 3; ++c)
                    destination[t][c] = uint8_t(255.0f * sum[c] / weight);
                destination[t][3] = uint8_t(255.0f * weight / count);
            }
        }
    }
}

// Halves both sides in place: each texel the floor of the mean of its 2 × 2 block.
void Downsample(Texel* texels, int& width, int& height)
{
    // The old width is still needed to find source rows once width has been halved. Working in
    // place is possible because a result is never stored beyond the block it is made from, so no
    // later block is overwritten early.
    const int stride = width;
    // An odd side loses its last row or column: 5 becomes 2.
    width /= 2;
    height /= 2;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const Texel* a = &texels[(2 * y) * stride + 2 * x];
            const Texel* b = &texels[(2 * y + 1) * stride + 2 * x];
            // The bytes are summed as ints, so four 255s do not overflow: 10, 20, 30 and 41 give
            // 101 >> 2 = 25. Uncovered texels count as zeros and darken the block, which is why
            // dilation comes first.
            for (int c = 0; c < 4; ++c)
                texels[y * width + x][c] = uint8_t((a[0][c] + a[1][c] + b[0][c] + b[1][c]) >> 2);
        }
    }
}

// The shared part of albedo and emission: render, then post-process or copy.
bool RenderGIMetaPass(int kind, int width, int height, const GIMetaPassInstance* instances, int instanceCount, uint8_t* output,
                      int downsampleCount, int dilationPasses, int flags, bool postProcess, const uint32_t* chartMap)
{
    Image image;
    if (!RenderGIMetaPassToImage(kind, width, height, instances, instanceCount, flags, image))
        return false;
    // The output size depends on this choice: each side is halved downsampleCount times with
    // post-processing, while the raw copy is full size and ignores the counts and the chart map.
    if (postProcess)
        ProcessGIMetaPassImage(image, downsampleCount, dilationPasses, output, chartMap);
    else
        memcpy(output, image.GetImageData(), size_t(width) * size_t(height) * 4);
    return true;
}
} // namespace

bool RenderGIAlbedo(int width, int height, const GIMetaPassInstance* instances, int instanceCount, uint8_t* output,
                    int downsampleCount, int dilationPasses, int flags, bool postProcess, const uint32_t* chartMap)
{
    // Checked for albedo only. UpdateSystemAlbedoAndEmission asks for emission only after albedo
    // has succeeded, so there this test stands before both renders.
    if (!IsGfxDevice() || GetGfxDevice().GetRenderer() == kGfxRendererNull)
    {
        ErrorString("Error: Global Illumination requires a graphics device to render albedo.");
        return false;
    }
    return RenderGIMetaPass(kGIMetaPassAlbedo, width, height, instances, instanceCount, output, downsampleCount, dilationPasses,
                            flags, postProcess, chartMap);
}

bool RenderGIEmission(int width, int height, const GIMetaPassInstance* instances, int instanceCount, uint8_t* output,
                      int downsampleCount, int dilationPasses, int flags, bool postProcess, const uint32_t* chartMap)
{
    return RenderGIMetaPass(kGIMetaPassEmission, width, height, instances, instanceCount, output, downsampleCount, dilationPasses,
                            flags, postProcess, chartMap);
}

bool RenderGIMetaPassToImage(int kind, int width, int height, const GIMetaPassInstance* instances, int instanceCount, int flags,
                             Image& image)
{
    image.SetImage(width, height, kTexFormatARGB32, true);
    GfxDevice& device = GetGfxDevice();
    GfxDeviceFrameScope frame(device);
    // Albedo takes the project's sRGB conversion; emission is linear data.
    RenderTexture* target = GetTempRenderTextureManager()->GetTempBuffer(width, height, 0, 0, 0,
                                                                         kind == kGIMetaPassEmission ? 1 : 0, 1);
    // No matrix has been changed and no target made active yet, so the early return has nothing to
    // put back.
    if (target == nullptr)
        return false;
    RenderTexture::SetActive(target, 0, -1, 0);
    const float clearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    device.Clear(7, clearColor, 1.0f, 0);

    // Kept so the three matrices can be restored after the read-back; the draws below replace all
    // of them.
    const Matrix4x4f view = device.GetViewMatrix();
    const Matrix4x4f world = device.GetWorldMatrix();
    const Matrix4x4f projection = device.GetProjectionMatrix();
    Matrix4x4f ortho;
    // Maps the unit square onto the whole target, so atlas coordinates from 0 to 1 land on the
    // right texels at any resolution.
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    device.SetProjectionMatrix(ortho);
    device.SetInvertProjectionMatrix(false);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);

    DrawGIMetaPassInstances(flags, instances, instanceCount, kind);
    // Drawn again as lines, so triangles thinner than a texel still mark the texels they touch.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(true);
    DrawGIMetaPassInstances(flags, instances, instanceCount, kind);
    // Put back before the read-back, so the caller's wireframe setting survives.
    device.SetWireframe(wireframe);

    // Reads straight into the image's memory while the target is still active and not yet
    // released.
    const ReadbackImageDesc desc{image.GetImageData(), width, height, image.GetRowBytes(), image.GetFormat()};
    const bool readBack = device.ReadbackImage(desc, 0, 0, width, height, 0, 0);

    // Done whether or not the read worked; only the return value tells the caller that the image
    // is unusable.
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    GetTempRenderTextureManager()->ReleaseTempBuffer(target);
    frame.End();

    // A, R, G, B bytes to R, G, B, A.
    uint8_t* texels = image.GetImageData();
    for (int64_t i = 0; i < int64_t(width) * height; ++i)
    {
        uint8_t* texel = texels + i * 4;
        const uint8_t alpha = texel[0];
        // Source and destination overlap by two bytes, so memmove is required, and alpha has to be
        // saved first because the move overwrites it. Bytes 255, 10, 20, 30 become 10, 20, 30,
        // 255.
        memmove(texel, texel + 1, 3);
        texel[3] = alpha;
    }
    RenderTexture::SetActive(nullptr, 0, -1, 0);
    return readBack;
}

void DrawGIMetaPassInstances(int flags, const GIMetaPassInstance* instances, int instanceCount, int kind)
{
    // Everything set on this sheet is global shader state that stays after the call, so each call
    // sets all of its values again before drawing.
    Quorvel::PropertySheet& globals = GetShaderGlobalState().sheet;
    const bool staticUVs = (flags & kGIMetaStaticLightmapUVs) != 0;
    // The x component selects the static lightmap UVs and y the dynamic ones; exactly one of them
    // is 1.
    globals.SetVector(FastPropertyName("zolva_MetaVertexControl"), staticUVs ? Vector4f(1, 0, 0, 0) : Vector4f(0, 1, 0, 0));
    // Albedo output is on for the albedo kind even without its flag, while emission output follows
    // the flags alone. A plain albedo render gives (1, 0), an emission render with only the
    // realtime flag (0, 1).
    const float albedo = (flags & kGIMetaAlbedo) != 0 || kind == kGIMetaPassAlbedo ? 1.0f : 0.0f;
    const float emission = (flags & (kGIMetaRealtimeEmission | kGIMetaBakedEmission)) != 0 ? 1.0f : 0.0f;
    globals.SetVector(FastPropertyName("zolva_MetaFragmentControl"), Vector4f(albedo, emission, 0.0f, 0.0f));
    // The reciprocal lets the shader multiply instead of divide: a boost of 2 is sent as 0.5.
    globals.SetFloat(OneOverOutputBoostName(), 1.0f / GetGISettings().m_AlbedoBoost);
    globals.SetFloat(MaxOutputValueName(), kMetaMaxOutputValue);
    globals.SetFloat(UseLinearSpaceName(), GetActiveColorSpace() == 1 ? 1.0f : 0.0f);

    // Looked up once for the whole list. Without a default material the pass is -1, and
    // ChooseMetaPass then rejects each slot that lacks a meta pass of its own.
    Material* defaultMaterial = GetDefaultStandardMaterial();
    const int defaultPass = defaultMaterial != nullptr ? GetMetaPassIndex(*defaultMaterial) : -1;
    for (int i = 0; i < instanceCount; ++i)
        DrawInstance(instances[i], flags, kind, defaultMaterial, defaultPass);
}

// Works on a copy and leaves the image as it is. Dilation runs at full size, where the chart map's
// texels match the image's, and only then is the result halved.
void ProcessGIMetaPassImage(const Image& image, int downsampleCount, int dilationPasses, uint8_t* output, const uint32_t* chartMap)
{
    int width = image.GetWidth(), height = image.GetHeight();
    const size_t count = size_t(width) * size_t(height);
    // Holds two whole images of 4 bytes a texel, one to read and one to write: 64 × 32 takes 2048
    // × 8 = 16384 bytes.
    dynamic_array<uint8_t> scratch(count * 8, kMemTempAlloc);
    // The zeroes matter, because Dilate leaves a texel without covered neighbours unwritten and
    // would otherwise pass on random memory.
    memset(scratch.data(), 0, scratch.size());
    Texel* a = reinterpret_cast<Texel*>(scratch.data());
    Texel* b = a + count;
    // Copied row by row, since the image's rows may be padded while the scratch rows are packed.
    for (int y = 0; y < height; ++y)
        memcpy(a + size_t(y) * width, image.GetRowPtr(y), size_t(width) * 4);
    for (int pass = 0; pass < dilationPasses; ++pass)
    {
        Dilate(a, b, width, height, chartMap);
        // After the swap a is the newest result, so the steps below read the right buffer for any
        // number of passes, zero included.
        std::swap(a, b);
    }
    for (int level = 0; level < downsampleCount; ++level)
        Downsample(a, width, height);
    // width and height were updated by Downsample, so only the reduced image is copied: 64 × 32
    // halved once writes 32 × 16 × 4 = 2048 bytes.
    memcpy(output, a, size_t(width) * size_t(height) * 4);
}

// Searches the active subshader only. The result is an index for Material::SetPass, or -1 when
// there is no shader, no runtime shader, no valid subshader or no meta pass.
int GetMetaPassIndex(const Material& material)
{
    const Shader* shader = material.GetShader();
    const Quorvel::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const int subShaderIndex = runtime != nullptr ? shader->GetActiveSubShaderIndex() : -1;
    if (subShaderIndex < 0 || size_t(subShaderIndex) >= runtime->subShaders.size())
        return -1;
    const Quorvel::SubShader& subShader = *runtime->subShaders[size_t(subShaderIndex)];
    // Runs from the last pass to the first, so when several are meta passes the last one is used.
    for (int pass = subShader.passCount - 1; pass >= 0; --pass)
    {
        if (subShader.passes[size_t(pass)]->state.lightMode == Quorvel::kLightModeMeta)
            return pass;
    }
    return -1;
}

// Returns null for an object that is not loaded, so a caller drawing a list skips it instead of
// stalling on a load.
Object* FindLoadedObject(InstanceID instanceID)
{
    // Looks in the table (and at objects awaiting integration) only: no load starts here.
    return Object::IDToPointer(instanceID, 1);
}

MeshRenderer* FindMeshRendererByInstanceID(InstanceID instanceID)
{
    Object* object = FindLoadedObject(instanceID);
    // The class ID must match exactly for the cast to hold; an object with any other class ID
    // gives null.
    return object != nullptr && object->GetClassID() == kMeshRendererClassID ? static_cast<MeshRenderer*>(object) : nullptr;
}

// Returned as a plain Object, which is the form the ITerrainManager calls take.
Object* FindTerrainByInstanceID(InstanceID instanceID)
{
    Object* object = FindLoadedObject(instanceID);
    return object != nullptr && object->GetClassID() == kTerrainClassID ? object : nullptr;
}

// The same lookup for lights; an ID that belongs to another kind of object gives null, just like
// an unloaded one.
Light* FindLightByInstanceID(InstanceID instanceID)
{
    Object* object = FindLoadedObject(instanceID);
    return object != nullptr && object->GetClassID() == Light::kClassID ? static_cast<Light*>(object) : nullptr;
}
