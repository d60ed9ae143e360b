/*
 * Draws with cached debug materials by setting a material's properties and the lightmap built-ins
 * first, then its pass, then sending geometry. The overlay saves the device state and switches to
 * a zero-to-one orthographic projection. Inside that it lays down a frame quad, the texture quad
 * and finally the chart wireframe. The chart drawing sets no viewport or matrices of its own, so
 * it lands on the texture because it runs while the overlay's are still in force. The bounds box
 * instead relies on the view and projection that its caller left on the device.
 */
#include "Runtime/Lighting/RealtimeGI/GIDebugDrawing.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Cameras/DeviceViewport.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// Shared by the chart wireframe and the bounds box; the alpha of 95/255 is about 0.37.
const ColorRGBA kChartColor(125.0f / 255.0f, 176.0f / 255.0f, 250.0f / 255.0f, 95.0f / 255.0f);
const ColorRGBA kScaledFrameColor(1.0f, 1.0f, 1.0f, 1.0f);
const ColorRGBA kUnscaledFrameColor(242.0f / 255.0f, 184.0f / 255.0f, 68.0f / 255.0f, 1.0f);

} // namespace

// Finds the slot by comparing names, so a name outside the table gives null and creates nothing.
// The pointers returned are shared: a property set by one drawing stays on the material for the
// next, so each user sets what it depends on before calling SetPass.
Material* GetGIDebugMaterial(const char* shaderName)
{
    struct Slot
    {
        const char* name;
        PPtr<Material> material;
    };
    static Slot slots[] = {{"Unlit/Color", {}}, {"Hidden/GIDebug/TextureUV", {}}, {"Hidden/GIDebug/UV1sAsPositions", {}}};
    for (Slot& slot : slots)
    {
        if (strcmp(slot.name, shaderName) != 0)
            continue;
        // The slot holds a PPtr rather than a raw pointer, so a material that has been destroyed
        // resolves to null here and is made again. A failed creation also leaves null in the slot,
        // and the next call retries.
        if (Material* material = slot.material)
            return material;
        slot.material = PPtr<Material>(CreateDebugMaterial(shaderName));
        return slot.material;
    }
    return nullptr;
}

namespace
{
// The device's matrices and viewport, put back when the scope ends.
class SavedDeviceState
{
public:
    // Copies the matrices by value, since the device's own are overwritten while the scope is
    // open. The device is held by reference and must outlive this object.
    explicit SavedDeviceState(GfxDevice& device)
        : m_Device(device),
          m_View(device.GetViewMatrix()),
          m_World(device.GetWorldMatrix()),
          m_Projection(device.GetProjectionMatrix())
    {
        device.GetViewport(m_Viewport);
    }
    // Running in the destructor means that the overlay's early return for a missing texture
    // material restores the state too.
    ~SavedDeviceState()
    {
        m_Device.SetViewport(m_Viewport);
        m_Device.SetViewMatrix(m_View);
        m_Device.SetWorldMatrix(m_World);
        m_Device.SetProjectionMatrix(m_Projection);
    }

private:
    GfxDevice& m_Device;
    int m_Viewport[4];
    Matrix4x4f m_View, m_World, m_Projection;
};

// Takes the rectangle by value because the flip may rewrite it; the caller's coordinates stay
// measured from the bottom.
void SetViewport(GfxDevice& device, RectInt rect)
{
    FlipRectYIfNeeded(device, rect);
    const int viewport[4] = {rect.x, rect.y, rect.width, rect.height};
    device.SetViewport(viewport);
}

// Positions double as texture coordinates: corner (1, 0) samples u = 1, v = 0. The quad fills the
// viewport only under the zero-to-one orthographic projection with identity view and world
// matrices, which the caller must have set. Material properties have to be in place beforehand,
// because SetPass is called here.
void DrawUnitQuad(GfxDevice& device, Material& material)
{
    const ChannelAssigns* channels = material.SetPass(0, GetShaderGlobalState(), material.GetActiveSubShaderIndex());
    if (channels == nullptr)
        return;
    device.ImmediateBegin(kPrimitiveQuads, channels);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& corner : corners)
    {
        device.ImmediateTexCoordAll(corner[0], corner[1], 0.0f);
        device.ImmediateVertex(corner[0], corner[1], 0.0f);
    }
    device.ImmediateEnd();
}

