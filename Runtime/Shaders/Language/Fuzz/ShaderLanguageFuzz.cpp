// Feeds arbitrary text through the scanner and grammar into parsed records; run with
// libFuzzer under the sanitizers, seeded from Seeds/.
#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Shaders/Language/ShaderErrors.h"
#include "Runtime/Shaders/Language/ShaderGrammar.h"
#include "Runtime/Shaders/Language/ShaderScanner.h"
#include "Runtime/Shaders/Language/ShaderTags.h"
#include "Runtime/Shaders/ShaderKeywords.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    InitShaderKeywords();
    InitShaderTags();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ShaderErrors errors;
    Quorvel::ParserShader shader;
    PushPassState(Quorvel::ParserPassState());
    ShaderScanner::Begin(reinterpret_cast<const char*>(data), size, errors);
    ParseShaderGrammar(shader);
    ShaderScanner::End();
    ClearPassStates();
    // Each input starts from the built-in keywords and tags: kept, the names inputs register
    // would fill the keyword table and grow the tag registry without bound.
    CleanupShaderKeywords();
    InitShaderKeywords();
    CleanupShaderTags();
    InitShaderTags();
    return 0;
}
