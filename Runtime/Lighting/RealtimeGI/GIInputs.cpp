/*
 * Gathers lighting data from the scene and turns it into the layouts and linear values the GI kit
 * takes. RenderGIEnvironment picks one source from the ambient settings; the captured sky and the
 * trilight colours both pass through CopyFaceToEnvironment, which decodes and scales them, while
 * the flat colour is written directly. Lights are converted one at a time and share a single
 * falloff table, the only state kept here between calls. A system's albedo and emission are drawn
 * by the meta pass into a temporary block and copied to the system's current buffers only after a
 * successful render.
 */
#include "Runtime/Lighting/RealtimeGI/GIInputs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/GIKit/GIKitInputs.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/CoreServices/Math/ColorSpaceConversion.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GfxDeviceFrameScope.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/RenderSurface.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightingBuiltins.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RealtimeGI/GIDataFiles.h"
#include "Runtime/Lighting/RealtimeGI/GIMetaPass.h"
#include "Runtime/Lighting/RealtimeGI/RadiosityData.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/Skybox.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/Modules/ITerrainManager.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Colour formats as GetTempBuffer takes them. The float one also indexes the device's table of
// supported render texture formats, so it has to agree with that table.
const int kRenderTextureFormatDefault = 0;
const int kRenderTextureFormatFloat = 2;

// The cube faces' camera bases (x, y and z axes in the world), as the kit orders its environment
// faces: each face looks along its -z, at the sky's box face its pass draws (+X, -X, +Y, -Y, +Z,
// -Z), so its view matrix is the basis's inverse.
const Vector3f kFaceAxes[6][3] = {
    {Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0)}, {Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(1, 0, 0)}, {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0)}, {Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)}, {Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, -1)}, {Vector3f(-1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1)}};
// The pass of a six-pass sky material that shows each face.
const int kFaceSkyPass[6] = {2, 3, 4, 5, 0, 1};

// Sample distances of the light falloff table's entries 2 to 14.
const float kFalloffSamples[13] = {0.68138516f, 0.5345225f, 0.44320264f, 0.37796447f, 0.32732683f,
                                   0.2857143f, 0.25f, 0.2182179f, 0.18898223f, 0.1611646f,
                                   0.13363062f, 0.10482848f, 0.071428575f};

// One captured or filled face: n × n texels, rows in memory order, of an 8-bit ARGB or a float
// ARGB image.
struct FaceImage
{
    // Borrowed: the pixels must outlive the copy. A texel is 4 bytes or 4 floats, alpha first in
    // both formats.
    const uint8_t* data;
    int format;
    int resolution;
};

// Writes a face into the environment at its face index as linear RGB × multiplier, alpha 1.
void CopyFaceToEnvironment(const FaceImage& image, int face, float multiplier, float* output)
{
    // The multiplier is itself taken as a gamma value, so an ambient intensity scales the linear
    // colour by its decoded value; 1.0 stays 1.0.
    const float m = GammaToLinearSpace(multiplier);
    const bool linearSpace = GetActiveColorSpace() == 1;
    const int64_t texels = int64_t(image.resolution) * image.resolution;
    // Faces lie one after another, four floats a texel: at resolution 4 a face has 16 texels, so
    // face 2 starts at float 2 × 16 × 4 = 128.
    float* out = output + face * texels * 4;
    for (int64_t t = 0; t < texels; ++t)
    {
        float rgb[3];
        if (image.format == kTexFormatARGB32)
        {
            // Byte 0 is alpha, so colour starts at byte 1. Byte texels count as gamma encoded in
            // either colour space, unlike the float texels below.
            for (int c = 0; c < 3; ++c)
                rgb[c] = GammaToLinearSpace(float(image.data[t * 4 + 1 + c]) / 255.0f);
        }
        else if (image.format == kTexFormatARGBFloat)
        {
            // Copied out rather than read through a float pointer, because the image is only known
            // as bytes.
            float argb[4];
            memcpy(argb, image.data + t * 16, sizeof(argb));
            // In a linear project the float texels already hold linear values and decoding them
            // again would darken the mid-tones; in a gamma project they still need the conversion.
            for (int c = 0; c < 3; ++c)
                rgb[c] = linearSpace ? argb[1 + c] : GammaToLinearSpace(argb[1 + c]);
        }
        else
        {
            // Any other format leaves the face's part of the output unwritten. The callers in this
            // namespace pass just the two formats handled above.
            return;
        }
        for (int c = 0; c < 3; ++c)
            out[t * 4 + c] = rgb[c] * m;
        // Alpha ignores both the source alpha and the multiplier.
        out[t * 4 + 3] = 1.0f;
    }
}

