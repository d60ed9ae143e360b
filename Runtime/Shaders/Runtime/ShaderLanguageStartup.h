#pragma once

// Start-up and clean-up of the shader language's registries, run by the runtime init
// callbacks: start-up creates the keyword registry and the tag registry (the built-in names at
// their fixed numbers); clean-up destroys the keyword registry, then the tag registry.
void InitShaderLanguage();
void CleanupShaderLanguage();
