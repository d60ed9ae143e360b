#pragma once

#include <cstdint>
#include <string>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/GraphicsDevice/TexEnv.h"

// Shader parameters owned by the device rather than by materials: camera and light
// matrices and vectors, fog, ambient, fixed-function emulation values and default
// textures. Their names are fixed tables; a shader property name that matches one
// encodes the table index (see the encoding below) instead of an ordinary index.

enum
{
    kBuiltinObjectMatrixCount = 7,
    kBuiltinVectorCount = 180,
    kBuiltinMatrixCount = 17,
    kBuiltinTexEnvCount = 24
};

// Per-object matrices: computed by the back ends for each draw, bound by name.
enum BuiltinObjectMatrix
{
    kObjectMatrixMVP = 0,
    kObjectMatrixMV,
    kObjectMatrixObjectToWorld,
    kObjectMatrixWorldToObject,
    kObjectMatrixTransposeMV,
    kObjectMatrixInverseTransposeMV,
    kObjectMatrixNormal
};

enum BuiltinMatrixParam
{
    kShaderMatView = 0,
    kShaderMatProj = 1,
    kShaderMatViewProj = 2,
    kShaderMatLightmapMatrix = 9
};

enum BuiltinVectorParam
{
    kShaderVecLightColor0 = 0,
    kShaderVecLightPosition0 = 8,
    kShaderVecSpotDirection0 = 16,
    kShaderVecLightAtten0 = 24,
    kShaderVecLightModelAmbient = 32,
    kShaderVecProjectionParams = 36,
    kShaderVecLODFade = 58,
    kShaderVecLightmapST = 59,
    kShaderVecTime = 68,
    kShaderVecSinTime = 69,
    kShaderVecCosTime = 70,
    kShaderVecPiTime = 71,
    kShaderVecDeltaTime = 72,
    kShaderVecColorSpaceGrey = 82,
    kShaderVecColorSpaceDouble = 83,
    kShaderVecColorSpaceLuminance = 84,
    kShaderVecLightGammaCorrectionConsts = 85,
    kShaderVecCameraWorldClipPlanes0 = 87,
    kShaderVecColorSpaceDielectricSpec = 96,
    kShaderVecFFColor = 155,
    kShaderVecFFTextureEnvColor0 = 156,
    kShaderVecFFTextureST0 = 160,
    kShaderVecFFMatEmission = 164,
    kShaderVecFFMatAmbient = 165,
    kShaderVecFFMatDiffuse = 166,
    kShaderVecFFMatSpecular = 167,
    kShaderVecFFMatShininess = 168,
    kShaderVecFFAlphaTestRef = 169,
    kShaderVecFFFogColor = 170,
    kShaderVecFFFogParams = 171,
    kShaderVecFFLightColor0 = 172
};

// Encoding of a built-in inside a 32-bit shader property name: -1 not initialised,
// 0 and up ordinary names, vectors 0x40000000 | i, matrices 0x80000000 | i,
// textures 0xC0000000 | i.
enum : uint32_t
{
    kBuiltinVectorBit = 0x40000000u,
    kBuiltinMatrixBit = 0x80000000u,
    kBuiltinTexEnvBits = 0xC0000000u,
    kBuiltinIndexMask = 0x3FFFFFFFu
};

// The device's values of the built-ins: one contiguous block so that back ends upload
// them by index without lookups. Vectors zero except x = 1 of the eight light positions;
// matrices zero; texture slots as a fresh TexEnv.
struct BuiltinShaderParamValues
{
    BuiltinShaderParamValues();

    Vector4f vectors[kBuiltinVectorCount];
    Matrix4x4f matrices[kBuiltinMatrixCount];
    TexEnv texEnvs[kBuiltinTexEnvCount];

    const Vector4f& GetVector(int index) const { return vectors[index]; }
    void SetVector(int index, const Vector4f& value) { vectors[index] = value; }
    const Matrix4x4f& GetMatrix(int index) const { return matrices[index]; }
    void SetMatrix(int index, const Matrix4x4f& value) { matrices[index] = value; }
};

// Builds the sorted name maps unless they exist; the shader property-name registry
// calls it when it starts. Lookups build them on demand as well. Main thread only.
void InitBuiltinShaderParamMaps();
void CleanupBuiltinShaderParamMaps();

// Name lookups, aliases included. On success the index is written; on failure the
// output is left alone.
bool FindBuiltinVectorParam(const char* name, int& index);
bool FindBuiltinMatrixParam(const char* name, int& index);
bool FindBuiltinTexEnvParam(const char* name, int& index);
bool FindBuiltinObjectMatrixParam(const char* name, int& index);
// Vector, matrix and texture maps in turn; writes the encoded property name.
// Per-object matrices have no encoding and are not found here.
bool FindBuiltinParam(const char* name, int32_t& encodedName);

// Primary table names; no bounds check (callers pass valid indices).
const char* GetBuiltinVectorParamName(int index);
const char* GetBuiltinMatrixParamName(int index);
const char* GetBuiltinTexEnvParamName(int index);
const char* GetBuiltinObjectMatrixParamName(int index);
// Name of an encoded built-in property name (vector, matrix or texture); null otherwise.
const char* GetBuiltinParamName(int32_t encodedName);

inline bool IsBuiltinParamName(int32_t name) { return name != -1 && (uint32_t(name) & kBuiltinTexEnvBits) != 0; }

// The eight vertex channels, in the order of every vertex layout.
enum ShaderChannel
{
    kShaderChannelNone = -1,
    kShaderChannelVertex = 0,
    kShaderChannelNormal,
    kShaderChannelColor,
    kShaderChannelTexCoord0,
    kShaderChannelTexCoord1,
    kShaderChannelTexCoord2,
    kShaderChannelTexCoord3,
    kShaderChannelTangent,
    kShaderChannelCount
};

// Shader inputs a channel can feed: 0 position, 1 colour, 2 normal, 3 "a texture
// coordinate", 4-11 texture coordinates 0-7, 12-27 further generic attributes.
enum VertexComponent
{
    kVertexCompVertex = 0,
    kVertexCompColor = 1,
    kVertexCompNormal = 2,
    kVertexCompTexCoord = 3,
    kVertexCompTexCoord0 = 4,
    kVertexCompAttrib0 = 12,
    kVertexCompCount = 28
};

// The channel of an upper- or lower-case binding name ("VERTEX" .. "TANGENT"), -1 otherwise.
int GetShaderChannelFromName(const std::string& name);

// Which vertex channel feeds which shader input (a value record).
struct ChannelAssigns
{
    ChannelAssigns();

    // Target -1 only marks the source as used.
    void Bind(int source, int target);
    void Unbind(int target);
    int GetSourceForTarget(int target) const { return channelForTarget[target] == 255 ? -1 : channelForTarget[target]; }

    uint32_t targetMap; // bit t: input t is bound
    uint32_t sourceMap; // bit c: channel c feeds some input
    uint8_t channelForTarget[kVertexCompCount]; // 255 none
};