// Scales alpha along with the colour and does not clamp, so results may exceed 1 until ToByte or a
// later step limits them.
ColorRGBA Scaled(const ColorRGBA& color, float scale)
{
    return ColorRGBA(color.r * scale, color.g * scale, color.b * scale, color.a * scale);
}

// Clamps first, then rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and anything from
// 1.0 up gives 255.
uint8_t ToByte(float value)
{
    return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Builds each face as a plain 8-bit image and sends it through the same copy as a captured sky.
// The detour through bytes limits each scaled channel to 1: a sky channel of 0.8 at intensity 2
// becomes 1.6 and is stored as 255.
void FillTrilightEnvironment(const RenderSettingsData& data, int resolution, float* output)
{
    const float intensity = data.m_AmbientIntensity;
    const ColorRGBA sky = Scaled(data.m_AmbientSkyColor, intensity);
    const ColorRGBA equator = Scaled(data.m_AmbientEquatorColor, intensity);
    const ColorRGBA ground = Scaled(data.m_AmbientGroundColor, intensity);
    // Indexed in the order of kFaceAxes: entry 2 looks up and takes the sky, entry 3 looks down
    // and takes the ground, and the four sides share the equator.
    const ColorRGBA* faces[6] = {&equator, &equator, &sky, &ground, &equator, &equator};
    const size_t texels = size_t(resolution) * size_t(resolution);
    // Room for one face, refilled for each of the six.
    dynamic_array<uint8_t> image(texels * 4, kMemTempAlloc);
    for (int face = 0; face < 6; ++face)
    {
        const ColorRGBA& color = *faces[face];
        const uint8_t argb[4] = {ToByte(color.a), ToByte(color.r), ToByte(color.g), ToByte(color.b)};
        for (size_t t = 0; t < texels; ++t)
            memcpy(image.data() + t * 4, argb, 4);
        // The intensity is already in the colours, so the multiplier stays 1; passing it again
        // would apply it twice.
        CopyFaceToEnvironment(FaceImage{image.data(), kTexFormatARGB32, resolution}, face, 1.0f, output);
    }
}

// Converts one texel and repeats it over all six faces. No byte image is involved, so a scaled
// colour above 1 is not clamped here, and alpha carries the scaled sky alpha instead of 1.
void FillFlatEnvironment(const RenderSettingsData& data, int resolution, float* output)
{
    const ColorRGBA scaled = Scaled(data.m_AmbientSkyColor, data.m_AmbientIntensity);
    const float texel[4] = {GammaToLinearSpace(scaled.r), GammaToLinearSpace(scaled.g), GammaToLinearSpace(scaled.b), scaled.a};
    for (int64_t t = 0; t < GetGIEnvironmentTexelCount(resolution); ++t)
        memcpy(output + t * 4, texel, sizeof(texel));
}

// Draws the six faces of the sky around the origin and reads each back; the faces are written to
// output only when all six were read.
bool CaptureSkyEnvironment(Material& sky, float intensity, int resolution, float* output)
{
    GfxDevice& device = GetGfxDevice();
    GfxDeviceFrameScope frame(device);
    if (!device.IsValidState())
        return false;
    // A float target keeps sky values above 1; the 8-bit fallback cannot. The image format and
    // texel size chosen further down must follow this same choice.
    const bool floatTarget = GetGraphicsCaps().supportsRenderTextureFormat[kRenderTextureFormatFloat];
    const int colorFormat = floatTarget ? kRenderTextureFormatFloat : kRenderTextureFormatDefault;
    RenderTexture* target = GetTempRenderTextureManager()->GetTempBuffer(resolution, resolution, 1, colorFormat, 0,
                                                                         TempRenderTextureManager::kReadWriteDefault, 1);
    // Leaves before any camera state is saved or changed, so there is nothing to restore or
    // release.
    if (target == nullptr)
        return false;

    // Taken before the render target and matrices are replaced; the matching restore comes after
    // the face loop.
    CameraRenderState saved;
    SaveCameraRenderState(saved);
    RenderTexture::SetActive(target, 0, -1, 0);
    device.SetUserBackfaceMode(true);
    Matrix4x4f projection;
    // A 90 degree view with aspect 1 covers exactly one cube face, so the six views meet at their
    // edges without gap or overlap.
    projection.SetPerspective(90.0f, 1.0f, 0.1f, 10.0f);
    device.SetProjectionMatrix(projection);

    // Sky shaders see the sun's direction but no sun colour: the kit adds the sun itself.
    const RenderSettings* settings = GetRenderSettingsPtr();
    // The sun is optional. The vector points from the scene towards it, hence the negated forward
    // axis, and w = 0 marks a direction rather than a position. Without a sun the fallback equals
    // that of a light facing +Z.
    const Light* sun = settings != nullptr ? settings->GetSun() : nullptr;
    const Vector3f sunDirection = sun != nullptr ? -sun->GetWorldForward() : Vector3f(0.0f, 0.0f, -1.0f);
    SetBuiltinVector("_WorldSpaceLightPos0", Vector4f(sunDirection.x, sunDirection.y, sunDirection.z, 0.0f));
    SetBuiltinVector("_LightColor0", Vector4f(0.0f, 0.0f, 0.0f, 0.0f));

    // The read-back layout has to match the target: four floats, or 16 bytes, a texel for the
    // float target and 4 bytes otherwise. A float face of 64 × 64 takes 65536 bytes.
    const int imageFormat = floatTarget ? kTexFormatARGBFloat : kTexFormatARGB32;
    const int bytesPerTexel = floatTarget ? 16 : 4;
    const size_t faceBytes = size_t(resolution) * size_t(resolution) * size_t(bytesPerTexel);
    // All six faces are held here until the last has been read, which is what keeps the output
    // untouched when a later face fails.
    dynamic_array<uint8_t> faces(faceBytes * 6, kMemTempAlloc);
    bool readBack = true;
    // The first failed read-back ends the loop; the remaining faces are not drawn.
    for (int face = 0; face < 6 && readBack; ++face)
    {
        Matrix4x4f view;
        // The axes are orthonormal, so the transposed basis is also its inverse, which is what a
        // view matrix needs.
        view.SetBasisTransposed(kFaceAxes[face][0], kFaceAxes[face][1], kFaceAxes[face][2]);
        device.SetViewMatrix(view);
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetWorldMatrix(identity);
        const float clearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // One target serves all six faces, so each starts from a clear; otherwise the previous
        // face could show through.
        device.Clear(7, clearColor, 1.0f, 0);
        // When the material cannot draw the single face, the whole sky is drawn instead and the
        // view matrix alone decides which part lands in the target.
        if (!DrawSkyboxMaterialFace(sky, device, kFaceSkyPass[face]))
            DrawSkyboxMaterial(sky, device);
        // Each face goes to its own slice of the block, face 3 starting at 3 × faceBytes. It must
        // be read before the next turn of the loop clears the target.
        const ReadbackImageDesc desc{faces.data() + face * faceBytes, resolution, resolution, resolution * bytesPerTexel,
                                     imageFormat};
        readBack = device.ReadbackImage(desc, 0, 0, resolution, resolution, 0, 0);
    }

    // Runs after success and failure alike, before the result is looked at, so a failed read-back
    // still restores the camera state and gives the target back.
    device.SetUserBackfaceMode(false);
    RestoreCameraRenderState(saved, GetShaderGlobalState());
    GetTempRenderTextureManager()->ReleaseTempBuffer(target);
    frame.End();
    if (!readBack)
        return false;
    // The ambient intensity is applied only here, through the multiplier, not while drawing.
    for (int face = 0; face < 6; ++face)
        CopyFaceToEnvironment(FaceImage{faces.data() + face * faceBytes, imageFormat, resolution}, face, intensity, output);
    return true;
}
} // namespace

