/*
 * Turns rendered cubes into reflections by drawing one quad per cube face. PlanConvolveCube works
 * out the list of draws from plain numbers without touching the device, and ConvolveCube then
 * draws that list in order through RenderCubeFace. The order matters, because a blur reads the mip
 * written just before it, usually in the other texture. BlendCubes uses RenderCubeFace directly
 * and needs no plan. The materials are state shared by the whole file, built on first use by
 * GetCubeMaterial and kept until ReleaseCubeTextureMaterials.
 */
#include "Runtime/Lighting/CubeTexturePasses.h"

#include <cmath>

#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GfxDeviceFrameScope.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// The values index both kShaderFiles and s_Materials, so a new material needs its shader file at
// the same position.
enum CubeMaterial
{
    kBlurMaterial,
    kCopyMaterial,
    kBlendMaterial,
    kCubeMaterialCount
};

// The built-in resource of each pass's shader, whose text names it "Hidden/CubeBlur" and so on.
const char* const kShaderFiles[kCubeMaterialCount] = {"Internal-CubeBlur.shader", "Internal-CubeCopy.shader",
                                                      "Internal-CubeBlend.shader"};
PPtr<Material> s_Materials[kCubeMaterialCount];

// Each face drawn moves a step nearer, so a later face of one call is never hidden by an earlier.
const float kDepthStep = 1.0f / 65536.0f;
// Just below 1, the depth that RenderCubeFace clears to.
const float kFirstDepth = 1.0f - kDepthStep;

// The corners (0, 0), (1, 0), (1, 1), (0, 1) of each face's quad as cube directions.
const float kFaceDirections[6][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}}, {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}}, {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}, {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}}, {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}}, {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}}};

// Made once, hidden; null while the shader is missing (the pass is then skipped).
Material* GetCubeMaterial(CubeMaterial which)
{
    // A reference that no longer resolves falls through, and the material is built again.
    if (Material* material = s_Materials[which].Resolve())
        return material;
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    // Looks the shader up before loading it. A miss is not remembered, so the next call tries
    // again.
    if (resources.FindInstanceID(Shader::kClassID, kShaderFiles[which]) == 0)
        return nullptr;
    auto* shader = static_cast<Shader*>(resources.GetResource(Shader::kClassID, kShaderFiles[which]));
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterialFromShader(shader, Object::kHideAndDontSave);
    s_Materials[which] = PPtr<Material>(material);
    return material;
}

// Appends one copy of the pass for each face whose bit is set, in face order: a mask of 33 (bits 0
// and 5) adds faces 0 and 5. An empty mask adds nothing.
void AddFacePasses(CubeConvolutionPlan& plan, int faceMask, const CubeFacePass& pass)
{
    for (int face = 0; face < 6; ++face)
    {
        if ((faceMask & (1 << face)) == 0)
            continue;
        CubeFacePass facePass = pass;
        facePass.face = face;
        plan.passes.push_back(facePass);
    }
}

// A copy goes from one texture to the other. Face 0 is a placeholder that AddFacePasses
// overwrites.
CubeFacePass CopyPass(bool fromA, int mip, float level)
{
    return CubeFacePass{CubeFacePass::kCopy, fromA, !fromA, mip, 0, level, 0.0f};
}
} // namespace

