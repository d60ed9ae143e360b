/*
 * Plugs the scripting bridge into the engine's staged registration. RegisterMono installs the
 * class callbacks in the class stage, hands the preload thread its attach and detach functions in
 * the hook stage, and registers the internal calls and the invariant culture in the binding stage;
 * the module stage needs nothing.
 */
#include "Runtime/Mono/MonoRegistration.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"
#include "Runtime/Mono/ScriptBindings/ScriptingCulture.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Serialization/PreloadManager.h"

namespace
{
// The preload thread reads script assets, which look their classes up in the managed runtime,
// so it stays attached for its whole life.
void AttachPreloadThread(void*)
{
    ScriptingThreadAttach();
}

void DetachPreloadThread()
{
    // A thread that is not attached has no handle to detach, so it is left alone.
    if (ScriptingThread* thread = ScriptingThreadCurrent())
        ScriptingThreadDetach(thread);
}
} // namespace

void RegisterMono(RegistrationStage stage)
{
    switch (stage)
    {
        case RegistrationStage::kClasses:
            RegisterScriptingClasses();
            break;
        case RegistrationStage::kHooks:
        {
            PreloadThreadHooks preload;
            // The domain is fetched when the hook is called, not at registration.
            preload.getRootDomain = [] { return static_cast<void*>(ScriptingGetRootDomain()); };
            preload.attachThread = &AttachPreloadThread;
            preload.detachThread = &DetachPreloadThread;
            SetPreloadThreadHooks(preload);
            break;
        }
        case RegistrationStage::kScriptBindings:
            RegisterScriptingBindings();
            UseInvariantCultureForScripts();
            break;
        case RegistrationStage::kModules:
            break;
    }
}
