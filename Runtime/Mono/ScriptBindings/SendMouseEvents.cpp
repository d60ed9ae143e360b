/*
 * Invokes the managed mouse-event method cached among the common scripting classes. The arguments
 * are matched by position, so the GUI flag has to be added before the render texture flag.
 */
#include "Runtime/Mono/ScriptBindings/SendMouseEvents.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"

void SendMouseEventsToScripts(int mouseUsedByGui, int skipRenderTextureCameras)
{
    const CommonScriptingClasses* classes = GetCommonScriptingClassesPtr();
    if (classes == nullptr || classes->doSendMouseEvents == nullptr)
        return;
    ScriptingInvocation invocation(classes->doSendMouseEvents);
    invocation.arguments.AddInt(mouseUsedByGui);
    invocation.arguments.AddInt(skipRenderTextureCameras);
    invocation.InvokeIgnoringException();
}
