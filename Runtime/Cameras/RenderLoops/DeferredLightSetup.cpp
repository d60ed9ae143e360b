/*
 * Turns a light's type, its lightmapping and its position relative to the camera planes into what
 * its draw needs: stencil references and masks, a mesh, a cookie matrix and fade vectors. The
 * lightmapping kind steers the stencil passes, the volume marking and the fades alike, so one
 * light must use the same kind for all three. The layers that lights exclude are gathered into one
 * mask, the table gives the lowest four a stencil bit, and a light's own culling mask then picks
 * its bits from that table.
 */
#include "Runtime/Cameras/RenderLoops/DeferredLightSetup.h"

#include "Runtime/CoreServices/Math/Vector3.h"

namespace
{
enum
{
    kTableStencilBitCount = 4
};

bool IsVolumeLight(int lightType)
{
    return lightType == kDeferredSpotLight || lightType == kDeferredPointLight;
}
} // namespace

int GetDeferredLightmappingKind(int lightType, bool actuallyLightmapped, int lightmappingMode)
{
    // Tested first, so an area light counts as baked even when actuallyLightmapped is false.
    if (lightType == kDeferredAreaLight)
        return 2;
    if (!actuallyLightmapped)
        return 0;
    return lightmappingMode == 1 ? 1 : 2;
}

void LayerStencilTable::Build(uint32_t mask)
{
    excludedMask = mask;
    excludedCount = 0;
    for (int layer = 0; layer < 32; ++layer)
    {
        stencilBits[layer] = -1;
        if ((mask & (1u << layer)) == 0)
            continue;
        // For the mask 0x110, layer 4 gets bit 3 and layer 8 gets bit 2. A fifth layer would come
        // out below bit 0, so it keeps the -1 set above.
        if (excludedCount < kTableStencilBitCount)
            stencilBits[layer] = int8_t(kTableStencilBitCount - 1 - excludedCount);
        ++excludedCount;
    }
}

uint32_t ComputeExcludedLayerMask(const uint32_t* cullingMasks, size_t count)
{
    uint32_t lit = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i)
    {
        // A zero mask would turn lit into 0 and report all 32 layers as excluded, using up the
        // four bits for nothing.
        if (cullingMasks[i] != 0)
            lit &= cullingMasks[i];
    }
    return ~lit;
}

uint32_t GetLightExcludedStencilBits(uint32_t cullingMask, const LayerStencilTable& table)
{
    if (cullingMask == 0xFFFFFFFFu)
        return 0;
    uint32_t bits = 0;
    for (int layer = 0; layer < 32; ++layer)
    {
        // The sign test also keeps the shift valid, since a layer without a bit holds -1.
        if ((cullingMask & (1u << layer)) == 0 && table.stencilBits[layer] >= 0)
            bits |= 1u << table.stencilBits[layer];
    }
    return bits;
}

DeferredLightStencilPasses GetDeferredLightStencilPasses(int lightmappingKind, uint32_t excludedBits)
{
    DeferredLightStencilPasses passes;
    switch (lightmappingKind)
    {
        case 0:
            passes = {1, {kStencilDeferredObject, 0}, kStencilDeferredObject};
            break;
        case 1:
            passes = {1, {kStencilDeferredObject | kStencilRealtimeMixedLit, 0}, kStencilDeferredObject | kStencilRealtimeMixedLit};
            break;
        default:
            passes = {2, {kStencilDeferredObject | kStencilRealtimeMixedLit, kStencilDeferredObject}, kStencilDeferredObject};
            break;
    }
    // The references leave the excluded bits at zero, so an equality test rejects pixels of those
    // layers: with 0x08 excluded, kind 1 reads 0xC8 against 0xC0, and a pixel holding 0xC8 fails.
    passes.readMask |= excludedBits;
    return passes;
}

bool IsDeferredLightDrawnAsQuad(int lightType, bool nearPlaneInside, bool farPlaneAcross)
{
    return lightType == kDeferredDirectionalLight || (nearPlaneInside && farPlaneAcross);
}

bool NeedsLightVolumeMarking(int lightmappingKind, int lightType, bool nearPlaneInside, bool farPlaneAcross)
{
    return lightmappingKind == 0 && IsVolumeLight(lightType) && !nearPlaneInside && !farPlaneAcross;
}

bool DrawsLightVolumeFromInside(int lightType, bool nearPlaneInside, bool farPlaneAcross)
{
    return IsVolumeLight(lightType) && nearPlaneInside && !farPlaneAcross;
}

DeferredLightMesh ChooseDeferredLightMesh(int lightType, bool drawnAsQuad, float screenRectHeight)
{
    if (drawnAsQuad)
        return kLightMeshQuad;
    if (lightType == kDeferredPointLight)
        return screenRectHeight > 0.25f ? kLightMeshIcosphere : kLightMeshIcosahedron;
    if (lightType == kDeferredSpotLight)
        return kLightMeshPyramid;
    return kLightMeshQuad;
}

bool CalculateDeferredLightMatrix(int lightType, const Matrix4x4f& worldToLight, float cookieSize, float cotanHalfSpotAngle,
                                  float range, Matrix4x4f& out)
{
    Matrix4x4f step;
    switch (lightType)
    {
        case kDeferredPointLight:
            out = worldToLight;
            return true;
        case kDeferredDirectionalLight:
        {
            // A cookie size of zero gives a zero scale instead of a division by zero, and every
            // position then maps to (0.5, 0.5). With size 10, a light-space x of 5 becomes 5 / 10
            // + 0.5 = 1.
            const float inverse = cookieSize != 0.0f ? 1.0f / cookieSize : 0.0f;
            out.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
            out *= step.SetScale(Vector3f(inverse, inverse, 0.0f));
            out *= worldToLight;
            return true;
        }
        case kDeferredSpotLight:
            // The translation stands left of the projection, so it acts on homogeneous coordinates
            // and comes out as an offset of 0.5 after the divide by w.
            out.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
            out *= step.SetPerspectiveCotan(cotanHalfSpotAngle, 0.0f, range);
            out *= step.SetScale(Vector3f(-0.5f, -0.5f, 1.0f));
            out *= worldToLight;
            return true;
        default:
            return false;
    }
}

void CalculateDeferredLightFades(const Vector4f& fade, float shadowStrength, int lightmappingKind, int passIndex,
                                 Vector4f& lightmapFade, Vector4f& shadowData)
{
    // Exactly one output carries z and w of the fade; the other gets zeros there. A strength of
    // 0.75 puts 0.25 into shadowData.x. The fade is read again after lightmapFade is written, so
    // the two must not be the same object.
    const bool fadeInShadowData = passIndex == 0 || lightmappingKind == 0;
    const Vector4f zero(0.0f, 0.0f, 0.0f, 0.0f);
    const Vector4f& g = fadeInShadowData ? zero : fade;
    const Vector4f& h = fadeInShadowData ? fade : zero;
    lightmapFade = Vector4f(fade.x, fade.y, g.z, g.w);
    shadowData = Vector4f(1.0f - shadowStrength, fade.y, h.z, h.w);
}
