/*
 * Interns tag strings in one process-wide map, created by InitShaderTags or on the first
 * GetShaderTagID. A new id is the map's size before insertion, which stays unique because entries
 * are not removed singly.
 */
#include "Runtime/Shaders/Language/ShaderTags.h"

#include <map>
#include <strings.h>

namespace
{
struct CaseInsensitiveLess
{
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

using TagMap = std::map<std::string, int, CaseInsensitiveLess>;
TagMap* s_Tags = nullptr;

// A string's position becomes its id, so the order must match BuiltinShaderTag and no two may
// differ by case alone.
const char* const kBuiltinTags[kBuiltinShaderTagCount] = {
    "LIGHTMODE", "SHADOWCASTER", "SHADOWCOLLECTOR", "Vertex", "VertexLM", "VertexLMRGBM",
    "true", "QUEUE", "REQUIREOPTIONS", "FORCENOSHADOWCASTING", "IGNOREPROJECTOR", "SHADOWSUPPORT"};
}

void InitShaderTags()
{
    if (s_Tags)
        return;
    // s_Tags must be set before the loop, because GetShaderTagID calls back here while it is null.
    s_Tags = new TagMap();
    for (const char* name : kBuiltinTags)
        GetShaderTagID(name);
}

void CleanupShaderTags()
{
    delete s_Tags;
    s_Tags = nullptr;
}

int GetShaderTagID(const std::string& name)
{
    if (!s_Tags)
        InitShaderTags();
    TagMap::iterator it = s_Tags->find(name);
    if (it != s_Tags->end())
        return it->second;
    int id = int(s_Tags->size());
    s_Tags->emplace(name, id);
    return id;
}

std::string GetShaderTagName(int id)
{
    if (s_Tags)
    {
        for (const TagMap::value_type& entry : *s_Tags)
        {
            if (entry.second == id)
                return entry.first;
        }
    }
    return "<unknown tag>";
}