// Dispatches on the ambient mode. Skybox mode without a usable material falls through to the flat
// colour, but a capture that was started and failed returns false and is not replaced by it.
bool RenderGIEnvironment(int resolution, float* output)
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    if (settings == nullptr || output == nullptr || resolution <= 0)
        return false;
    const RenderSettingsData& data = settings->GetData();
    if (data.m_AmbientMode == RenderSettings::kAmbientSkybox)
    {
        // An ID of 0 means no sky material is set; a set one can still fail to resolve. Both cases
        // leave this block.
        const InstanceID skyID = data.m_SkyboxMaterial.GetInstanceID();
        if (Material* sky = skyID != 0 ? PPtr<Material>(skyID).Resolve() : nullptr)
            return CaptureSkyEnvironment(*sky, data.m_AmbientIntensity, resolution, output);
    }
    if (data.m_AmbientMode == RenderSettings::kAmbientTrilight)
        FillTrilightEnvironment(data, resolution, output);
    else
        FillFlatEnvironment(data, resolution, output);
    return true;
}

const GIKit::FalloffTable& GetGILightFalloffTable()
{
    static const GIKit::FalloffTable table = [] {
        GIKit::FalloffTable made;
        // The first two entries are fixed at zero. The sample distances fall from about 0.68 to
        // 0.07, so the entries after them run from far to near.
        made.values[0] = 0.0f;
        made.values[1] = 0.0f;
        // The attenuation takes a squared distance: i = 6 samples 0.25, passes 0.0625 and fills
        // entry 8.
        for (int i = 0; i < 13; ++i)
            made.values[2 + i] = ComputeLightAttenuation(kFalloffSamples[i] * kFalloffSamples[i]);
        return made;
    }();
    return table;
}

