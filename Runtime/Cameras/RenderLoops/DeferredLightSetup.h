#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector4.h"

// The stencil value the deferred base passes write (write mask kStencilBasePassWriteMask, so the
// light-volume bit is never written there) and the light passes test.
enum DeferredStencilBits : uint32_t
{
    kStencilDeferredObject = 0x80,
    // Neither a static lightmap nor light probes: mixed lights still light it in real time.
    kStencilRealtimeMixedLit = 0x40,
    kStencilBeyondShadowDistance = 0x20,
    // Set and cleared while one light is drawn.
    kStencilLightVolume = 0x10,
    kStencilLayerBits = 0x0F,
    kStencilBasePassWriteMask = 0xEF
};

// Light types as the deferred light drawing tells them apart.
enum DeferredLightType
{
    kDeferredSpotLight = 0,
    kDeferredDirectionalLight = 1,
    kDeferredPointLight = 2,
    kDeferredAreaLight = 3
};

// How the lightmaps already hold a light: 0 not at all, 1 a mixed light (lightmapped and still
// real-time on objects without lightmaps), 2 baked or an area light.
int GetDeferredLightmappingKind(int lightType, bool actuallyLightmapped, int lightmappingMode);

// The layers some light excludes, each with the stencil bit the base passes mark them with: the
// lowest layer of the mask bit 3, the next bit 2, then 1 and 0; later layers get none, so at most
// four excluded layers are told apart (a light excluding a fifth still lights it). The count
// counts every layer of the mask.
struct LayerStencilTable
{
    uint32_t excludedMask = 0;
    int8_t stencilBits[32];
    int excludedCount = 0;

    LayerStencilTable() { Build(0); }
    void Build(uint32_t mask);
};

// The complement of the AND of every non-zero culling mask; 0 for none.
uint32_t ComputeExcludedLayerMask(const uint32_t* cullingMasks, size_t count);
// The stencil bits of the table's layers missing from a light's culling mask (none for a full mask).
uint32_t GetLightExcludedStencilBits(uint32_t cullingMask, const LayerStencilTable& table);

// The stencil test of a light's passes: kind 0 one pass at 0x80, kind 1 one at 0xC0, kind 2 two at
// 0xC0 then 0x80 reading 0x80; the read mask also takes the light's excluded bits.
struct DeferredLightStencilPasses
{
    int passCount;
    uint32_t references[2];
    uint32_t readMask;
};
DeferredLightStencilPasses GetDeferredLightStencilPasses(int lightmappingKind, uint32_t excludedBits);

// A light is drawn as a screen quad when it is directional or the camera's near plane reaches into
// its volume while its far plane cuts it; other spot and point lights draw their meshes.
bool IsDeferredLightDrawnAsQuad(int lightType, bool nearPlaneInside, bool farPlaneAcross);
// Only a real-time spot or point light whose volume lies wholly between the planes marks its
// volume in the stencil before it lights.
bool NeedsLightVolumeMarking(int lightmappingKind, int lightType, bool nearPlaneInside, bool farPlaneAcross);
// With the camera inside a spot or point light's volume that ends before the far plane, the
// volume's back faces are drawn where they lie behind the scene (front faces culled, depth compare
// Greater) instead of its front faces in front of it.
bool DrawsLightVolumeFromInside(int lightType, bool nearPlaneInside, bool farPlaneAcross);

enum DeferredLightMesh
{
    kLightMeshQuad,
    kLightMeshIcosahedron,
    kLightMeshIcosphere,
    kLightMeshPyramid
};
// Point lights taller than a quarter of the viewport get the finer icosphere.
DeferredLightMesh ChooseDeferredLightMesh(int lightType, bool drawnAsQuad, float screenRectHeight);

// "_LightMatrix0" of a light from its world-to-light matrix; false (nothing to write) for area lights.
bool CalculateDeferredLightMatrix(int lightType, const Matrix4x4f& worldToLight, float cookieSize, float cotanHalfSpotAngle,
                                  float range, Matrix4x4f& out);

// "zolva_LightmapFade" and "_LightShadowData" of light pass passIndex from the lightmap-fade
// vector: the first pass (and every pass of a real-time light) carries the fade in the shadow data,
// a later pass of a lightmapped light in the lightmap fade.
void CalculateDeferredLightFades(const Vector4f& fade, float shadowStrength, int lightmappingKind, int passIndex,
                                 Vector4f& lightmapFade, Vector4f& shadowData);
