/*
 * Holds the single process-wide shader state: repeated initialization keeps the existing instance,
 * and clean-up nulls the pointer so the pointer accessor reports the state's absence.
 */
#include "Runtime/Shaders/ShaderGlobalState.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"

namespace
{
ShaderGlobalState* s_State = nullptr;

RuntimeInitCallbacks::Registration s_Registration(
    [](void*) { InitializeShaderGlobalState(); },
    [](void*) { CleanupShaderGlobalState(); },
    -1);
}

ShaderGlobalState* GetShaderGlobalStatePtr()
{
    return s_State;
}

ShaderGlobalState& GetShaderGlobalState()
{
    // Dereferences without a check, so call it only between initialization and clean-up.
    return *s_State;
}

void InitializeShaderGlobalState()
{
    if (s_State == nullptr)
        s_State = ZOLVA_NEW(ShaderGlobalState, kMemShader)();
}

void CleanupShaderGlobalState()
{
    if (s_State == nullptr)
        return;
    ZOLVA_DELETE(s_State, kMemShader);
    s_State = nullptr;
}
