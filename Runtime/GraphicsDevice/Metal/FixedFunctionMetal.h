#pragma once

#include <cstdint>
#include <string>

class GpuProgramMetal;
class GpuProgramParameters;
struct ChannelAssigns;

// A fixed-function pass condensed into what its generated programs depend on (zero-filled, then
// built by BuildFixedFunctionStateMetal).
struct FixedFunctionStateMetal
{
    enum Flags : uint8_t
    {
        kLighting = 0x01,
        kSeparateSpecular = 0x02,
        kAllLightsDirectional = 0x04,
        kNoVertexColor = 0x08,
        kColorMaterialAmbientDiffuse = 0x10,
        kColorMaterialEmission = 0x20,
        kNormals = 0x80
    };

    uint32_t colorCombiners[4];
    uint32_t alphaCombiners[4];
    uint32_t lightTypes; // 4 bits per light: 0 spot, 1 directional, others point
    uint8_t stageCount;
    uint8_t lightCount;
    uint8_t cubeMask;
    uint8_t fogMode;
    uint8_t alphaTest; // CompareFunction 1-7, 0 none
    uint8_t flags;
};

// What the key is made from: the device's fixed-function inputs of the draw.
struct FixedFunctionInputsMetal
{
    bool lighting;
    bool separateSpecular;
    int colorMaterialMode;
    int lightCount;
    const int* lightTypes; // lightCount entries
    int stageCount;
    const uint32_t* colorCombiners;
    const uint32_t* alphaCombiners;
    const uint8_t* stageDimensions;
    int fogMode;
    int alphaTest; // the blend state's byte; 255 when no blend state is set
    bool vertexColorPresent;
};

// Logs "Unsupported color material mode" for a mode other than 0, 1 and 2 (then none).
void BuildFixedFunctionStateMetal(const FixedFunctionInputsMetal& inputs, FixedFunctionStateMetal& key,
                                  const ChannelAssigns& channels);
// Whether a stage's colour or alpha combiner reads its texture.
bool CombinerUsesTexture(const FixedFunctionStateMetal& key, int stage);
// Entry points "ffpMtlVProgMain" and "ffpMtlFShaderMain".
std::string GenerateFixedFunctionShaderMetal(const FixedFunctionStateMetal& key);
std::string GenerateFixedFunctionVertexMetal(const FixedFunctionStateMetal& key);
std::string GenerateFixedFunctionFragmentMetal(const FixedFunctionStateMetal& key);
// The generated programs' uniform tables, built once per process; each vector's built-in index
// in the order of the table's records.
void BuildFixedFunctionUniformParamsMetal(GpuProgramParameters*& vertex, GpuProgramParameters*& fragment);
const int* FixedFunctionUniformBuiltinsMetal(int stage);

// The generated programs of a key, from the process-wide caches; made on a miss (null, cached,
// when they do not compile). The device frees the caches with itself.
void GetFixedFunctionProgramsMetal(const FixedFunctionStateMetal& key, GpuProgramMetal*& vertex, GpuProgramMetal*& fragment);
size_t FixedFunctionCacheSizeMetal(int stage);
void ClearFixedFunctionCachesMetal();
