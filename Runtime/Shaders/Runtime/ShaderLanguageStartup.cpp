#include "Runtime/Shaders/Runtime/ShaderLanguageStartup.h"

#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Shaders/Language/ShaderTags.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
RuntimeInitCallbacks::Registration s_Registration([](void*) { InitShaderLanguage(); },
                                                  [](void*) { CleanupShaderLanguage(); }, 0);
}

void InitShaderLanguage()
{
    InitShaderKeywords();
    InitShaderTags();
}

void CleanupShaderLanguage()
{
    CleanupShaderKeywords();
    CleanupShaderTags();
}
