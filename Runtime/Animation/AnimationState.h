#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

// One clip's playback in a legacy Animation component.
class AnimationState
{
public:
    AnimationState() = default;
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;
    // Releases the managed wrapper, which then names no state.
    ~AnimationState();

    // The managed ZolvaEngine.AnimationState of this state, made on first use and kept while the
    // state lives; null without the managed runtime.
    ScriptingObject* GetScriptingObject();

private:
    // First member: the managed wrapper's native pointer is this record's address.
    ScriptingGCHandle m_ScriptingHandle = 0;
};
