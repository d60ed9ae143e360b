/*
 * Keeps the variants of one shader stage and finds the one that best fits a set of keywords. A
 * SubProgram turns its source into a GPU program on demand; a Program owns its variants, scores
 * them, caches the answer for a requested set and remembers the sets that failed. When the chosen
 * variant cannot run, FindSubProgram reports kLookupRetry and leaves the new attempt to the
 * caller. Variants and keyword sets lie in parallel arrays that must change together.
 */
#include "Runtime/Shaders/Runtime/Program.h"

#include <bit>
#include <climits>

#include "Runtime/GraphicsDevice/GfxDevice.h"

namespace
{
// Copied into each SubProgram as its debug name at construction, so it has to be set before the
// variants are created.
std::string s_CurrentShaderName;

// The cache's empty key: never a requested set a caller may store (see FindSubProgram).
ShaderKeywordSet MakeEmptyKey()
{
    ShaderKeywordSet key;
    key.words[0] = ~uint64_t(0);
    key.words[1] = 0;
    return key;
}

const ShaderKeywordSet kEmptyKey = MakeEmptyKey();

// With the null renderer every variant counts as usable, so running without graphics does not mark
// them as failed.
bool IsUsableOnDevice(const Quorvel::SubProgram& variant)
{
    return !variant.IsUnusable() || GetGfxDevice().GetRenderer() == kGfxRendererNull;
}

void DestroySubProgramNow(void* subProgram)
{
    ZOLVA_DELETE(static_cast<Quorvel::SubProgram*>(subProgram), kMemShader);
}

// An existing device is handed the deletion with its callback; otherwise it happens at once.
// Either way the caller must drop its pointer.
void DestroySubProgram(Quorvel::SubProgram* variant)
{
    if (IsGfxDevice())
        GetGfxDevice().DestroySubProgram(&DestroySubProgramNow, variant);
    else
        DestroySubProgramNow(variant);
}
}

const std::string& GetCurrentShaderName()
{
    return s_CurrentShaderName;
}

void SetCurrentShaderName(const std::string& name)
{
    s_CurrentShaderName = name;
}

