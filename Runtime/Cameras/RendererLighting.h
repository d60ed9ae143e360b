#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Math/Vector4.h"

class BaseRenderer;
class Material;
class Shader;
class Texture;
class Matrix4x4f;
struct ShaderGlobalState;

// What the render loops ask for each drawn renderer and pass: probe use, the lightmap keywords
// and textures of its lightmap indices, its world matrix, the subshader a replacement shader
// draws it with, and the quality-dependent pass filter. Main thread.

// A static lightmap: its colour and directional textures.
struct LightmapPair
{
    Texture* lightmap = nullptr;
    Texture* directional = nullptr;
};

// A dynamic (realtime) lightmap.
struct DynamicLightmapTriple
{
    Texture* lightmap = nullptr;
    Texture* directionality = nullptr;
    Texture* normal = nullptr;
};

enum DirectionalLightmapMode
{
    kDirLightmapOff = 0,
    kDirLightmapCombined = 1,
    kDirLightmapSeparate = 2
};

// What the lightmap settings hand the per-renderer set-up: the lightmap lists (borrowed), the
// entries out-of-range indices take, the modes and the HDR decode values.
struct LightmapTables
{
    const LightmapPair* lightmaps = nullptr;
    size_t lightmapCount = 0;
    const DynamicLightmapTriple* dynamicLightmaps = nullptr;
    size_t dynamicLightmapCount = 0;
    LightmapPair defaultLightmap;
    DynamicLightmapTriple defaultDynamicLightmap;
    int directionalMode = kDirLightmapOff;
    // Mode 2 takes its directionality from the realtime system, which reports none here.
    int giMode = 0;
    // Whether the settings hold baked light-probe data.
    bool hasLightProbes = false;
    Vector4f lightmapDecode = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    Vector4f dynamicLightmapDecode = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
};

// The lighting code's tables when it installed them (LightingHooks), else empty settings: no
// lightmaps, the built-in black texture in every default entry.
const LightmapTables& GetLightmapTables();

// Probe usage 1 (blend at a position) needs probes to exist, usage 2 (one fixed probe) needs
// fixedProbeAllowed; a renderer with a static or dynamic lightmap never uses probes.
bool RendererUsesLightProbes(const BaseRenderer& renderer, bool probesAvailable, bool fixedProbeAllowed);

// Switches the three lightmap keyword groups in passState for the renderer's static and dynamic
// lightmap indices (0xFFFE and 0xFFFF meaning none) and binds the textures of those lightmaps,
// or of the default entries for an index beyond the lists, to the device's built-in slots.
void SetupLightmapKeywordsAndTextures(const LightmapTables& tables, ShaderGlobalState& passState, uint16_t staticIndex,
                                      uint16_t dynamicIndex);
// "zolva_Lightmap_HDR" and "zolva_DynamicLightmap_HDR".
void SetLightmapHDRDecodeParams(const LightmapTables& tables);
// The current device's built-in vector or matrix of that name; an unknown name sets nothing.
void SetBuiltinVectorParam(const char* name, const Vector4f& value);
void SetBuiltinMatrixParam(const char* name, const Matrix4x4f& value);
// The device's world matrix, with the winding its transform type's negative scale needs.
void SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType);

// The subshader an object with shader draws with under replacement (null: none). With a tag the
// object's own value for it (tagValue below 0) or tagValue picks the replacement's first
// subshader carrying it; -1 when the object has no such tag or the replacement no such
// subshader, and the object is not drawn.
int GetReplacementSubShaderIndex(const Shader& shader, const Shader* replacement, int tagID, int tagValue);

// The current quality level's "softVegetation".
bool IsSoftVegetationEnabled();
// Whether the options the pass of the material's active subshader requires are all on.
bool ArePassOptionsEnabled(int passIndex, const Material& material);
