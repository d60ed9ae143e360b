#include "Runtime/Mono/MonoBehaviour.h"

#include <initializer_list>

#include "Runtime/CoreServices/Utilities/HookTable.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptGUIHooks.h"
#include "Runtime/Mono/ScriptingInvocation.h"

namespace
{
constinit HookTable<ScriptGUIHooks> s_Hooks;

const int kGUIEventUsed = 12;

// GUIUtility.BeginGUI or EndGUI: an exception is logged against the behaviour and the pass goes
// on; a slot the engine assembly did not fill is skipped.
void CallPassMethod(ScriptingMethod* CommonScriptingClasses::*slot, std::initializer_list<int32_t> arguments, InstanceID behaviour)
{
    const CommonScriptingClasses* classes = GetCommonScriptingClassesPtr();
    ScriptingMethod* method = classes != nullptr ? classes->*slot : nullptr;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    for (int32_t argument : arguments)
        invocation.arguments.AddInt(argument);
    invocation.logInstanceID = behaviour;
    invocation.InvokeIgnoringException();
}

// Whether the managed GUI took the exception as its own way of ending the pass. Looked up on every
// throw, which is rare; without the method nothing is handled.
bool EndGUIFromException(ScriptingException* exception, InstanceID behaviour)
{
    ScriptingMethod* method = FindScriptingMethod("ZolvaEngine.dll", "ZolvaEngine", "GUIUtility", "EndGUIFromException");
    if (method == nullptr)
        return false;
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(exception);
    invocation.logInstanceID = behaviour;
    return InvokeReturningBool(invocation);
}
} // namespace

void SetScriptGUIHooks(const ScriptGUIHooks& hooks)
{
    s_Hooks.Set(hooks);
}

const ScriptGUIHooks& GetScriptGUIHooks()
{
    return s_Hooks.Get();
}

bool HasScriptGUIHooks()
{
    return s_Hooks.IsComplete();
}

GUIBehaviourState* MonoBehaviour::GetGUIBehaviourState()
{
    if (m_GUIBehaviourState == nullptr && HasScriptGUIHooks())
    {
        m_GUIBehaviourState = s_Hooks.Get().createBehaviourState();
        m_DestroyGUIBehaviourState = s_Hooks.Get().destroyBehaviourState;
    }
    return m_GUIBehaviourState;
}

bool MonoBehaviour::DoGUI(int layoutMode, int secondMode)
{
    ScriptingMethod* onGUI = GetCachedMethod(kScriptMessageGUI);
    if (GetInstance() == nullptr || onGUI == nullptr || !HasScriptGUIHooks())
        return false;
    GUIState* state = s_Hooks.Get().getGUIState();
    if (state == nullptr)
        return false;
    CallStartIfNeeded();
    if (IsInstanceDestroyed())
        return false;
    GUIBehaviourState* behaviourState = GetGUIBehaviourState();
    if (behaviourState == nullptr)
        return false;

    // From here on the script may destroy the behaviour: only locals are used.
    const ScriptGUIHooks hooks = s_Hooks.Get();
    const InstanceID id = GetInstanceID();
    hooks.beginClipPass(*state);
    hooks.enterBehaviour(*state, *behaviourState);
    CallPassMethod(&CommonScriptingClasses::beginGUI, {secondMode, id, layoutMode}, id);

    // The managed side sees the exception before anything is logged: it may be how the pass ends.
    ScriptingInvocationNoArgs call(onGUI);
    call.object = GetInstance();
    call.logInstanceID = id;
    call.logException = false;
    call.InvokeIgnoringException();
    if (ScriptingException* exception = call.exception)
    {
        const bool handled = EndGUIFromException(exception, id);
        hooks.reapplyClip(*state);
        hooks.leaveBehaviour(*state);
        if (!handled)
        {
            LogManagedException(exception, id, "");
            return false;
        }
    }
    else
    {
        CallPassMethod(&CommonScriptingClasses::endGUI, {layoutMode}, id);
        hooks.leaveBehaviour(*state);
        hooks.endClipPass(*state);
    }
    return hooks.getCurrentEventType(*state) == kGUIEventUsed;
}