namespace Quorvel
{
SubProgram::SubProgram(const std::string& source, GpuProgramNameSet* usedProperties)
    : m_Parameters(ZOLVA_NEW(GpuProgramParameters, kMemShader)()),
      m_GpuProgram(nullptr),
      m_Source(source),
      m_DebugName(GetCurrentShaderName()),
      m_UsedProperties(usedProperties)
{
}

SubProgram::~SubProgram()
{
    if (m_GpuProgram)
        GetGfxDevice().DestroyGpuProgram(m_GpuProgram);
    ZOLVA_DELETE(m_Parameters, kMemShader);
}

// Does nothing once a program exists. The source is freed only after success, so a failed compile
// can be tried again.
void SubProgram::Compile()
{
    if (m_GpuProgram)
        return;
    GfxDevice& device = GetGfxDevice();
    CreateGpuProgramOutput output;
    output.usedProperties = m_UsedProperties;
    output.shaderName = m_DebugName;
    m_GpuProgram = device.CreateGpuProgram(m_Source, output);
    if (m_GpuProgram)
        device.SetGpuProgramName(m_GpuProgram, m_DebugName.c_str());
    if (output.params && output.params != m_Parameters)
        *m_Parameters = *output.params;
    if (output.channelAssigns)
        channels = *output.channelAssigns;
    if (m_GpuProgram)
        std::string().swap(m_Source);
}

bool SubProgram::IsUnusable() const
{
    return m_GpuProgram == nullptr || !m_GpuProgram->IsSupported();
}

// Only the first word is hashed; sets that differ just in later words collide and are told apart
// by comparison.
size_t ShaderKeywordSetHash::operator()(const ShaderKeywordSet& set) const
{
    uint64_t h = set.words[0];
    h = h + (h << 12) + 0x7ED55D16u;
    h = h ^ (h >> 19) ^ 0xC761C23Cu;
    h = h + (h << 5) + 0x165667B1u;
    return size_t(h);
}

Program::Program(int variantCount, int stage)
    : ThreadSharedObject(kMemShader),
      m_GpuProgramID(-1),
      m_Stage(stage),
      m_Filled(false),
      m_UsesShadowKeywords(false)
{
    m_SubPrograms.reserve(variantCount);
    m_KeywordSets.reserve(variantCount);
    m_VariantCache.set_empty_key(kEmptyKey);
}

Program::~Program()
{
    for (SubProgram* variant : m_SubPrograms)
        DestroySubProgram(variant);
}

// Takes ownership. A variant not yet compiled is kept, since only compiling shows whether it
// works; a compiled but unusable one leaves just its keywords behind.
void Program::AddSubProgram(SubProgram* variant)
{
    m_Filled = true;
    if (variant->GetGpuProgram() == nullptr || IsUsableOnDevice(*variant))
    {
        m_SubPrograms.push_back(variant);
        m_KeywordSets.push_back(variant->GetKeywords());
        return;
    }
    m_FailedKeywordSets.push_back(variant->GetKeywords());
    DestroySubProgram(variant);
}

bool Program::IsFailed(const ShaderKeywordSet& set) const
{
    for (const ShaderKeywordSet& failed : m_FailedKeywordSets)
    {
        if (failed == set)
            return true;
    }
    return false;
}

// A shared keyword earns 1, a compiled one that was not requested costs 16, and a requested one
// the variant lacks costs nothing. For A, B and C, a variant with A and B scores 2 and one with A,
// B, C and D scores 3 - 16 = -13. Returns -1 when no variant is left.
int Program::FindBestMatch(const ShaderKeywordSet& requested) const
{
    const int wordCount = GetShaderKeywordWordCount();
    int best = -1;
    int bestScore = INT_MIN;
    for (size_t i = 0; i < m_KeywordSets.size(); ++i)
    {
        const ShaderKeywordSet& compiled = m_KeywordSets[i];
        if (IsFailed(compiled))
            continue;
        int score = 0;
        for (int w = 0; w < wordCount; ++w)
        {
            score += std::popcount(compiled.words[w] & requested.words[w]);
            score -= 16 * std::popcount(compiled.words[w] & ~requested.words[w]);
        }
        if (score > bestScore)
        {
            bestScore = score;
            best = int(i);
        }
    }
    return best;
}

SubProgram* Program::FindSubProgram(const Shader* shader, const Pass* pass, const ShaderKeywordSet& requested,
                                    ShaderKeywordSet& matched, int& status)
{
    status = kLookupOK;
    matched = requested;
    if (m_GpuProgramID == -1 && m_SubPrograms.empty())
        return nullptr;

    // The empty key cannot be stored in the cache, so that one set is always scored afresh.
    const bool cacheable = requested != kEmptyKey;
    if (cacheable)
    {
        VariantCache::const_iterator cached = m_VariantCache.find(requested);
        if (cached != m_VariantCache.end())
        {
            // A null answer is cached as well; matched then stays the requested set.
            if (cached->second)
                matched = cached->second->GetKeywords();
            return cached->second;
        }
    }

    SubProgram* result = nullptr;
    const int best = FindBestMatch(requested);
    if (best >= 0)
    {
        result = m_SubPrograms[best];
        matched = m_KeywordSets[best];
        result->Compile();
        if (!IsUsableOnDevice(*result))
        {
            // Marking the matched set makes the next search skip this variant. The result returned
            // here is not null, so callers must check status first.
            AddFailedKeywordSet(requested);
            AddFailedKeywordSet(matched);
            m_Filled = true;
            status = kLookupRetry;
            return result;
        }
    }
    if (cacheable)
    {
        m_VariantCache.resize(m_VariantCache.size() + 1);
        m_VariantCache.insert(VariantCache::value_type(requested, result));
    }
    return result;
}

void Program::AddFailedKeywordSet(const ShaderKeywordSet& set)
{
    if (!IsFailed(set))
        m_FailedKeywordSets.push_back(set);
}

void Program::RemoveFailedSubPrograms(const dynamic_array<ShaderKeywordSet>& failed)
{
    // Emptied first, because its entries point at variants about to be destroyed.
    m_VariantCache.clear();
    for (const ShaderKeywordSet& set : failed)
    {
        size_t i = 0;
        while (i < m_SubPrograms.size())
        {
            if (m_KeywordSets[i] != set)
            {
                ++i;
                continue;
            }
            // The last variant fills the gap and i stays put so that it is tested too: removing A
            // from A, B, C leaves C, B and checks C next. The new order can change which of two
            // equal scores wins.
            DestroySubProgram(m_SubPrograms[i]);
            const size_t last = m_SubPrograms.size() - 1;
            m_SubPrograms[i] = m_SubPrograms[last];
            m_KeywordSets[i] = m_KeywordSets[last];
            m_SubPrograms.pop_back();
            m_KeywordSets.pop_back();
        }
    }
}

// Reflects the variants held at the time of the call; adding or removing variants does not update
// the flag.
void Program::UpdateUsesShadowKeywords()
{
    const uint64_t shadowBits = (uint64_t(1) << kKeywordShadowsDepth) | (uint64_t(1) << kKeywordShadowsScreen) |
                                (uint64_t(1) << kKeywordShadowsCube);
    m_UsesShadowKeywords = false;
    for (const ShaderKeywordSet& set : m_KeywordSets)
    {
        if (set.words[0] & shadowBits)
            m_UsesShadowKeywords = true;
    }
}
}
