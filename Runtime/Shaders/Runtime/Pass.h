#pragma once

#include <cstdint>
#include <string>

#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GpuProgram.h"
#include "Runtime/GraphicsDevice/TextureCombiners.h"
#include "Runtime/Shaders/Language/ParserRecords.h"
#include "Runtime/Shaders/Runtime/ShaderState.h"

class Shader;

namespace Quorvel
{
// A pass's "LightMode" tag value, matched case-insensitively.
enum LightMode
{
    kLightModeAlways = 0,
    kLightModeVertex,
    kLightModeVertexLM,
    kLightModeVertexLMRGBM,
    kLightModeForwardBase,
    kLightModeForwardAdd,
    kLightModePrepassBase,
    kLightModePrepassFinal,
    kLightModeShadowCaster,
    kLightModeShadowCollector,
    kLightModeDeferred,
    kLightModeMeta,
    kLightModeCount
};

enum LightingPath
{
    kPathVertex = 0,
    kPathVertexLightmapped,
    kPathForward,
    kPathLightPrepass,
    kPathDeferred,
    kLightingPathCount,
    kPathNone = kLightingPathCount
};

// The lighting path a light mode serves, kPathNone for modes that light nothing.
int GetLightModePath(int lightMode);
// -1 when the text names no light mode.
int FindLightMode(const std::string& text);

enum RenderOption
{
    kRenderOptionSoftVegetation = 1
};

// One fixed-function texture stage.
struct TextureCombinerDesc
{
    using Combiner = UnpackedTextureCombiner;
    enum Source
    {
        kSourcePrevious = 0,
        kSourceTexture,
        kSourceConstant,
        kSourcePrimaryColor
    };
    enum Operand
    {
        kOperandColor = 0,
        kOperandAlpha,
        kOperandOneMinusColor,
        kOperandOneMinusAlpha
    };

    static Combiner UnpackCombiner(uint32_t word) { return UnpackTextureCombiner(word); }

    int32_t textureProperty = -1;
    uint32_t colorCombiner = 0;
    uint32_t alphaCombiner = 0;
    BoundVector constantColor;
    bool hasConstantColor = false;
    bool usesLightmapMatrix = false;
};

// One rendering pass of a subshader. Shared between subshaders (also of other shaders) by
// reference count only: created with ZOLVA_NEW(Pass, kMemShader) holding one reference,
// destroyed by the last Release. Main thread only.
class Pass
{
public:
    enum Kind
    {
        kKindNormal = 0,
        kKindGrab = 2
    };

    explicit Pass(int kind);
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    void AddRef() { ++m_RefCount; }
    void Release();
    int GetRefCount() const { return m_RefCount; }

    // Light mode and required render options from the tags; an unknown light mode logs
    // "Invalid lightMode: <value>" and counts as ALWAYS.
    void ReadTags();
    bool IsShadowPass() const;
    // Whether this device can run the pass; the first supported check creates the device's
    // texture combiners. Prints why not where there is something to say.
    bool IsSupported(const PropertySheet& defaultSheet);
    // Completes the pass's own vertex bindings, used when it has no vertex program: position,
    // and normal, colour and texture coordinates as lighting, colour material and the texture
    // stages need them.
    void SetupFixedFunctionChannels(const PropertySheet& defaultSheet);
    // Binds the pass to the device (PassApply.h): the GPU program variants for the global
    // keywords with their values, the fixed-function state when there is no vertex program,
    // and the cached device states of the state key. A grab pass copies the current target
    // into a texture instead. Returns the vertex bindings to draw with; null for a grab pass
    // or any other kind. shader is the asset queued for the deferred checks when variants fail.
    const ChannelAssigns* ApplyPass(int32_t stateKey, const PropertySheet* localSheet, ShaderGlobalState& globalState,
                                    Shader* shader, int passIndex);
    // A hash of everything the pass's programs would read for the keywords: the pass itself,
    // the keywords and the current values of each program's matching variant.
    uint32_t ComputeParameterHash(const ShaderKeywordSet& keywords, const PropertySheet* localSheet,
                                  const ShaderGlobalState& globalState, Shader* shader);
    // Takes a copy of the stages.
    void SetCombiners(const TextureCombinerDesc* combiners, int count);
    const TextureCombinerDesc* GetCombiners() const { return m_Combiners.data(); }
    int GetCombinerCount() const { return int(m_Combiners.size()); }

    ShaderState state;
    ChannelAssigns channels;
    std::string name;
    int32_t kind;
    int32_t requiredOptions;
    ShaderTagMap tags;
    int32_t grabTextureName; // -1: the shared "_GrabTexture"
    GpuProgramNameSet usedProperties;
    TextureCombiners* deviceCombiners; // owned; null until IsSupported made them

private:
    template<class T>
    friend void ::DeleteWithLabel(T* object, MemLabelId label);
    ~Pass();

    dynamic_array<TextureCombinerDesc> m_Combiners;
    int32_t m_RefCount;
};
}
