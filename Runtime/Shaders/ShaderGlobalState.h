#pragma once

#include <cstdint>

#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"

// The values every pass application and property lookup sees besides the material's own: the
// keyword words in use, the keywords enabled for all shaders and the sheet of global
// properties. One per process, created by the runtime start-up (order -1, before every other
// shader registry) and destroyed by its clean-up. Main thread only.
struct ShaderGlobalState
{
    // 64-bit keyword words in use (1 or 2); maintained by the keyword registry.
    int32_t keywordWordCount = 1;
    ShaderKeywordSet keywords;
    Quorvel::PropertySheet sheet;
};

// The state between runtime start-up and clean-up; null outside that time.
ShaderGlobalState* GetShaderGlobalStatePtr();
// The same, for callers that run only while the runtime is up.
ShaderGlobalState& GetShaderGlobalState();

void InitializeShaderGlobalState();
void CleanupShaderGlobalState();
