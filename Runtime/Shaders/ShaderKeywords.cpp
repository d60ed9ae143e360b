/*
 * Interns keyword names into small integer indices and converts between blank-separated keyword
 * text and bit sets. Start-up fills a map from name to index with the built-in names; later names
 * take the next free index as text is parsed. Each registration also updates the word count in the
 * global shader state, so that state has to exist first for the count to be kept. Going back from
 * index to name scans the map, which is ordered by name.
 */
#include "Runtime/Shaders/ShaderKeywords.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Shaders/Runtime/ShaderLanguageStartup.h"
#include "Runtime/Shaders/ShaderGlobalState.h"

namespace
{
// Orders keys by their characters. The default ordering of const char* would compare addresses,
// and equal names held in different buffers would get separate indices.
struct NameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

using KeywordMap = std::map<const char*, ShaderKeyword, NameLess>;

// Null outside initialization and clean-up. CreateShaderKeyword dereferences it unchecked, while
// GetShaderKeywordName creates it on demand.
KeywordMap* s_Keywords = nullptr;

// Registered here, beside the registry every keyword user links, rather than in a file only
// tests name: the linker keeps this file whenever a keyword can be created.
RuntimeInitCallbacks::Registration s_Registration([](void*) { InitShaderLanguage(); },
                                                  [](void*) { CleanupShaderLanguage(); }, 0);

// The count lives in the global shader state, which the runtime start-up creates first.
void SetWordCount(int count)
{
    // Does nothing when the state is absent, in which case GetShaderKeywordWordCount reports 1.
    if (ShaderGlobalState* state = GetShaderGlobalStatePtr())
        state->keywordWordCount = count;
}

// Logged once per distinct text, through the error path.
const int kKeywordOverflowLogMode = 0x100;

// The order must match BuiltinShaderKeyword, because a name's position becomes its index. A
// duplicate name would shift every later one, and a list shorter than the enum count would leave
// null pointers for CreateShaderKeyword to read.
const char* const kBuiltinKeywordNames[kBuiltinShaderKeywordCount] = {
    "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE",
    "SHADOWS_OFF", "SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT",
    "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE", "SHADOWS_SINGLE_CASCADE", "LIGHTMAP_OFF", "LIGHTMAP_ON",
    "DIRLIGHTMAP_OFF", "DIRLIGHTMAP_COMBINED", "DIRLIGHTMAP_SEPARATE", "DYNAMICLIGHTMAP_OFF", "DYNAMICLIGHTMAP_ON",
    "FOG_LINEAR", "FOG_EXP", "FOG_EXP2", "_EMISSION", "VERTEXLIGHT_ON",
    "SOFTPARTICLES_ON", "HDR_LIGHT_PREPASS_ON", "ENABLE_LOD_FADE", "ZOLVA_HDR_ON", "LOD_FADE_PERCENTAGE",
    "LOD_FADE_CROSSFADE"};
}

void InitShaderKeywords()
{
    if (s_Keywords != nullptr)
        return;
    s_Keywords = ZOLVA_NEW(KeywordMap, kMemShader)();
    SetWordCount(1);
    for (const char* name : kBuiltinKeywordNames)
        CreateShaderKeyword(name);
}

void CleanupShaderKeywords()
{
    if (s_Keywords == nullptr)
        return;
    // The map holds bare pointers, so its destructor would not free the name copies. Freeing them
    // first is fine because destroying the map never compares keys.
    for (const KeywordMap::value_type& entry : *s_Keywords)
        ZOLVA_FREE(kMemShader, const_cast<char*>(entry.first));
    ZOLVA_DELETE(s_Keywords, kMemShader);
    s_Keywords = nullptr;
    SetWordCount(1);
}

ShaderKeyword CreateShaderKeyword(const char* name)
{
    KeywordMap::iterator it = s_Keywords->find(name);
    if (it != s_Keywords->end())
        return it->second;

    // Indices are handed out densely and entries are never removed singly, so the current size is
    // the next free index.
    int count = int(s_Keywords->size());
    if (count < kMaxShaderKeywords)
    {
        // The key needs its own copy, since the caller's buffer may be short-lived, like the
        // temporary piece in ShaderKeywordSetFromString.
        size_t length = std::strlen(name) + 1;
        char* copy = static_cast<char*>(ZOLVA_MALLOC(kMemShader, length));
        std::memcpy(copy, name, length);
        s_Keywords->emplace(copy, count);
        // count is the new keyword's index: 63 gives 63 / 64 + 1 = 1 word, 64 gives 2.
        SetWordCount(count / 64 + 1);
        return count;
    }

    char header[512];
    std::snprintf(header, sizeof(header),
                  "Maximum number (%i) of shader keywords exceeded, keyword %s will be ignored.\n"
                  "You will have to delete some shaders or make them use less keywords.\n"
                  "Keywords used in project now:",
                  int(kMaxShaderKeywords), name);
    std::string message(header);
    for (const KeywordMap::value_type& entry : *s_Keywords)
    {
        message += ' ';
        message += entry.first;
    }
    LogMessageOnce(message.c_str(), kKeywordOverflowLogMode, 0);
    return kMaxShaderKeywords - 1;
}

// The returned pointer is the registry's own copy and stays valid until CleanupShaderKeywords.
const char* GetShaderKeywordName(ShaderKeyword index)
{
    if (s_Keywords == nullptr)
        InitShaderKeywords();
    for (const KeywordMap::value_type& entry : *s_Keywords)
    {
        if (entry.second == index)
            return entry.first;
    }
    return "";
}

int GetShaderKeywordWordCount()
{
    const ShaderGlobalState* state = GetShaderGlobalStatePtr();
    return state != nullptr ? state->keywordWordCount : 1;
}

void ShaderKeywordSetFromString(const std::string& text, ShaderKeywordSet& set)
{
    set.Reset();
    size_t start = 0;
    // With "A B", the pieces start at 0 and 2, then start becomes 4, past size 3, and the loop
    // ends. Empty text makes one pass that enables nothing, and doubled blanks give zero-length
    // pieces that are skipped.
    while (start <= text.size())
    {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
        {
            std::string piece = text.substr(start, end - start);
            set.Enable(CreateShaderKeyword(piece.c_str()));
        }
        start = end + 1;
    }
}

void ShaderKeywordSetToNames(const ShaderKeywordSet& set, std::vector<std::string>& names)
{
    names.clear();
    for (ShaderKeyword k = 0; k < kMaxShaderKeywords; ++k)
    {
        if (set.IsEnabled(k))
            names.emplace_back(GetShaderKeywordName(k));
    }
    // Bits come out in registration order, so sorting makes the result independent of when each
    // keyword was first seen.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::strcmp(a.c_str(), b.c_str()) < 0;
    });
}

void ShaderKeywordSetToString(const ShaderKeywordSet& set, std::string& text)
{
    std::vector<std::string> names;
    ShaderKeywordSetToNames(set, names);
    // Counts one blank per name, one more than the join needs; it only sizes the reservation.
    size_t length = 0;
    for (const std::string& name : names)
        length += name.size() + 1;
    text.clear();
    text.reserve(length);
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (i != 0)
            text += ' ';
        text += names[i];
    }
}
