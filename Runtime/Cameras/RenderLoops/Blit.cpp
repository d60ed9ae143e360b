/*
 * Draws a full-screen quad through a material, or grabs the active target's pixels when there is a
 * destination but no source. BlitCopy chooses between the two and passes the cached copy material
 * to BlitWithMaterial, which sets the target, binds the source as _MainTex, draws the passes and
 * unbinds the source. The copy material is shared state: it is created on first use and kept for
 * later calls.
 */
#include "Runtime/Cameras/RenderLoops/Blit.h"

#include <string>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderLoops/ImageFilters.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsHelpers.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Usage mode of textures whose storage is larger than their data (video frames).
enum
{
    kTexUsagePaddedStorage = 6
};

const char* const kBlitCopyShaderName = "Hidden/BlitCopy";
const char* const kBlitCopyShaderFile = "Internal-BlitCopy.shader";

PPtr<Material> s_BlitCopyMaterial;

// The script mapper's "Hidden/BlitCopy", else the built-in one; null when neither is there or the
// one found cannot run here. A process without the built-in resources has no built-in shader.
Shader* FindBlitCopyShader()
{
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapper())
        shader = mapper->FindShader(kBlitCopyShaderName);
    BuiltinResourceManager* resources = GetBuiltinResourceManagerPtr();
    // The instance ID is checked first, so GetResource is asked only for a shader the built-in
    // resources list.
    if (shader == nullptr && resources != nullptr && resources->FindInstanceID(Shader::kClassID, kBlitCopyShaderFile) != 0)
        shader = static_cast<Shader*>(resources->GetResource(Shader::kClassID, kBlitCopyShaderFile));
    return shader != nullptr && shader->IsSupported() ? shader : nullptr;
}

int ActivePassCount(Material& material)
{
    Shader* shader = material.GetShader();
    const Quorvel::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    // A count of 0 makes BlitWithMaterial refuse every explicit pass index, since even pass 0 is
    // then out of range.
    if (runtime == nullptr || runtime->subShaders.empty())
        return 0;
    return runtime->subShaders[size_t(shader->GetActiveSubShaderIndex())]->passCount;
}
} // namespace

void SetBlitDestination(RenderTexture* destination, unsigned flags, int cubeFace)
{
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    // Without target surfaces the active targets stay as they were.
    if (!GetImageFilterTargetSurfaces(destination, color, depth))
        return;
    RenderTexture::SetActiveTargets(1, &color, depth, destination, 0, cubeFace, flags);
}

void BlitWithMaterial(Texture* source, RenderTexture* destination, Material& material, int pass, bool setDestination,
                      int cubeFace, ShaderGlobalState& passState)
{
    const RenderTexture* active = RenderTexture::GetActive();
    // This looks at the target active on entry, before SetBlitDestination can replace it. A
    // multisampled one forces the switch even when the caller did not ask for it, and adds the
    // device activation flag.
    const bool multisampled = active != nullptr && active->GetAntiAliasing() > 1;
    if (multisampled || setDestination)
        SetBlitDestination(destination, multisampled ? kActivateDeviceFlag : 0u, cubeFace);

    const int passCount = ActivePassCount(material);
    // Pass -1 means every pass and so gets through; with 3 passes the accepted values are -1 to 2.
    if (pass < -1 || pass >= passCount)
    {
        ErrorString(("Invalid pass number (" + std::to_string(pass) + ") for Graphics.Blit. Material=" +
                     material.GetName() + ", npasses=" + std::to_string(passCount))
                        .c_str());
        return;
    }

    static const FastPropertyName mainTex("_MainTex");
    // With no source, or a material without _MainTex, the material's textures are left alone and
    // the quad uses unflipped, unscaled coordinates.
    const bool setsMainTex = source != nullptr && material.HasProperty(mainTex);
    bool flipped = false;
    float uScale = 1.0f, vScale = 1.0f;
    if (setsMainTex)
    {
        material.SetTexture(mainTex, source);
        flipped = source->GetTexelSizeY() < 0.0f;
        // Only part of a padded texture holds image data, so the quad's coordinates are scaled
        // down to that part. Data of 1920 by 768 in storage of 2048 by 1024 gives scales of 0.9375
        // and 0.75. The size tests keep the divisions away from zero.
        if (source->GetUsageMode() == kTexUsagePaddedStorage && source->GetGLWidth() > 0 && source->GetGLHeight() > 0)
        {
            uScale = float(source->GetDataWidth()) / float(source->GetGLWidth());
            vScale = float(source->GetDataHeight()) / float(source->GetGLHeight());
        }
    }

    GfxDevice& device = GetGfxDevice();
    {
        // The block bounds the life of the saved matrices: they must be saved before the
        // orthographic projection is loaded, and they come back at the closing brace.
        DeviceMatrixState matrices(device);
        LoadFullScreenOrthoMatrix(0, device, -1.0f, 100.0f);
        const int subShader = material.GetShader()->GetActiveSubShaderIndex();
        // For pass -1 and a count of 3 this runs 0, 1, 2; for pass 2 it runs 2 alone. A pass that
        // SetPass returns no channels for is skipped and the loop goes on.
        for (int p = pass < 0 ? 0 : pass; p < (pass < 0 ? passCount : pass + 1); ++p)
        {
            if (const ChannelAssigns* channels = material.SetPass(p, passState, subShader))
                DrawBlitQuad(device, *channels, flipped, uScale, vScale);
        }
    }
    // The material may outlive the source, as the cached copy material does, so it must not keep
    // pointing at it. The property ends as null, not as the value it had before the call.
    if (setsMainTex)
        material.SetTexture(mainTex, nullptr);
}

Material* GetBlitCopyMaterial()
{
    // The material is held by a PPtr and resolved on each call, so if it no longer resolves a new
    // one is made below. A failed shader lookup stores nothing, which lets a later call succeed.
    if (Material* material = s_BlitCopyMaterial.Resolve())
        return material;
    Shader* shader = FindBlitCopyShader();
    if (shader == nullptr)
    {
        ErrorString("Unable to use Blit. Shader is not yet initialized!");
        return nullptr;
    }
    Material* material = Material::CreateMaterialFromShader(shader, Object::kHideAndDontSave);
    s_BlitCopyMaterial = PPtr<Material>(material);
    return material;
}

void BlitCopy(Texture* source, RenderTexture* destination, ShaderGlobalState& passState)
{
    // With both null this branch is still taken: the copy material draws to the back buffer
    // without a source texture. Only a null source with a real destination reaches the grab below.
    if (source != nullptr || destination == nullptr)
    {
        if (Material* material = GetBlitCopyMaterial())
            BlitWithMaterial(source, destination, *material, -1, true, -1, passState);
        return;
    }
    const Camera* camera = GetRenderManager().GetCurrentCamera();
    const Rectf rect = camera != nullptr ? camera->GetCurrentTargetRect()
                                         : Rectf(0.0f, 0.0f, float(destination->GetDataWidth()), float(destination->GetDataHeight()));
    const RectInt pixels = RoundRectToPixels(rect);
    destination->GrabPixels(pixels.x, pixels.y, pixels.width, pixels.height);
}