void PlanConvolveCube(int width, int mipCount, bool sameTexture, bool noCopy, int faceMask, int firstMip, int lastMip,
                      bool final, CubeConvolutionPlan& plan)
{
    plan = CubeConvolutionPlan();
    // The blur chain: mip i from mip i - 1, odd mips into B and even ones into A.
    bool reachedOnePixel = false;
    // The width of the mip being written. It halves while texel doubles, so texel stays 1 / h:
    // width 128 starts mip 1 at 64 and 1/64.
    int h = width / 2;
    float texel = h > 0 ? 1.0f / float(h) : 0.0f;
    for (int i = 1; h >= 1 && i < mipCount; ++i, h /= 2, texel *= 2.0f)
    {
        if (lastMip >= 0 && i > lastMip)
            continue;
        if (i < firstMip)
        {
            // An even firstMip is blurred out of B, so the odd mip before it must be there first.
            // For firstMip 4, mip 3 is copied from A to B; for firstMip 3 the source, mip 2, is
            // read from A and needs no copy.
            if (i == firstMip - 1 && !sameTexture && (i & 1) != 0 && !noCopy)
                AddFacePasses(plan, faceMask, CopyPass(true, i, float(i)));
            continue;
        }
        const bool odd = (i & 1) != 0;
        AddFacePasses(plan, faceMask, CubeFacePass{CubeFacePass::kBlur, odd, !odd, i, 0, float(i - 1), texel});
        // Overwritten by each blurred mip, so it ends up telling whether the last one was 1 x 1.
        // The final resampling below depends on that.
        reachedOnePixel = h == 1;
    }

    if (final && reachedOnePixel)
    {
        // B takes the whole chain, then A's mips resample it at levels growing with roughness.
        for (int m = 0; m < mipCount && (width >> m) > 0; ++m)
        {
            // The odd mips from firstMip on are in B already from the blur. With firstMip 3 this
            // copies mips 0, 1, 2, 4, 6 and so on.
            if (m < firstMip || (m & 1) == 0)
                AddFacePasses(plan, faceMask, CopyPass(true, m, float(m)));
        }
        plan.trilinearB = true;
        const int lastIndex = mipCount - 1;
        for (int o = 1; o < mipCount && (width >> o) > 0; ++o)
        {
            // The level is a base-2 logarithm with straight lines between the powers of two. For
            // width 128 and 8 mips, mip 1 gives u = (1/7)^1.5 * 256 = 13.8; k stops at 3, power is
            // 8, and the level is 2 + 5.8 / 8 = 2.73.
            const float u = std::pow(float(o) / float(lastIndex), 1.5f) * 2.0f * float(width);
            // Kept for mips one pixel wide, which skip the formula.
            float level = 7.0f;
            if ((width >> o) >= 2)
            {
                int k = 0;
                while (k < 8 && float(1 << (k + 1)) <= u)
                    ++k;
                const float power = float(1 << k);
                level = float(k - 1) + (u - power) / power;
            }
            AddFacePasses(plan, faceMask, CopyPass(false, o, level));
        }
        // Bit 32 is face 5, so a caller that spreads the faces over several calls gets a true
        // result from the one that includes the last face.
        plan.result = (faceMask & 32) != 0;
        return;
    }

    // The odd mips of the chain went into B: copy them back to A.
    if (sameTexture || width < 2)
        return;
    bool wroteOnePixel = false;
    h = width / 2;
    // Visits the odd mips only, hence a quarter of the width per step: width 128 gives 64, 16, 4
    // and 1 for mips 1, 3, 5 and 7.
    for (int i = 1; h >= 1 && i < mipCount; i += 2, h /= 4)
    {
        if (i < firstMip || (lastMip >= 0 && i > lastMip))
            continue;
        AddFacePasses(plan, faceMask, CopyPass(false, i, float(i)));
        wroteOnePixel = wroteOnePixel || h == 1;
    }
    plan.result = wroteOnePixel && (faceMask & 32) != 0;
}

