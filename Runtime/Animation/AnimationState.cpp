#include "Runtime/Animation/AnimationState.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjects.h"

AnimationState::~AnimationState()
{
    if (m_ScriptingHandle == 0)
        return;
    if (ScriptingObject* wrapper = ScriptingGCHandleGetTarget(m_ScriptingHandle))
        *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + kScriptingObjectHeaderSize) = nullptr;
    ScriptingGCHandleFree(m_ScriptingHandle);
}

ScriptingObject* AnimationState::GetScriptingObject()
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common == nullptr || common->animationState == nullptr)
        return nullptr;
    return GetCachedScriptingObject(&m_ScriptingHandle, common->animationState);
}
