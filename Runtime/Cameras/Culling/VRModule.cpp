/*
 * Creates, replaces and destroys the registered VR device and passes engine events on to it.
 * Initialise only installs hooks; the device itself appears when graphics device creation begins.
 * Requests for another device merely set s_RecreatePending, which the frame-start hook acts on
 * once s_Paused is false. The forwarding hooks look the device up on each call and tolerate its
 * absence, since they can run before it is made or after it is destroyed.
 */
#include "Runtime/Cameras/Culling/VRModule.h"

#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/Cameras/Culling/VRDevice.h"
#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"

namespace
{
bool s_RecreatePending = false;
bool s_Paused = false;

void CreateDevice()
{
    SetIVRDevice(ZOLVA_NEW(VRDeviceNull, kMemVR)());
}

// A device may hook the loop entries beside the frame start and the end of frame; they go with it.
void DestroyDevice()
{
    IVRDevice* device = GetIVRDevice();
    if (device == nullptr)
        return;
    // The current set is copied and written back with three entries cleared, so the frame-start
    // hook and the other entries survive a device change.
    PlayerLoopCallbacks loop = GetPlayerLoopCallbacks();
    loop.afterLateUpdateA = nullptr;
    loop.afterLateUpdateB = nullptr;
    loop.endOfFrame = nullptr;
    SetPlayerLoopCallbacks(loop);
    // Unregistered before it is freed, so GetIVRDevice does not hand out a deleted device.
    SetIVRDevice(nullptr);
    ZOLVA_DELETE(device, kMemVR);
}

void OnBeforeGfxDeviceCreate()
{
    // Any device left from an earlier graphics device creation goes first; registering a new one
    // over it would lose the only pointer to it.
    DestroyDevice();
    CreateDevice();
}

void OnAfterEngineGraphicsInit()
{
    if (IVRDevice* device = GetIVRDevice())
        device->AfterGraphicsInit();
}

void OnPlayerCleanup()
{
    if (IVRDevice* device = GetIVRDevice())
        device->BeforeDestroy();
}

void OnBeforeIntegrateLoadedObjects(const char*, LoadedObjectQueue&, int awakeMode)
{
    IVRDevice* device = GetIVRDevice();
    if (device == nullptr)
        return;
    // Modes outside 0, 2, 3 and 4 are not reported to the device.
    if (awakeMode == 0)
        device->BeforeIntegrateFirstObjects();
    else if (awakeMode == 2 || awakeMode == 4)
        device->BeforeIntegrateObjects();
    else if (awakeMode == 3)
        device->BeforeIntegrateSceneObjects();
}

void OnFrameStart()
{
    // While paused the flag stays set, so the request waits for the first frame start after the
    // pause ends.
    if (!s_RecreatePending || s_Paused)
        return;
    // The outgoing device gets its shutdown calls while it is still registered. The new one then
    // gets the start-up calls directly, because the engine's own graphics start-up event is not
    // raised by this swap.
    if (IVRDevice* device = GetIVRDevice())
    {
        device->BeforeIntegrateSceneObjects();
        device->BeforeDestroy();
    }
    DestroyDevice();
    // The null device serves every kind, so the requested one picks nothing else.
    CreateDevice();
    IVRDevice* device = GetIVRDevice();
    device->AfterGraphicsInit();
    device->BeforeIntegrateObjects();
    // Cleared last, so a request made by one of the calls above is absorbed into this re-creation
    // and does not trigger another at the next frame start.
    s_RecreatePending = false;
}

void OnPauseChanged(bool paused)
{
    s_Paused = paused;
    if (IVRDevice* device = GetIVRDevice())
        device->SetPaused(paused);
}

void OnQualityScreenChange()
{
    if (IVRDevice* device = GetIVRDevice())
        device->RecreateCurrent();
}

void SetQualityTarget(void (*target)())
{
    QualitySettingsTargets targets = GetQualitySettingsTargets();
    targets.recreateVRDevice = target;
    SetQualitySettingsTargets(targets);
}
} // namespace

void RequestVRDeviceKind(int kind, bool force)
{
    if (kind > 3)
        return;
    IVRDevice* device = GetIVRDevice();
    // The null device reports kind 0 whatever was asked for. A request for kind 2 therefore
    // re-creates it, and a second request for kind 2 afterwards still differs from 0 and does so
    // again. Several requests before one frame start share the flag and cause a single
    // re-creation.
    const int current = device != nullptr ? device->GetDeviceKind() : 0;
    if (kind != current || force)
        s_RecreatePending = true;
}

void* VRModule_Initialize(void* previous)
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.beforeGfxDeviceCreate.Register(&OnBeforeGfxDeviceCreate);
    callbacks.afterEngineGraphicsInit.Register(&OnAfterEngineGraphicsInit);
    callbacks.playerCleanup.Register(&OnPlayerCleanup);
    callbacks.beforeIntegrateLoadedObjects.Register(&OnBeforeIntegrateLoadedObjects);
    SetPlayerLoopCallbacks(WithHook(GetPlayerLoopCallbacks(), &PlayerLoopCallbacks::vrFrameStart, &OnFrameStart));
    SetPlayerSubsystemHooks(WithHook(GetPlayerSubsystemHooks(), &PlayerSubsystemHooks::setVRPaused, &OnPauseChanged));
    SetQualityTarget(&OnQualityScreenChange);
    return previous;
}

void* VRModule_Cleanup(void* previous)
{
    DestroyDevice();
    // The hooks go too, so the module can start again with one registration each.
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.beforeGfxDeviceCreate.Unregister(&OnBeforeGfxDeviceCreate);
    callbacks.afterEngineGraphicsInit.Unregister(&OnAfterEngineGraphicsInit);
    callbacks.playerCleanup.Unregister(&OnPlayerCleanup);
    callbacks.beforeIntegrateLoadedObjects.Unregister(&OnBeforeIntegrateLoadedObjects);
    SetPlayerLoopCallbacks(WithHook(GetPlayerLoopCallbacks(), &PlayerLoopCallbacks::vrFrameStart, nullptr));
    SetPlayerSubsystemHooks(WithHook(GetPlayerSubsystemHooks(), &PlayerSubsystemHooks::setVRPaused, nullptr));
    SetQualityTarget(nullptr);
    // Both flags outlive the module, so they are reset here; otherwise a restarted module could
    // begin paused or with an old request waiting.
    s_RecreatePending = false;
    s_Paused = false;
    return previous;
}

void RegisterModuleCallbacks_VR()
{
    EngineModuleRegistration registration;
    registration.initialize = &VRModule_Initialize;
    registration.cleanup = &VRModule_Cleanup;
    SetEngineModuleRegistration(kEngineModuleVR, registration);
}
