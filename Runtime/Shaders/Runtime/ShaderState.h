#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/GraphicsDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/Language/ParserRecords.h"
#include "Runtime/Shaders/Runtime/Program.h"
#include "Runtime/Shaders/ShaderKeywords.h"

struct ShaderGlobalState;

namespace Quorvel
{
class PropertySheet;

// Compare function, then the pass, fail and depth-fail operations of one stencil face.
struct StencilOps
{
    BoundFloat compare = BoundFloat(kFuncAlways);
    BoundFloat pass = BoundFloat(kStencilOpKeep);
    BoundFloat fail = BoundFloat(kStencilOpKeep);
    BoundFloat zFail = BoundFloat(kStencilOpKeep);

    // All literals, compare always, every operation keep.
    bool IsDefault() const;
};

// The device state objects of one state key; entries live as long as their pass.
struct DeviceStateSet
{
    int32_t key;
    const DeviceBlendState* blend;
    const DeviceDepthState* depth;
    const DeviceRasterState* raster;
    const DeviceStencilState* stencil;
};

// The render state and GPU programs of a pass. Every value may be bound to a property and is
// resolved against the material's sheet and the global sheet when needed; device state
// objects are cached per state key. The defaults are those of a pass whose text sets nothing.
class ShaderState
{
public:
    ShaderState();
    // Releases the program references.
    ~ShaderState();
    ShaderState(const ShaderState&) = delete;
    ShaderState& operator=(const ShaderState&) = delete;

    // A null program is ignored; one without variants marks the state invalid instead.
    // Otherwise the slot takes a reference (a program already in the slot is released).
    void AddProgram(int stage, Program* program);
    bool HasShadowVariants() const;
    // Drops from every program the variants whose sets are in failedKeywordSets.
    void RemoveFailedVariants();

    // Rebuilds stateProperties (the material properties the device states read, each once)
    // and keyedByCurrentValues (one of them is not declared by the shader), and adds the ids
    // to the shader's list.
    void CollectStateProperties(const PropertySheet& defaultSheet, dynamic_array<int32_t>& shaderProperties);
    // The hash of the current values of the properties, in list order; 0 for an empty list.
    static int32_t ComputeStateKey(const dynamic_array<int32_t>& propertyIds, const PropertySheet* localSheet,
                                   const ShaderGlobalState& globalState);
    // The cache entry of the key, created with the device's state objects when missing.
    const DeviceStateSet& GetOrCreateDeviceStates(int32_t key, const PropertySheet* localSheet,
                                                  const ShaderGlobalState& globalState);
    // The entry of the key, else the first entry; null while the cache is empty.
    const DeviceStateSet* FindDeviceStates(int32_t key) const;
    // Resolve the bound values into device descriptors, each value truncated and clamped to
    // its range. The stencil faces depend on the cull mode of the raster descriptor.
    void BuildBlendDesc(const PropertySheet* localSheet, const ShaderGlobalState& globalState, GfxBlendState& desc) const;
    void BuildDepthDesc(const PropertySheet* localSheet, const ShaderGlobalState& globalState, GfxDepthState& desc) const;
    void BuildRasterDesc(const PropertySheet* localSheet, const ShaderGlobalState& globalState, GfxRasterState& desc) const;
    void BuildStencilDesc(const PropertySheet* localSheet, const ShaderGlobalState& globalState, int cullMode,
                          GfxStencilState& desc) const;
    // Whether the device can blend as the first cached state asks; false with an invalid program.
    bool IsDeviceSupported() const;

    dynamic_array<DeviceStateSet> deviceStates;
    BoundFloat alphaTestRef;
    BoundFloat shininess;
    BoundVector constantColor;
    BoundVector diffuse;
    BoundVector ambient;
    BoundVector specular;
    BoundVector emission;
    BoundFloat stencilRef;
    bool lighting;
    bool separateSpecular;
    BoundFloat fogStart;
    BoundFloat fogEnd;
    BoundFloat fogDensity;
    BoundVector fogColor;
    int32_t fogMode; // -1: the scene's fog mode
    int32_t colorMaterial;
    Program* programs[kShaderStageCount];
    dynamic_array<ShaderKeywordSet> failedKeywordSets;
    bool hasInvalidProgram;
    dynamic_array<int32_t> stateProperties;
    bool keyedByCurrentValues;
    BoundFloat srcBlend, dstBlend, srcBlendAlpha, dstBlendAlpha;
    BoundFloat blendOp, blendOpAlpha;
    BoundFloat colorMask;
    BoundFloat alphaTest;
    BoundFloat alphaToMask;
    BoundFloat zWrite;
    BoundFloat zTest;
    BoundFloat cull;
    BoundFloat offsetUnits;
    BoundFloat offsetFactor;
    BoundFloat stencilReadMask, stencilWriteMask;
    StencilOps stencil, stencilFront, stencilBack;
    int32_t lightMode;
};

// (r, g, b, a) literals.
BoundVector MakeBoundVector(float x, float y, float z, float w);

// The literal, or the property's current value from the local sheet, the global sheet or the
// device's built-ins.
float ResolveBoundFloat(const BoundFloat& value, const PropertySheet* localSheet, const ShaderGlobalState& globalState);
// Truncation toward zero with NaN read as 0 and values beyond int32 saturated, so that a
// property value never makes the conversion undefined.
int SaturatingFloatToInt(float value);
}
