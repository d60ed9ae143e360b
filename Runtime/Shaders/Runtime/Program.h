#pragma once

#include <cstdint>
#include <string>

#include <sparsehash/dense_hash_map>

#include "Runtime/CoreServices/Handles/ThreadSharedObject.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GpuProgram.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class GpuProgram;
class Shader;

// The name of the shader being built; variants made meanwhile carry it as their debug name.
// Main thread only.
const std::string& GetCurrentShaderName();
void SetCurrentShaderName(const std::string& name);

namespace Quorvel
{
class Pass;

enum ShaderStage
{
    kShaderStageNone = 0,
    kShaderStageVertex,
    kShaderStageFragment,
    kShaderStageGeometry,
    kShaderStageHull,
    kShaderStageDomain,
    kShaderStageCount
};

// One compiled variant of a shader stage: the program text for one keyword combination and,
// from its first use, the device's program. Owned by its Program; destroyed through the
// device (GfxDevice::DestroySubProgram) so that queued draws never see it go.
class SubProgram
{
public:
    // usedProperties: the owning pass's set, borrowed; the device records in it the
    // properties the program's parameters read.
    SubProgram(const std::string& source, GpuProgramNameSet* usedProperties);
    ~SubProgram();
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    // Creates the device program unless it exists. A failed creation leaves the program null
    // and keeps the text, so a later call tries again.
    void Compile();
    // No program, or one the device reports unsupported.
    bool IsUnusable() const;

    GpuProgramParameters& GetParameters() { return *m_Parameters; }
    const GpuProgramParameters& GetParameters() const { return *m_Parameters; }
    GpuProgram* GetGpuProgram() const { return m_GpuProgram; }
    const ShaderKeywordSet& GetKeywords() const { return m_Keywords; }
    void SetKeywords(const ShaderKeywordSet& keywords) { m_Keywords = keywords; }
    const std::string& GetSource() const { return m_Source; }
    const std::string& GetDebugName() const { return m_DebugName; }

    ChannelAssigns channels;

private:
    GpuProgramParameters* m_Parameters;
    GpuProgram* m_GpuProgram;
    ShaderKeywordSet m_Keywords;
    std::string m_Source;
    std::string m_DebugName;
    GpuProgramNameSet* m_UsedProperties;
};

// Hashes only the first keyword word: variants rarely differ in the upper 64 keywords.
struct ShaderKeywordSetHash
{
    size_t operator()(const ShaderKeywordSet& set) const;
};

// The compiled variants of one shader stage of a pass, with the cache from requested keyword
// sets to variants. Reference counted: created by the shader build, held by every pass that
// uses it. Main thread only; the count alone is atomic.
class Program : public ThreadSharedObject
{
public:
    enum LookupStatus
    {
        kLookupOK = 0,
        // The chosen variant failed on the device; retry with the failed sets excluded.
        kLookupRetry = 2
    };

    Program(int variantCount, int stage);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Takes ownership of the variant: kept when it has no device program yet, a supported
    // one, or the device runs no programs; otherwise destroyed and its set recorded as failed.
    void AddSubProgram(SubProgram* variant);

    // The variant serving `requested`, or null when none exists (status kLookupOK). On
    // kLookupRetry the failing variant is returned and both sets are recorded as failed.
    // shader and pass identify the caller only. matched receives the variant's set.
    SubProgram* FindSubProgram(const Shader* shader, const Pass* pass, const ShaderKeywordSet& requested,
                               ShaderKeywordSet& matched, int& status);

    void AddFailedKeywordSet(const ShaderKeywordSet& set);
    // Forgets every cached answer, then destroys each variant whose set is listed; the last
    // variant moves into the freed slot.
    void RemoveFailedSubPrograms(const dynamic_array<ShaderKeywordSet>& failed);
    bool HasSubPrograms() const { return m_Filled && !m_SubPrograms.empty(); }
    void UpdateUsesShadowKeywords();
    bool UsesShadowKeywords() const { return m_UsesShadowKeywords; }

    int GetSubProgramCount() const { return int(m_SubPrograms.size()); }
    SubProgram* GetSubProgram(int index) const { return m_SubPrograms[index]; }
    const ShaderKeywordSet& GetKeywordSet(int index) const { return m_KeywordSets[index]; }
    const dynamic_array<ShaderKeywordSet>& GetFailedKeywordSets() const { return m_FailedKeywordSets; }
    size_t GetCachedAnswerCount() const { return m_VariantCache.size(); }
    int GetGpuProgramID() const { return m_GpuProgramID; }
    void SetGpuProgramID(int id) { m_GpuProgramID = id; }
    int GetStage() const { return m_Stage; }

protected:
    ~Program() override;

private:
    // Index of the best-scoring variant not listed as failed, or -1.
    int FindBestMatch(const ShaderKeywordSet& requested) const;
    bool IsFailed(const ShaderKeywordSet& set) const;

    using VariantCache = google::dense_hash_map<ShaderKeywordSet, SubProgram*, ShaderKeywordSetHash>;

    dynamic_array<SubProgram*> m_SubPrograms;
    dynamic_array<ShaderKeywordSet> m_KeywordSets;
    VariantCache m_VariantCache;
    int m_GpuProgramID;
    int m_Stage;
    dynamic_array<ShaderKeywordSet> m_FailedKeywordSets;
    bool m_Filled;
    bool m_UsesShadowKeywords;
};
}
