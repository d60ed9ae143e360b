/*
 * Forwards to the keyword registry before the tag registry, for clean-up as for start-up.
 */
#include "Runtime/Shaders/Runtime/ShaderLanguageStartup.h"

#include "Runtime/Shaders/Language/ShaderTags.h"
#include "Runtime/Shaders/ShaderKeywords.h"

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
