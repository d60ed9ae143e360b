/*
 * Makes the depth textures that a deferred camera render passes on to later steps, and fills gaps
 * in the deferred depth. The steps that produce a texture take it from TakeDepthStepTexture, hand
 * it to a slot of the render loop, and return null or leave their outputs alone when they get
 * none. CombineDepthNormals also needs a material that is kept between calls and forgotten at
 * engine clean-up. The leftovers step takes no texture: it draws into surfaces its caller
 * supplies.
 */
#include "Runtime/Cameras/RenderLoops/DeferredDepthSteps.h"

#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/RenderLoops/Blit.h"
#include "Runtime/Cameras/RenderLoops/PerObjectShaderParams.h"
#include "Runtime/Cameras/RenderLoops/RenderLoop.h"
#include "Runtime/Cameras/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/Cameras/RendererLighting.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Meshes/BaseRenderer.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Runtime/Pass.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"

namespace
{
enum
{
    // The steps use different slots, so the loop can hold all of their textures at the same time.
    kSlotDepthNormals = 4,
    kSlotDeferredDepth = 5,
    kSlotBasePassDepth = 6,
    kColorFormatARGB32 = 0,
    kColorFormatDepth = 1,
    kDepthWithStencil = 2,
    kPointFilter = 0
};

const char* const kCombineShaderName = "Hidden/Internal-CombineDepthNormals";
const char* const kCombineShaderFile = "Internal-CombineDepthNormals.shader";

// Held through a PPtr and not as a raw pointer, so a material destroyed elsewhere resolves to null
// and is made again on the next request.
PPtr<Material> s_CombineMaterial;

// Only forgets the reference; the material itself is not destroyed here.
void ReleaseCombineDepthNormalsMaterial(void*)
{
    s_CombineMaterial = PPtr<Material>();
}
RuntimeInitCallbacks::Registration s_CombineMaterialCleanup(nullptr, ReleaseCombineDepthNormalsMaterial, 0);

// Null stands for no pool, no buffer or a failed creation, so callers must test the result before
// using it. Point filtering matters because averaging neighbouring depths would give a depth that
// belongs to no surface.
RenderTexture* TakeDepthStepTexture(int depthFormat, int colorFormat, uint32_t flags, const char* name)
{
    TempRenderTextureManager* pool = GetTempRenderTextureManager();
    RenderTexture* texture = pool != nullptr ? pool->GetTempBuffer(-1, -1, depthFormat, colorFormat, flags,
                                                                   TempRenderTextureManager::kReadWriteLinear, 1)
                                             : nullptr;
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    texture->SetFilterMode(kPointFilter);
    if (!texture->Create())
        return nullptr;
    return texture;
}

// The script mapper's combine shader, else the built-in one; null when neither is there or runs.
Shader* FindCombineShader()
{
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapper())
        shader = mapper->FindShader(kCombineShaderName);
    BuiltinResourceManager* resources = GetBuiltinResourceManagerPtr();
    // Asking for the instance ID first keeps a missing shader silent, since GetResource is called
    // only for a file that is known to exist. A shader found by the mapper ends the search even
    // when it turns out to be unsupported; the built-in one is not tried after it.
    if (shader == nullptr && resources != nullptr && resources->FindInstanceID(Shader::kClassID, kCombineShaderFile) != 0)
        shader = static_cast<Shader*>(resources->GetResource(Shader::kClassID, kCombineShaderFile));
    return shader != nullptr && shader->IsSupported() ? shader : nullptr;
}

} // namespace

Material* GetCombineDepthNormalsMaterial()
{
    if (Material* material = s_CombineMaterial.Resolve())
        return material;
    // A failed search is not remembered, so the shader is looked up again on each call until a
    // material exists.
    Shader* shader = FindCombineShader();
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterialFromShader(shader, Object::kHideAndDontSave);
    s_CombineMaterial = PPtr<Material>(material);
    return material;
}

namespace
{
bool HasShadowCasterPass(const RenderObjectData& object)
{
    if (object.shader == nullptr)
        return false;
    // The index is masked before it is compared, because the field carries other bits too. An
    // object whose subshader was not resolved yet uses the one the shader has active now.
    int subShader = object.subShaderIndex & kSubShaderIndexMask;
    if (subShader == kSubShaderUnresolved)
        subShader = object.shader->GetActiveSubShaderIndex();
    int passIndex = -1;
    return object.shader->GetShadowCasterPassToUse(subShader, passIndex) != nullptr;
}
} // namespace

void ResolveDeferredDepth(GfxDevice& device, RenderLoop& loop, int depthFormat, RenderTexture*& depthSource,
                          TextureID& depthTexture, bool& depthIsSeparate)
{
    // Both OpenGL ES 3.x and desktop OpenGL core go on from here; other renderers keep the depth
    // source they came with.
    const int renderer = device.GetRenderer();
    if (renderer != kGfxRendererOpenGLES3x && renderer != kGfxRendererOpenGLCore)
        return;
    RenderTexture* resolved =
        TakeDepthStepTexture(depthFormat, kColorFormatDepth, TempRenderTextureManager::kTempDepthOption, "Deferred Depth");
    // The three outputs are written together, and only once a texture exists, so the caller never
    // sees a half-switched depth source.
    if (resolved == nullptr)
        return;
    loop.SetTempRenderTexture(kSlotDeferredDepth, resolved);
    device.ResolveDepthIntoTexture(resolved->GetColorSurface(), resolved->GetDepthSurface());
    depthSource = resolved;
    depthTexture = resolved->GetTextureID();
    depthIsSeparate = true;
}

