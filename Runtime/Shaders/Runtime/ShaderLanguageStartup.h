#pragma once

// Start-up and clean-up of the shader language's registries, run by the runtime init
// callbacks: start-up creates the keyword registry and the tag registry (the built-in names at
// their fixed numbers); clean-up destroys the keyword registry, then the tag registry. The
// keyword registry's own file registers them, so that whatever links the registry (a material
// keyword, a shader's "Keywords" block) links its start-up too; a registration in a file of its
// own would be dropped from a static library's link when nothing else names that file.
void InitShaderLanguage();
void CleanupShaderLanguage();