// Fills the record step by step, so after a false return it may be only partly written: a spot
// light with zero bounce has its type set and nothing else. Callers must go by the return value,
// not by the type.
bool ConvertLightToGIKit(const Light& light, GIKit::InputLight& record)
{
    switch (light.GetType())
    {
        case Light::kSpot:
            record.type = GIKit::kInputLightSpot;
            break;
        case Light::kPoint:
            record.type = GIKit::kInputLightPoint;
            break;
        case Light::kDirectional:
            record.type = GIKit::kInputLightDirectional;
            break;
        default:
            record.type = GIKit::kInputLightNone;
            return false;
    }
    const float bounce = light.GetBounceIntensity();
    if (bounce == 0.0f)
        return false;

    const Vector3f position = light.GetLocalToWorldMatrix().GetPosition();
    record.position = GIKit::Vector4{position.x, position.y, position.z, 1.0f};
    if (light.GetType() == Light::kPoint)
    {
        // A point light shines equally in all directions, so its direction is cleared rather than
        // left from an earlier use of the record.
        record.direction = GIKit::Vector4{};
    }
    else
    {
        const Vector3f forward = light.GetWorldForward();
        record.direction = GIKit::Vector4{forward.x, forward.y, forward.z, 0.0f};
    }
    const ColorRGBA& color = light.GetColor();
    // Intensity and bounce are multiplied in before the gamma conversion, so they act on the gamma
    // value: 0.5 at scale 2 becomes 1.0 and stays 1.0, where converting first would give about
    // 0.43. Alpha is scaled but not converted.
    const float scale = light.GetIntensity() * bounce;
    record.colour = GIKit::Vector4{GammaToLinearSpace(color.r * scale), GammaToLinearSpace(color.g * scale),
                                   GammaToLinearSpace(color.b * scale), color.a * scale};
    record.reserved = 0;
    record.range = light.GetRange();
    if (light.GetType() == Light::kSpot)
    {
        // Degrees to radians, still the full cone angle: 90 becomes about 1.571.
        const float angle = light.GetSpotAngle() / 360.0f * 2.0f * float(M_PI);
        record.spotAngle = angle;
        // Narrows the cone by scaling the tangent of its half angle, not the angle: for 90 degrees
        // the tangent is 1, atan(0.71875) is about 35.7 degrees, and the inner cone comes to about
        // 71.4.
        record.innerSpotAngle = 2.0f * std::atan(0.71875f * std::tan(angle * 0.5f));
    }
    else
    {
        record.spotAngle = 0.0f;
        record.innerSpotAngle = 0.0f;
    }
    // A plain pointer is enough, since the table is a function static that outlives the records.
    record.falloffTable = &GetGILightFalloffTable();
    return true;
}