// Nothing here checks the graphics device, so choosing when this step is needed is left to the
// caller. The new texture is still the active target on return.
RenderTexture* RenderBasePassDepth(RenderLoop& loop, const dynamic_array<RenderObjectData>& objects,
                                   const int32_t* order, size_t count, ShaderGlobalState& passState)
{
    RenderTexture* texture = TakeDepthStepTexture(kDepthWithStencil, kColorFormatDepth, 0, "Deferred BasePassDepth");
    if (texture == nullptr)
        return nullptr;
    RenderTexture::SetActive(texture, 0, -1, 0);
    loop.SetTempRenderTexture(kSlotBasePassDepth, texture);
    GfxDevice& device = GetGfxDevice();
    const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    device.Clear(7, clear, 1.0f, 0);
    device.SetViewMatrix(loop.worldToCamera);

    for (size_t i = 0; i < count; ++i)
    {
        // The order array holds indices into objects: with order {2, 0} and count 2, objects[2] is
        // drawn first and then objects[0]. Each index must be valid, as none is checked.
        const RenderObjectData& object = objects[size_t(order[i])];
        const Quorvel::RuntimeShader* runtime = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
        // A missing shader, a missing runtime shader and a missing pre-pass subshader all end as
        // -1, so one test skips them all.
        const int subShader = runtime != nullptr ? runtime->pathSubShader[Quorvel::kPathLightPrepass] : -1;
        if (subShader < 0)
            continue;
        const VisibleNode& node = *object.visibleNode;
        // The fade goes into the pass state before SetPassWithShader applies the pass with that
        // state.
        SetLODFadeParams(device, passState, node.lodFade);
        const Quorvel::SubShader& passes = *runtime->subShaders[size_t(subShader)];
        for (int p = 0; p < passes.passCount; ++p)
        {
            if (passes.passes[size_t(p)]->state.lightMode != Quorvel::kLightModePrepassBase)
                continue;
            // p indexes the passes of this subshader, so both numbers must be passed together. A
            // pass that cannot be applied is skipped and the object's remaining passes are still
            // tried.
            const ChannelAssigns* channels = object.material->SetPassWithShader(p, object.shader, passState, subShader);
            if (channels == nullptr)
                continue;
            SetWorldMatrixAndType(node.worldMatrix, node.transformType);
            node.renderer->Render(object.subsetIndex, *channels);
        }
    }
    return texture;
}

void RenderLeftoversIntoDeferredDepth(RenderTexture* cameraTarget, const dynamic_array<RenderObjectData>& leftovers,
                                      RenderSurfaceBase* color, RenderSurfaceBase* depth, bool allObjects,
                                      ShaderGlobalState& passState)
{
    if (leftovers.empty())
        return;
    // Points at the caller's list when everything is drawn, which saves a copy. The filtered list
    // is declared outside the branch because this pointer may refer to it until the draw below.
    const dynamic_array<RenderObjectData>* drawn = &leftovers;
    dynamic_array<RenderObjectData> receivers(kMemRenderer);
    if (!allObjects)
    {
        // A starting guess, not a limit: 100 leftovers reserve room for 25 receivers and the array
        // grows past that if needed.
        receivers.reserve(leftovers.size() / 4);
        for (const RenderObjectData& object : leftovers)
        {
            if (object.visibleNode->renderer->GetReceiveShadows() && HasShadowCasterPass(object))
                receivers.push_back(object);
        }
        // Returning before the targets are set leaves the active render target as it was.
        if (receivers.empty())
            return;
        drawn = &receivers;
    }
    RenderTexture::SetActiveTargets(1, &color, depth, cameraTarget, 0, -1, 0);
    GfxDevice& device = GetGfxDevice();
    const bool bias = GetGraphicsCaps().needsLeftoverDepthBias;
    // The bias is global device state, so it is set back to zero right after the draw; otherwise
    // it would shift the depth of later draws as well.
    if (bias)
        device.SetGlobalDepthBias(1.0f, 0.0f);
    RenderDepthFromList(*drawn, nullptr, -1, passState);
    if (bias)
        device.SetGlobalDepthBias(0.0f, 0.0f);
}

RenderTexture* CombineDepthNormals(RenderLoop& loop, ShaderGlobalState& passState)
{
    // The material comes first, so no pooled texture is taken when the shader is unavailable.
    Material* material = GetCombineDepthNormalsMaterial();
    if (material == nullptr)
        return nullptr;
    RenderTexture* texture = TakeDepthStepTexture(0, kColorFormatARGB32, 0, "Camera DepthNormals");
    if (texture == nullptr)
        return nullptr;
    RenderTexture::SetActive(texture, 0, -1, 0);
    // The encoding of a normal facing the camera at the far plane.
    const float facing[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    GetGfxDevice().Clear(1, facing, 1.0f, 0);
    // No source texture is passed, so the textures the shader reads must already be bound when
    // this step runs.
    BlitWithMaterial(nullptr, texture, *material, 0, false, -1, passState);
    loop.SetTempRenderTexture(kSlotDepthNormals, texture);
    passState.sheet.SetTexture(FastPropertyName("_CameraDepthNormalsTexture"), texture);
    return texture;
}