int ConvolveCube(RenderTexture* a, RenderTexture* b, bool noCopy, int faceMask, int firstMip, int lastMip, bool final)
{
    if (a == nullptr || b == nullptr)
        return -1;
    Material* blur = GetCubeMaterial(kBlurMaterial);
    Material* copy = GetCubeMaterial(kCopyMaterial);
    if (blur == nullptr || copy == nullptr)
        return -1;
    CubeConvolutionPlan plan;
    // Passing the same texture twice is allowed: the plan then leaves out the copies between the
    // pair around the blur chain.
    PlanConvolveCube(a->GetDataWidth(), a->CountMipmaps(), a == b, noCopy, faceMask, firstMip, lastMip, final, plan);

    // Each mip is read at an exact level; sampling between levels is for the finished texture.
    a->SetFilterMode(0);
    b->SetFilterMode(0);
    GfxDevice& device = GetGfxDevice();
    DeviceMatrixState savedMatrices(device);
    GfxDeviceFrameScope frame(device);
    const FastPropertyName mainTex("_MainTex"), level("_Level"), levelBias("_LevelBias"), texel("_Texel"), scale("_Scale"),
        radius("_Radius");
    float z = kFirstDepth;
    for (const CubeFacePass& pass : plan.passes)
    {
        Material& material = pass.kind == CubeFacePass::kBlur ? *blur : *copy;
        material.SetTexture(mainTex, pass.readsA ? a : b);
        material.SetFloat(level, pass.level);
        // The distance from the written mip to the level read: -1 for a blur, 0 for a plain copy,
        // 1.73 when mip 1 is resampled at level 2.73.
        material.SetFloat(levelBias, pass.level - float(pass.mip));
        if (pass.kind == CubeFacePass::kBlur)
        {
            material.SetFloat(texel, pass.texel);
            material.SetFloat(scale, 1.0f);
            material.SetFloat(radius, 3.0f);
        }
        RenderCubeFace(device, material, pass.writesA ? a : b, pass.mip, pass.face, z);
        // Runs on across all passes of the call. A final plan for width 128 with 8 mips, all faces
        // and firstMip 1 has 108 passes, so z falls by less than 0.002.
        z -= kDepthStep;
    }
    RenderTexture::SetActive(nullptr, 0, -1, 0);
    if (plan.trilinearB)
        b->SetFilterMode(2);
    if (plan.result)
        a->SetFilterMode(2);
    return plan.result ? 1 : 0;
}

bool BlendCubes(Texture* a, Texture* b, RenderTexture* destination, float t)
{
    Material* blend = GetCubeMaterial(kBlendMaterial);
    if (blend == nullptr || destination == nullptr)
        return false;
    blend->SetTexture(FastPropertyName("_TexA"), a);
    blend->SetTexture(FastPropertyName("_TexB"), b);
    // Clamps t to 0..1; a NaN becomes 0, because fmax returns its other argument.
    blend->SetFloat(FastPropertyName("_value"), std::fmin(std::fmax(t, 0.0f), 1.0f));
    GfxDevice& device = GetGfxDevice();
    DeviceMatrixState savedMatrices(device);
    const FastPropertyName level("_Level");
    blend->SetFloat(FastPropertyName("_LevelBias"), 0.0f);
    // A destination without mips gets its top level only.
    const int mipCount = destination->HasMipMap() ? destination->CountMipmaps() : 1;
    for (int mip = 0; mip < mipCount && (destination->GetDataWidth() >> mip) > 0; ++mip)
    {
        blend->SetFloat(level, float(mip));
        for (int face = 0; face < 6; ++face)
            RenderCubeFace(device, *blend, destination, mip, face, kFirstDepth);
    }
    RenderTexture::SetActive(nullptr, 0, -1, 0);
    return true;
}

// The caller must have set the material's properties already, since SetPass applies them here. The
// target stays active on return, so callers reset it after their last face.
void RenderCubeFace(GfxDevice& device, Material& material, RenderTexture* target, int mip, int face, float z)
{
    RenderTexture::SetActive(target, mip, face, 0);
    // Some devices keep stale tiles of a target they were not told to clear.
    if (GetGraphicsCaps().clearBeforeRenderingToTarget)
    {
        const float color[4] = {1.0f, 0.0f, 0.0f, 0.0f};
        device.Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
    }
    LoadFullScreenOrthoMatrix(0, device, -1.0f, 100.0f);
    // Without channels the pass cannot be drawn, and the face keeps what the target held or was
    // cleared to.
    const ChannelAssigns* channels = material.SetPass(0, GetShaderGlobalState(), material.GetActiveSubShaderIndex());
    if (channels == nullptr)
        return;
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    device.ImmediateBegin(kPrimitiveQuads, channels);
    for (int corner = 0; corner < 4; ++corner)
    {
        const float* direction = kFaceDirections[face][corner];
        device.ImmediateTexCoordAll(direction[0], direction[1], direction[2]);
        device.ImmediateVertex(corners[corner][0], corners[corner][1], z);
    }
    device.ImmediateEnd();
}

void ReleaseCubeTextureMaterials()
{
    for (PPtr<Material>& material : s_Materials)
    {
        if (Material* live = material.Resolve())
            DestroySingleObject(live);
        // Clearing the reference lets a later GetCubeMaterial start afresh.
        material = PPtr<Material>();
    }
}
