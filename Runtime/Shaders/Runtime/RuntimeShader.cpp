/*
 * Derives from a built shader's passes and tags the values that rendering asks for: which
 * subshader serves each lighting path, which one is active, and its queue and batching mode.
 * RuntimeShader::PostLoad first runs SubShader::PostLoad on each subshader, then picks by path
 * mask and LOD, so it has to run again after passes, tags or the LOD limit change. Tags are held
 * as ids, with -1 for an absent one, and queue text is turned into numbers here. Passes are
 * reference counted because several subshaders can share one, while a subshader belongs to one
 * shader.
 */
#include "Runtime/Shaders/Runtime/RuntimeShader.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Shaders/Language/ShaderTags.h"
#include "Runtime/Shaders/PropertySheet.h"

namespace
{
struct QueueName
{
    const char* name;
    int value;
};

// Spelled in upper case because ParseShaderQueue raises the text before comparing. No name is a
// prefix of another, so the order of entries does not affect the result.
const QueueName kQueueNames[] = {
    {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};

// The queue of a "QUEUE" tag value; logs and leaves queue alone when the value names none.
void ReadQueueTag(int valueId, int32_t& queue)
{
    const std::string value = GetShaderTagName(valueId);
    int parsed = 0;
    if (ParseShaderQueue(value, parsed))
        queue = parsed;
    else
        LogMessageFormat(kLogModeError, 0, __LINE__, "Undefined Queue: '%s'", value.c_str());
}

bool HasPath(uint32_t mask, int path)
{
    return (mask >> path) & 1;
}
}

int GetGlobalShaderMaximumLOD()
{
    return INT_MAX;
}

bool ParseShaderQueue(const std::string& text, int& queue)
{
    std::string upper = text;
    // The unsigned char parameter matters: toupper is undefined for negative values, which a plain
    // char can give for non-ASCII bytes.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(toupper(c)); });
    for (const QueueName& entry : kQueueNames)
    {
        const size_t length = strlen(entry.name);
        if (upper.compare(0, length, entry.name) != 0)
            continue;
        if (upper.size() == length)
        {
            queue = entry.value;
            return true;
        }
        const char* rest = upper.c_str() + length;
        char* end = nullptr;
        // For "Transparent-100" the rest is "-100" and the result 2900; for "GeometryLast" no
        // digits follow, end stays at rest and the text names no queue. An offset too large for
        // long long saturates and is then refused as too far out.
        const long long offset = strtoll(rest, &end, 10);
        if (end == rest)
            continue;
        // Summed in 64 bits so that a result beyond int32 is refused instead of wrapping; an
        // offset this far out cannot give an int32 sum and must not overflow the addition.
        const long long kFarOut = 1LL << 40;
        if (offset < -kFarOut || offset > kFarOut)
            return false;
        const long long sum = entry.value + offset;
        if (sum < INT_MIN || sum > INT_MAX)
            return false;
        queue = int(sum);
        return true;
    }
    return false;
}

namespace Quorvel
{
SubShader::SubShader()
    : passes(kMemDynamicArray),
      passCount(0),
      lod(0),
      pathMask(0),
      hasForwardAddPass(false),
      forwardAddShadows(false),
      hasUnsupportedPasses(false),
      hasLitPasses(false),
      castsShadows(true),
      shadowCasterPass(-1),
      queue(-1)
{
}

SubShader::~SubShader()
{
    for (Pass* pass : passes)
        pass->Release();
}

void SubShader::AddPass(Pass* pass)
{
    passes.push_back(pass);
    ++passCount;
}

void SubShader::InsertPass(Pass* pass)
{
    pass->AddRef();
    passes.push_back(pass);
    // Turns the appended pass into the first: A, B, P becomes P, A, B. The older passes move up
    // one index, so shadowCasterPass has to be recomputed by PostLoad afterwards.
    std::rotate(passes.begin(), passes.end() - 1, passes.end());
    ++passCount;
}

int SubShader::GetTag(int tagId) const
{
    ShaderTagMap::const_iterator it = tags.find(tagId);
    return it == tags.end() ? -1 : it->second;
}

void SubShader::PostLoad()
{
    pathMask = 0;
    hasLitPasses = false;
    forwardAddShadows = false;
    bool hasAlwaysPass = false;
    const uint32_t litPaths = (1u << kPathVertex) | (1u << kPathForward) | (1u << kPathLightPrepass);
    for (const Pass* pass : passes)
    {
        const int mode = pass->state.lightMode;
        if (mode == kLightModeAlways)
            hasAlwaysPass = true;
        if ((mode >= kLightModeVertex && mode <= kLightModePrepassFinal) || mode == kLightModeDeferred)
            pathMask |= 1u << GetLightModePath(mode);
        // Tested inside the loop, before the Always fallback below fills in the mask, so a
        // subshader with nothing but Always passes does not count as lit.
        if (pathMask & litPaths)
            hasLitPasses = true;
        if (mode == kLightModeForwardAdd)
        {
            hasForwardAddPass = true;
            if (pass->state.HasShadowVariants() || pass->tags.count(kShaderTagShadowSupport) != 0)
                forwardAddShadows = true;
        }
    }
    // Always passes alone make the subshader available to the vertex and forward paths; as soon as
    // one pass names a path, only named paths count.
    if (pathMask == 0 && hasAlwaysPass)
        pathMask = (1u << kPathVertex) | (1u << kPathForward);

    shadowCasterPass = -1;
    for (int i = 0; i < passCount && i < int(passes.size()); ++i)
    {
        ShaderTagMap::const_iterator it = passes[i]->tags.find(kShaderTagLightMode);
        // Tag values are interned case-insensitively, so the id comparison ignores case.
        if (it != passes[i]->tags.end() && it->second == kShaderTagShadowCaster)
        {
            shadowCasterPass = i;
            break;
        }
    }

    if (GetTag(kShaderTagForceNoShadowCasting) == kShaderTagTrue)
        castsShadows = false;

    // ReadQueueTag leaves its argument untouched on unknown text, so -1 has to be set first;
    // GetSubShaderQueue then answers with the shader's queue.
    queue = -1;
    const int queueValue = GetTag(kShaderTagQueue);
    if (queueValue != -1)
        ReadQueueTag(queueValue, queue);
}

RuntimeShader::RuntimeShader()
    : activeSubShader(0),
      queue(2000),
      maximumLOD(-1),
      ignoreProjector(false),
      batchingMode(kBatchingAllowed),
      hasLitSubShader(false),
      stateProperties(kMemDynamicArray),
      defaultProperties(nullptr)
{
    std::fill(pathSubShader, pathSubShader + kLightingPathCount, -1);
}

RuntimeShader::~RuntimeShader()
{
    if (defaultProperties)
        defaultProperties->Release();
    for (SubShader* subShader : subShaders)
        delete subShader;
}

int RuntimeShader::GetTag(int tagId, bool activeOnly) const
{
    if (activeOnly)
    {
        // activeSubShader is 0 even for a shader without subshaders, so the index is checked
        // against the list.
        if (activeSubShader < 0 || activeSubShader >= int(subShaders.size()))
            return -1;
        return subShaders[activeSubShader]->GetTag(tagId);
    }
    for (const SubShader* subShader : subShaders)
    {
        const int value = subShader->GetTag(tagId);
        if (value != -1)
            return value;
    }
    return -1;
}

int RuntimeShader::GetSubShaderQueue(int index) const
{
    const int own = subShaders[index]->queue;
    return own == -1 ? queue : own;
}

int RuntimeShader::GetSubShaderWithTagValue(int tagId, int valueId) const
{
    // An absent tag reads as -1, so a valueId of -1 finds the first subshader without the tag.
    for (size_t i = 0; i < subShaders.size(); ++i)
    {
        if (subShaders[i]->GetTag(tagId) == valueId)
            return int(i);
    }
    return -1;
}

const std::string* RuntimeShader::FindDependency(const std::string& name) const
{
    // The result points into dependencies and is valid only until that list changes.
    for (const std::pair<std::string, std::string>& dependency : dependencies)
    {
        if (dependency.first == name)
            return &dependency.second;
    }
    return nullptr;
}

void RuntimeShader::PostLoad()
{
    hasLitSubShader = false;
    for (SubShader* subShader : subShaders)
    {
        subShader->PostLoad();
        hasLitSubShader |= subShader->hasLitPasses;
    }

    const int limit = maximumLOD == -1 ? GetGlobalShaderMaximumLOD() : maximumLOD;
    activeSubShader = -1;
    for (int path = 0; path < kLightingPathCount; ++path)
    {
        pathSubShader[path] = -1;
        for (size_t i = 0; i < subShaders.size(); ++i)
        {
            const SubShader& subShader = *subShaders[i];
            if (subShader.passCount < 1 || subShader.lod > limit)
                continue;
            // The first subshader with a pass and within the limit, whatever paths it has. The
            // first round settles it, because that round cannot stop before reaching such a
            // subshader.
            if (activeSubShader == -1)
                activeSubShader = int(i);
            if (HasPath(subShader.pathMask, path))
            {
                pathSubShader[path] = int(i);
                break;
            }
        }
    }

    // A path is dropped when an earlier path already prefers a subshader before its own;
    // the lightmapped vertex path is always kept.
    for (int path = 0; path < kLightingPathCount; ++path)
    {
        if (path == kPathVertexLightmapped || pathSubShader[path] == -1)
            continue;
        // With an earlier path at subshader 0 and a later one at 1, the later path becomes -1.
        // Clearing entries during the walk does not change the result: a path already dropped lost
        // to a still smaller index, which beats the current one too.
        for (int earlier = 0; earlier < path; ++earlier)
        {
            if (pathSubShader[earlier] != -1 && pathSubShader[earlier] < pathSubShader[path])
            {
                pathSubShader[path] = -1;
                break;
            }
        }
    }

    // Without an eligible subshader the index is still 0, so the reads below need the empty check
    // first.
    if (activeSubShader < 0)
        activeSubShader = 0;

    queue = 2000;
    ignoreProjector = false;
    batchingMode = kBatchingAllowed;
    if (subShaders.empty())
        return;
    const SubShader& active = *subShaders[activeSubShader];
    const int queueValue = active.GetTag(kShaderTagQueue);
    if (queueValue != -1)
        ReadQueueTag(queueValue, queue);
    ignoreProjector = active.GetTag(kShaderTagIgnoreProjector) == kShaderTagTrue;
    const int batching = active.GetTag(GetShaderTagID("DisableBatching"));
    if (batching == kShaderTagTrue)
        batchingMode = kBatchingDisabled;
    else if (batching != -1 && batching == GetShaderTagID("LodFading"))
        batchingMode = kBatchingDisabledWhileFading;
}

bool RuntimeShader::IsBatchingDisabled(float lodFade) const
{
    return batchingMode == kBatchingDisabled || (batchingMode == kBatchingDisabledWhileFading && lodFade != 0.0f);
}

PropertySheet* RuntimeShader::CreatePropertySheet() const
{
    return defaultProperties ? ZOLVA_NEW(PropertySheet, kMemShader)(*defaultProperties)
                             : ZOLVA_NEW(PropertySheet, kMemShader)();
}

void RuntimeShader::PrepareStateObjects(int32_t stateKey, const PropertySheet* localSheet,
                                        const ShaderGlobalState& globalState)
{
    // Covers inactive subshaders too. A pass shared by several subshaders is visited more than
    // once, with the same key.
    for (SubShader* subShader : subShaders)
    {
        for (Pass* pass : subShader->passes)
            pass->state.GetOrCreateDeviceStates(stateKey, localSheet, globalState);
    }
}
}