// Renders at twice the albedo size on each side and lets the meta pass halve the result once, so a
// 32 × 16 system is drawn at 64 × 32. The data is found by the radiosity hash, its renderers by
// the input hash.
bool UpdateSystemAlbedoAndEmission(RadiosityDataManager& repository, const RealtimeGISystemInformation& system,
                                   bool renderEmission, bool emissionFlag)
{
    SystemRadiosityData* data = repository.FindSystem(system.radiositySystemHash);
    int32_t width = 0, height = 0;
    if (data == nullptr || !data->GetAlbedoSize(width, height) || data->GetAlbedoBuffer() == nullptr ||
        data->GetEmissionBuffer() == nullptr)
        return false;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    // One block serves both renders: albedo is copied out before emission overwrites it. Its size
    // is that of the halved image, four bytes a texel.
    auto* rendered = static_cast<uint8_t*>(ZOLVA_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16));

    dynamic_array<GIMetaPassInstance> instances(kMemTempAlloc);
    // Without lightmap settings the list stays empty and the render still runs, giving a cleared
    // image.
    if (LightmapSettings* settings = GetLightmapSettingsPtr())
    {
        const RealtimeGISceneMapping& mapping = settings->GetRealtimeGISceneMapping();
        const int index = mapping.FindSystemIndex(system.inputSystemHash);
        const RealtimeGIRendererInformation* renderers = mapping.GetRenderersOfSystem(index);
        for (int i = 0; renderers != nullptr && i < mapping.GetRendererCountOfSystem(index); ++i)
        {
            GIMetaPassInstance instance;
            instance.instanceID = renderers[i].renderer.GetInstanceID();
            // Null for a terrain, which has another class ID; the terrain lookup below handles
            // that case.
            const MeshRenderer* renderer = FindMeshRendererByInstanceID(instance.instanceID);
            Vector4f st = GetDynamicLightmapSTForRenderer(renderer, renderers[i]);
            // A terrain split into chunk systems draws the chunk of this system, placed within
            // the terrain's own realtime lightmap rectangle.
            Vector4f chunk(1, 1, 0, 0);
            Object* terrain = FindTerrainByInstanceID(instance.instanceID);
            ITerrainManager* terrains = GetITerrainManager();
            if (terrain != nullptr && terrains != nullptr &&
                mapping.GetTerrainChunkUVST(chunk, instance.instanceID, system.inputSystemHash))
            {
                const Vector4f c = terrains->GetChunkDynamicUVST(*terrain);
                // Nests the chunk's rectangle in the terrain's: scales multiply, and the chunk's
                // offset is scaled before it is added. On one axis, scale 0.5 and offset 0.25 with
                // a chunk of scale 0.5 and offset 0.5 give scale 0.25 and offset 0.5.
                st = Vector4f(st.x * c.x, st.y * c.y, st.z + st.x * c.z, st.w + st.y * c.w);
            }
            const float scaleOffset[4] = {st.x, st.y, st.z, st.w};
            memcpy(instance.atlasScaleOffset, scaleOffset, sizeof(scaleOffset));
            const float chunkScaleOffset[4] = {chunk.x, chunk.y, chunk.z, chunk.w};
            memcpy(instance.terrainScaleOffset, chunkScaleOffset, sizeof(chunkScaleOffset));
            instances.push_back(instance);
        }
    }

    // The chart map only applies when it covers the rendered image texel for texel.
    const GIIndexMap* grid = data->ecmGrid;
    // Compared with the doubled size because dilation, which reads the map, runs before the image
    // is halved. With null charts dilation ignores chart borders.
    const uint32_t* charts =
        grid != nullptr && grid->data != nullptr && grid->width == 2 * width && grid->height == 2 * height ? grid->data : nullptr;
    const int count = int(instances.size());
    bool ok = RenderGIAlbedo(2 * width, 2 * height, instances.data(), count, rendered, 1, 1, kGIMetaAlbedo, true, charts);
    if (ok)
    {
        memcpy(data->GetCurrentAlbedoBuffer(), rendered, bytes);
        if (!renderEmission)
        {
            memset(data->GetCurrentEmissionBuffer(), 0, bytes);
        }
        else
        {
            const int flags = emissionFlag ? kGIMetaRealtimeEmission | kGIMetaBakedEmission : kGIMetaRealtimeEmission;
            // On failure the new albedo stays in place and the emission buffer keeps its earlier
            // contents, while the function returns false.
            ok = RenderGIEmission(2 * width, 2 * height, instances.data(), count, rendered, 1, 1, flags, true, charts);
            if (ok)
                memcpy(data->GetCurrentEmissionBuffer(), rendered, bytes);
        }
    }
    // No path returns between the allocation and this line, so a new early return above would have
    // to free the block too.
    ZOLVA_FREE(kMemTempAlloc, rendered);
    return ok;
}

