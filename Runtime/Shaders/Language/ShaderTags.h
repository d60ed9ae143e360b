#pragma once

#include <string>

// Tag names and values interned to dense ids in registration order; keys compare
// case-insensitively and keep the spelling first registered. Main thread only.
enum BuiltinShaderTag
{
    kShaderTagLightMode = 0,
    kShaderTagShadowCaster,
    kShaderTagShadowCollector,
    kShaderTagVertex,
    kShaderTagVertexLM,
    kShaderTagVertexLMRGBM,
    kShaderTagTrue,
    kShaderTagQueue,
    kShaderTagRequireOptions,
    kShaderTagForceNoShadowCasting,
    kShaderTagIgnoreProjector,
    kShaderTagShadowSupport,
    kBuiltinShaderTagCount
};

// Creates the registry with the built-in strings at ids 0 to 11; does nothing when it exists.
void InitShaderTags();
void CleanupShaderTags();
// The id of name, registering it when new. Creates the registry when absent.
int GetShaderTagID(const std::string& name);
// The stored spelling of id, or "<unknown tag>".
std::string GetShaderTagName(int id);
