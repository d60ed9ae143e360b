#pragma once

#include <cstddef>

class Camera;
class LoadedObjectQueue;
struct SceneCullResults;
struct RendererCullLists;

// Logs that a registration found its list full.
void ReportFullCallbackList();

// One list of up to 24 functions of one signature. Registration takes the first empty slot (a
// full list drops the function with an error); removal clears every slot holding the function;
// firing calls the filled slots in slot order, including one filled during the walk.
template<class... Args>
class CallbackArray
{
public:
    using Function = void (*)(Args...);
    enum
    {
        kSlotCount = 24
    };

    void Register(Function function)
    {
        for (Function& slot : m_Slots)
        {
            if (slot == nullptr)
            {
                slot = function;
                return;
            }
        }
        ReportFullCallbackList();
    }

    void Unregister(Function function)
    {
        for (Function& slot : m_Slots)
        {
            if (slot == function)
                slot = nullptr;
        }
    }

    void Invoke(Args... args) const
    {
        for (size_t i = 0; i < kSlotCount; ++i)
        {
            if (m_Slots[i] != nullptr)
                m_Slots[i](args...);
        }
    }

    Function GetSlot(size_t index) const { return m_Slots[index]; }

private:
    Function m_Slots[kSlotCount] = {};
};

// The process-wide hook lists by which subsystems react to start-up, level loading, camera
// rendering and scene culling without their caller knowing them. Each list's owner fires it at
// its fixed point; lists marked unfired are never fired in this player, and the reserved ones
// have no users. Zero before the first registration; never freed.
struct GlobalCallbacks
{
    CallbackArray<> levelLoaded;
    CallbackArray<> unfiredHook1;
    CallbackArray<> levelUnloaded;
    CallbackArray<const char*, LoadedObjectQueue&, int> beforeIntegrateLoadedObjects;
    CallbackArray<const char*, LoadedObjectQueue&, int> afterIntegrateLoadedObjects;
    CallbackArray<> levelIntegrate;
    CallbackArray<> reserved6;
    CallbackArray<> initEngineNoGraphics;
    CallbackArray<> beforeGfxDeviceCreate;
    CallbackArray<> afterEngineGraphicsInit;
    CallbackArray<> reserved10;
    CallbackArray<> reserved11;
    CallbackArray<> reserved12;
    CallbackArray<> reserved13;
    CallbackArray<> playerCleanup;
    CallbackArray<> reserved15;
    CallbackArray<> unfiredHook16;
    CallbackArray<> exitPlayMode;
    CallbackArray<Camera&> beforeCameraRender;
    CallbackArray<Camera&> beforeStandaloneCameraRender;
    CallbackArray<SceneCullResults&, RendererCullLists&> afterSceneCull;
};

GlobalCallbacks& GetGlobalCallbacks();

// Installs the firing of the lists owned by lower libraries into their hook slots: the player's
// start-up (engine without graphics, after graphics start-up, quit), the scene loader's (unload,
// integration, loaded level) and the graphics device's creation. Call once at registration.
void InstallGlobalCallbackFiring();