// The texture material's "_Decode_HDR", "_ConvertToLinearSpace" and "_StaticUV1" for a GI data
// kind.
void SetTextureKindSettings(Material& material, int dataKind)
{
    const float gammaToLinear = GetActiveColorSpace() == 1 ? 0.0f : 1.0f;
    ColorRGBA decode(-1.0f, 1.0f, 0.0f, 0.0f);
    float convert = 0.0f, staticUV1 = 0.0f;
    switch (dataKind)
    {
        case 2:
            decode.r = 97.0f;
            convert = gammaToLinear;
            break;
        case 3:
            decode.r = 5.0f;
            convert = gammaToLinear;
            break;
        case 5:
            decode.r = 5.0f;
            staticUV1 = 1.0f;
            break;
        case 6:
            staticUV1 = 1.0f;
            break;
        default:
            break;
    }
    // A vector property: stored as given whatever the colour space.
    material.SetColor(FastPropertyName("_Decode_HDR"), decode);
    material.SetFloat(FastPropertyName("_ConvertToLinearSpace"), convert);
    material.SetFloat(FastPropertyName("_StaticUV1"), staticUV1);
}
} // namespace

void SetLightmapScaleOffsetBuiltins(const float (&scaleOffset)[4])
{
    const Vector4f value(scaleOffset[0], scaleOffset[1], scaleOffset[2], scaleOffset[3]);
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    // Both names get the same value, so the result does not depend on which of the two a shader
    // reads. A name the device does not know is skipped.
    for (const char* name : {"zolva_LightmapST", "zolva_DynamicLightmapST"})
    {
        int index = -1;
        if (FindBuiltinVectorParam(name, index))
            values.SetVector(index, value);
    }
}

// Makes a new material on every call and keeps no record of it; GetGIDebugMaterial is the caching
// route. A missing script mapper is treated like a missing shader.
Material* CreateDebugMaterial(const char* shaderName)
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    return shader != nullptr ? Material::CreateMaterialFromShader(shader, Object::kHideAndDontSave) : nullptr;
}

