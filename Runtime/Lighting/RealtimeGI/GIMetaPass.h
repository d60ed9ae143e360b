#pragma once

#include <cstdint>

#include "Runtime/ObjectModel/InstanceID.h"

class Image;
class Light;
class Material;
class MeshRenderer;
class Object;

// Albedo and emission of a GI system's objects for the GI kit: every object is drawn into an
// off-screen target at its atlas coordinates with its material's "META" pass, the target is read
// back, holes at chart borders are filled by dilation and the image is box-downsampled into the
// caller's RGBA buffer. Main thread only (it records device commands).

// One object of a system: a MeshRenderer (or Terrain) and where its lightmap UVs lie in the
// system's atlas (scale x, y, offset x, y); terrainScaleOffset places a terrain chunk in its
// terrain's texture space ((1, 1, 0, 0) otherwise).
struct GIMetaPassInstance
{
    InstanceID instanceID = 0;
    float atlasScaleOffset[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    float terrainScaleOffset[4] = {1.0f, 1.0f, 0.0f, 0.0f};
};

enum GIMetaPassFlags : int32_t
{
    kGIMetaAlbedo = 1,
    kGIMetaRealtimeEmission = 2,
    kGIMetaBakedEmission = 4,
    kGIMetaStaticLightmapUVs = 8
};

enum GIMetaPassKind : int32_t
{
    kGIMetaPassAlbedo = 0,
    kGIMetaPassEmission = 1
};

// Renders the instances at width × height (multiples of 2^downsampleCount) and writes
// (width >> downsampleCount) × (height >> downsampleCount) RGBA texels to output (with
// postProcess; without it the rendered image as it is). False, output untouched, without a
// usable device ("Error: Global Illumination requires a graphics device to render albedo."),
// without a temporary render texture, or when the read-back fails. The chart map (one index per
// rendered texel, or null) keeps dilation within charts.
bool RenderGIAlbedo(int width, int height, const GIMetaPassInstance* instances, int instanceCount, uint8_t* output,
                    int downsampleCount, int dilationPasses, int flags, bool postProcess, const uint32_t* chartMap);
// As RenderGIAlbedo for emission, without the device check (its caller renders albedo first).
bool RenderGIEmission(int width, int height, const GIMetaPassInstance* instances, int instanceCount, uint8_t* output,
                      int downsampleCount, int dilationPasses, int flags, bool postProcess, const uint32_t* chartMap);

// Draws the instances into a temporary target and reads it back into image (RGBA32 bytes, alpha 0
// where nothing was drawn). The back buffer is the active target afterwards.
bool RenderGIMetaPassToImage(int kind, int width, int height, const GIMetaPassInstance* instances, int instanceCount, int flags,
                             Image& image);
// Sets the meta-pass globals and draws every instance once with its META pass.
void DrawGIMetaPassInstances(int flags, const GIMetaPassInstance* instances, int instanceCount, int kind);
// Dilates image (RGBA32, width × height) dilationPasses times, downsamples it downsampleCount
// times and copies the result to output.
void ProcessGIMetaPassImage(const Image& image, int downsampleCount, int dilationPasses, uint8_t* output, const uint32_t* chartMap);

// The last pass of the material's active subshader whose light mode is "META"; -1 when none.
// A material without a shader is looked at through the default shader.
int GetMetaPassIndex(const Material& material);

// The object registered under the ID, loading nothing; null when there is none. The typed forms
// also answer null unless the object's class is exactly theirs.
Object* FindLoadedObject(InstanceID instanceID);
MeshRenderer* FindMeshRendererByInstanceID(InstanceID instanceID);
Object* FindTerrainByInstanceID(InstanceID instanceID);
Light* FindLightByInstanceID(InstanceID instanceID);
