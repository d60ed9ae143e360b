#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Shaders/Language/ParserRecords.h"
#include "Runtime/Shaders/Runtime/Pass.h"

// The process-wide level-of-detail limit of shaders without their own (largest int32).
int GetGlobalShaderMaximumLOD();

// True and the queue value when text names a render queue ("Geometry+1" is 2001); the
// offset is summed in 64 bits and a result outside int32 is no queue.
bool ParseShaderQueue(const std::string& text, int& queue);

class Shader;

namespace Quorvel
{
// A subshader: its passes in order and its tags. Owned by its RuntimeShader.
class SubShader
{
public:
    SubShader();
    // Releases the reference held on every pass.
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    // Appends a pass, taking over the caller's reference, and counts it.
    void AddPass(Pass* pass);
    // Inserts at index 0 with a new reference and counts it.
    void InsertPass(Pass* pass);
    // Recomputes the lighting-path mask, the flags, the shadow-caster pass and the queue;
    // an unknown queue logs "Undefined Queue: '<value>'" and leaves -1.
    void PostLoad();
    // The tag's value id, or -1.
    int GetTag(int tagId) const;
    // Drops the passes this device cannot run (a lighting path goes whole) and reports them;
    // false when the subshader cannot run at all. shadowSeen: a shadow pass was met earlier in
    // the walk over the shader's subshaders.
    bool RemoveUnsupportedPasses(const PropertySheet& defaultSheet, bool& shadowSeen);
    // Completes every pass's vertex bindings for drawing without a vertex program.
    void SetupChannels(const PropertySheet& defaultSheet);

    dynamic_array<Pass*> passes;
    int32_t passCount;
    ShaderTagMap tags;
    int32_t lod;
    uint32_t pathMask;
    bool hasForwardAddPass;
    bool forwardAddShadows;
    bool hasUnsupportedPasses;
    bool hasLitPasses;
    bool castsShadows;
    int32_t shadowCasterPass;
    int32_t queue;
};

// The executable form of a shader's text: subshaders in source order, the per-lighting-path
// choice of subshader and the active subshader's queue and flags. Owned by its shader asset.
class RuntimeShader
{
public:
    enum BatchingMode
    {
        kBatchingAllowed = 0,
        kBatchingDisabled = 1,
        kBatchingDisabledWhileFading = 2
    };

    RuntimeShader();
    // Releases the default sheet and destroys every subshader.
    ~RuntimeShader();
    RuntimeShader(const RuntimeShader&) = delete;
    RuntimeShader& operator=(const RuntimeShader&) = delete;

    // Appends, after the own subshaders, copies of the fallback shader's subshaders sharing its
    // passes. dependencies and isBaked: the shader asset's lookup list (ShaderBuild.h).
    void ResolveFallback(std::vector<PPtr<Shader>>& dependencies, bool isBaked);
    // Checks the named dependencies, removes what cannot run and prepares the survivors.
    void Link(std::vector<PPtr<Shader>>& dependencyShaders, bool isBaked);
    // Destroys the subshaders that cannot run, checked from the last to the first.
    void RemoveUnsupportedSubShaders();

    // Takes ownership.
    void AddSubShader(SubShader* subShader) { subShaders.push_back(subShader); }
    // activeOnly: the active subshader's value; otherwise the first subshader having the tag.
    // -1 when absent.
    int GetTag(int tagId, bool activeOnly) const;
    // The subshader's own queue, or the shader's.
    int GetSubShaderQueue(int index) const;
    // Index of the first subshader whose tag has the value, or -1.
    int GetSubShaderWithTagValue(int tagId, int valueId) const;
    // The shader name of the first dependency called exactly name, or null.
    const std::string* FindDependency(const std::string& name) const;
    // Recomputes the derived fields after a (re)load.
    void PostLoad();
    // Whether draws must not be batched at this LOD fade value.
    bool IsBatchingDisabled(float lodFade) const;
    // A new sheet copied from the defaults (an empty one without defaults); the caller owns
    // its reference.
    PropertySheet* CreatePropertySheet() const;
    // Makes sure every pass has device state objects for the key.
    void PrepareStateObjects(int32_t stateKey, const PropertySheet* localSheet, const ShaderGlobalState& globalState);

    std::vector<SubShader*> subShaders;
    int32_t pathSubShader[kLightingPathCount];
    int32_t activeSubShader;
    int32_t queue;
    int32_t maximumLOD; // -1: the global limit
    bool ignoreProjector;
    int32_t batchingMode;
    bool hasLitSubShader;
    dynamic_array<int32_t> stateProperties;
    PropertySheet* defaultProperties; // one reference, or null
    std::string customEditor;
    std::string fallbackName;
    std::vector<std::pair<std::string, std::string>> dependencies;
};

// "WARNING: Shader Unsupported: '<shaderName>' - <what>", printed in two parts.
void PrintUnsupported(const std::string& shaderName, const std::string& what);
}