void DrawGITextureOverlay(Texture* texture, int lightmapKind, Object* object, int dataKind, float scale)
{
    if (texture == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // Must come before the first matrix or viewport change below, or the changed state would be
    // what gets restored.
    SavedDeviceState saved(device);
    const float tw = float(texture->GetDataWidth()), th = float(texture->GetDataHeight());
    const Rectf& screen = GetRenderManager().GetWindowRect();
    int w = int(tw), h = int(th);
    if (scale > 0.0f)
    {
        // Fits the texture inside the window less a 10-pixel margin, keeping its aspect. With a
        // 1930 × 1090 window and scale 1 the limits are 1920 × 1080. A 512 × 256 texture has
        // aspect 0.5, so h = min(960, 1080) = 960 and w = 1920. A square one is limited by height:
        // h = min(1920, 1080) = 1080 and w = 1080.
        const int fw = int((float(int(screen.width)) - 10.0f + 0.5f) * scale);
        const int fh = int((float(int(screen.height)) - 10.0f + 0.5f) * scale);
        const float aspect = th / tw;
        h = std::min(int(float(fw) * aspect), fh);
        w = int(float(h) / aspect);
    }
    const int left = int(screen.x);
    Matrix4x4f ortho, identity;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    identity.SetIdentity();
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);

    if (Material* frame = GetGIDebugMaterial("Unlit/Color"))
    {
        frame->SetColor(FastPropertyName("_Color"), scale > 0.0f ? kScaledFrameColor : kUnscaledFrameColor);
        // The frame is a filled quad, one pixel larger than the texture on each side. It has to be
        // drawn first: the texture then covers all but a one-pixel border.
        SetViewport(device, RectInt{left + 4, 4, w + 2, h + 2});
        DrawUnitQuad(device, *frame);
    }
    Material* textured = GetGIDebugMaterial("Hidden/GIDebug/TextureUV");
    if (textured == nullptr)
        return;
    textured->SetTexture(FastPropertyName("_MainTex"), texture);
    SetTextureKindSettings(*textured, dataKind);
    // An identity scale and offset shows the whole texture; without it the built-ins could still
    // hold the values of some earlier draw.
    const float unit[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    SetLightmapScaleOffsetBuiltins(unit);
    SetViewport(device, RectInt{left + 5, 5, w, h});
    DrawUnitQuad(device, *textured);
    // Terrains have no GI mesh without a terrain module; only renderers show their charts.
    if (scale > 0.0f && object != nullptr && object->IsDerivedFrom(kRendererClassID))
        DrawRendererCharts(lightmapKind, *static_cast<Renderer*>(object));
}

// Puts the renderer's lightmap scale and offset into the built-ins and renders its sub-meshes with
// the chart material. The current viewport decides where the charts appear.
void DrawRendererCharts(int lightmapKind, Renderer& renderer)
{
    if (lightmapKind == -1)
        return;
    Material* charts = GetGIDebugMaterial("Hidden/GIDebug/UV1sAsPositions");
    if (charts == nullptr)
        return;
    // Identity is the fallback: it stays when a realtime renderer has no entry in the scene
    // mapping, and when a renderer of another kind has subset indices.
    Vector4f st(1.0f, 1.0f, 0.0f, 0.0f);
    if (lightmapKind == 1)
    {
        const LightmapSettings* settings = GetLightmapSettingsPtr();
        const RealtimeGIRendererInformation* entry =
            settings != nullptr ? const_cast<LightmapSettings*>(settings)->GetRealtimeGISceneMapping().FindRendererInformation(
                                      renderer.GetInstanceID())
                                : nullptr;
        if (entry != nullptr)
            st = GetDynamicLightmapSTForRenderer(&renderer, *entry);
    }
    else if (renderer.GetSubsetIndices().empty())
        st = renderer.GetLightmapST(0);
    charts->SetColor(FastPropertyName("_Color"), kChartColor);
    charts->SetFloat(FastPropertyName("_StaticUV1"), lightmapKind == 0 ? 1.0f : 0.0f);
    const float scaleOffset[4] = {st.x, st.y, st.z, st.w};
    SetLightmapScaleOffsetBuiltins(scaleOffset);
    GfxDevice& device = GetGfxDevice();
    // Wireframe is device state that SavedDeviceState does not cover, so it has to be switched off
    // again after the loop.
    device.SetWireframe(true);
    for (int slot = 0; slot < renderer.GetMaterialCount(); ++slot)
    {
        // The pass is set again for each slot, and a slot whose pass gives no channels is skipped
        // without ending the loop.
        if (const ChannelAssigns* channels = charts->SetPass(0, GetShaderGlobalState(), charts->GetActiveSubShaderIndex()))
            renderer.Render(renderer.GetSubsetIndex(slot), *channels);
    }
    device.SetWireframe(false);
}

void DrawGIBounds(const AABB& bounds)
{
    GfxDevice& device = GetGfxDevice();
    // A copy, because the next SetWorldMatrix replaces the device's matrix. The bounds are already
    // in world space, so the world matrix must be identity while the lines are sent.
    const Matrix4x4f world = device.GetWorldMatrix();
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrix(identity);
    Material* material = GetGIDebugMaterial("Unlit/Color");
    const ChannelAssigns* channels = nullptr;
    if (material != nullptr)
    {
        material->SetColor(FastPropertyName("_Color"), kChartColor);
        channels = material->SetPass(0, GetShaderGlobalState(), material->GetActiveSubShaderIndex());
    }
    if (channels != nullptr)
    {
        const Vector3f& c = bounds.m_Center;
        const Vector3f& e = bounds.m_Extent;
        // The extent is half the box's size, so each side moves out by 1% of that half: centre 0
        // and extent 10 give -10.1 to 10.1. The lines thus stay clear of surfaces lying exactly on
        // the bounds.
        const Vector3f lo(c.x - e.x - 0.01f * e.x, c.y - e.y - 0.01f * e.y, c.z - e.z - 0.01f * e.z);
        const Vector3f hi(c.x + e.x + 0.01f * e.x, c.y + e.y + 0.01f * e.y, c.z + e.z + 0.01f * e.z);
        const float corners[4][2] = {{lo.x, lo.z}, {hi.x, lo.z}, {hi.x, hi.z}, {lo.x, hi.z}};
        // Two closed rings, at the bottom and the top, give eight edges; the modulo joins corner 3
        // back to corner 0. The loop after this adds the four uprights.
        for (float y : {lo.y, hi.y})
        {
            device.ImmediateBegin(kPrimitiveLines, channels);
            for (int i = 0; i < 4; ++i)
            {
                device.ImmediateVertex(corners[i][0], y, corners[i][1]);
                device.ImmediateVertex(corners[(i + 1) % 4][0], y, corners[(i + 1) % 4][1]);
            }
            device.ImmediateEnd();
        }
        for (const auto& corner : corners)
        {
            device.ImmediateBegin(kPrimitiveLines, channels);
            device.ImmediateVertex(corner[0], lo.y, corner[1]);
            device.ImmediateVertex(corner[0], hi.y, corner[1]);
            device.ImmediateEnd();
        }
    }
    // Reached also when the material or its pass is missing, so the caller's world matrix returns
    // in every case.
    device.SetWorldMatrix(world);
}