// Hands the colour to the kit, which writes into the system's current emission buffer; nothing is
// rendered.
bool SetInstanceEmissiveColor(const Hash128& instanceHash, SystemRadiosityData* system, const ColorRGBA& color)
{
    int32_t width = 0, height = 0;
    if (system == nullptr || !system->GetAlbedoSize(width, height) || system->GetEmissionBuffer() == nullptr ||
        system->albedoWorkspace == nullptr)
        return false;
    const ColorRGBA linear = GammaToLinearSpace(color);
    const GIKit::Vector4 colour{linear.r, linear.g, linear.b, linear.a};
    // The scratch size depends on this system's albedo workspace, so it is asked for on each call;
    // the block is freed once the kit returns, whatever the result.
    const size_t workspaceSize = GIKit::GetEmissiveColorWorkspaceSize(*system->albedoWorkspace);
    void* workspace = ZOLVA_MALLOC_ALIGNED(kMemTempAlloc, workspaceSize, 8);

    GIKit::Guid instance;
    // The 16 hash bytes are split into two 8-byte halves in memory order, the first into a and the
    // second into b. They must be laid out like this to name the same instance to the kit.
    memcpy(&instance.a, instanceHash.bytes, 8);
    memcpy(&instance.b, instanceHash.bytes + 8, 8);
    GIKit::Mask128 allBits;
    allBits.words[0] = ~uint64_t(0);
    allBits.words[1] = ~uint64_t(0);
    const GIKit::Vector4 kitScale{97.0f, 97.0f, 97.0f, 97.0f};
    const GIKit::Vector4 zero{};
    const bool ok = GIKit::UpdateEmissiveColor(system->albedoWorkspace, nullptr, system->GetCurrentEmissionBuffer(),
                                               GIKit::AlbedoTextureSize{width, height}, instance, allBits, allBits, kitScale,
                                               zero, colour, zero, &kitScale, workspace);
    ZOLVA_FREE(kMemTempAlloc, workspace);
    return ok;
}
