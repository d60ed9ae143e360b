#pragma once

#include <cstdint>

// The fixed-function pipeline emulated on OpenGL ES: the device reduces its lights, material
// colour mode, texture combiners, fog and alpha test before each fixed-function draw to this
// small key, and draws with a GLSL program generated for it (FixedFunctionShaderGLES.h).
// A plain value record; every field is written by BuildFixedFunctionKeyGLES, padding included,
// so that keys can be copied and compared as a whole.
struct FixedFunctionStateGLES
{
    enum
    {
        kMaxUnits = 4,
        kMaxLights = 8
    };
    enum Flags : uint8_t
    {
        kFlagLighting = 1 << 0,
        kFlagSpecular = 1 << 1,
        kFlagAllLightsDirectional = 1 << 2,
        kFlagUniformColor = 1 << 3, // "_glesFFColor" instead of the vertex colour
        kFlagAmbientDiffuseFromVertex = 1 << 4,
        kFlagEmissionFromVertex = 1 << 5
    };

    int32_t colorCombiners[kMaxUnits]; // -1 unused; the shader system's combiner encoding
    int32_t alphaCombiners[kMaxUnits];
    uint32_t lightTypes; // light i in bits 4i..4i+3 (0 spot, 1 directional, other point); ~0 unlit
    uint8_t textureUnitCount;
    uint8_t lightCount;
    uint8_t cubeUnits; // bit i: unit i samples a cube map
    uint8_t fogMode; // 0 none, 1 linear, 2 exp, 3 exp2
    uint8_t alphaTest; // CompareFunction; 0 no test
    uint8_t flags;
    uint8_t padding[2];

    int LightType(int light) const { return int((lightTypes >> (4 * light)) & 0xF); }
    bool HasFlag(uint8_t flag) const { return (flags & flag) != 0; }
    bool IsCubeUnit(int unit) const { return (cubeUnits >> unit) & 1; }
    // The eye-space position is computed only for lights that need it.
    bool NeedsEyePosition() const
    {
        return HasFlag(kFlagLighting) && lightCount > 0 && !HasFlag(kFlagAllLightsDirectional);
    }
};
static_assert(sizeof(FixedFunctionStateGLES) == 44, "keys are compared and hashed as plain bytes");

// What the key is built from: a view of the device's fixed-function state, filled by the
// device before the draw. Pointers are borrowed for the call.
struct FixedFunctionSourceGLES
{
    bool lighting = false;
    bool specular = false;
    bool vertexColor = true; // false: the uniform colour replaces the vertex colour
    int colorMaterialMode = 255; // 0 none, 1 emission, 2 ambient and diffuse from vertex colour
    int lightCount = 0;
    const int* lightTypes = nullptr; // lightCount entries
    int unitsInUse = 0;
    const int* unitDimensions = nullptr; // unitsInUse entries, TextureDimension
    const int* colorCombiners = nullptr; // unitsInUse entries
    const int* alphaCombiners = nullptr;
    int alphaTest = 0; // the current blend state's alpha-test function
};

// Builds the key. fogMode -1 (unknown) counts as no fog. An unknown colour material mode
// with lighting on is logged ("Unsupported color material mode") and ignored.
void BuildFixedFunctionKeyGLES(const FixedFunctionSourceGLES& state, int fogMode, FixedFunctionStateGLES& key);

// Orderings of the three caches of generated code: each compares only the fields its text
// depends on, then the combiner pairs of the units the key uses.
struct FixedFunctionProgramKeyLess
{
    bool operator()(const FixedFunctionStateGLES& a, const FixedFunctionStateGLES& b) const;
};
struct FixedFunctionVertexKeyLess
{
    bool operator()(const FixedFunctionStateGLES& a, const FixedFunctionStateGLES& b) const;
};
struct FixedFunctionFragmentKeyLess
{
    bool operator()(const FixedFunctionStateGLES& a, const FixedFunctionStateGLES& b) const;
};
