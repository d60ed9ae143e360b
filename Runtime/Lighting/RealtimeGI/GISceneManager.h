#pragma once

#include <cstdint>
#include <string>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/CoreServices/Utilities/GUID.h"
#include "Runtime/Lighting/RealtimeGI/SortedKeyArray.h"

class GIKitAllocator;

// One light of a GI client's light set: its change hash (the key) and its instance ID.
struct LightHashEntry
{
    GIKey hash;
    int32_t instanceID = 0;
};

// What changed in the scene's lights since a client was last told: scratch lists ("TempAlloc").
struct LightSetChanges
{
    LightSetChanges() : added(kMemTempAlloc),
                        removed(kMemTempAlloc) {}
    dynamic_array<LightHashEntry> added;
    dynamic_array<LightHashEntry> removed;
};

// Update flags a client answers with: which of the scene manager's steps it takes part in.
enum GIClientUpdateFlags : int32_t
{
    kGIClientLightCheck = 8,
    kGIClientEnvironmentCheck = 16,
    kGIClientPreUpdate = 32,
    kGIClientPostUpdate = 64
};

// Something that wants to hear about the scene's realtime-GI inputs: the lights and environment it
// was last told about, and the steps it takes part in. A client registers itself with the scene
// manager and unregisters before it dies. Main thread only.
class GISceneManagerClient
{
public:
    GISceneManagerClient() : m_Lights(kMemDefault) {}
    virtual ~GISceneManagerClient() = default;
    GISceneManagerClient(const GISceneManagerClient&) = delete;
    GISceneManagerClient& operator=(const GISceneManagerClient&) = delete;

    // Lower orders are served first.
    virtual int32_t GetUpdateOrder() const { return INT32_MAX; }
    virtual int32_t GetUpdateFlags() const { return 0; }
    virtual void OnEnterPlayMode() {}
    virtual void OnExitPlayMode() {}
    virtual void OnLevelLoaded(const std::string& path) {}
    virtual void OnPreUpdate() {}
    // The base applies the changes to the light set: removals, then additions.
    virtual void OnLightsChanged(const LightSetChanges& changes, int32_t lightCount);
    // The base stores the hash.
    virtual void OnEnvironmentChanged(const Hash128& hash);
    // Bake modes of the lights collected for this client (area lights count as mode 2).
    virtual int32_t GetLightBakeModeMask() const { return 3; }
    virtual void OnPostUpdate() {}
    // The base forgets the lights and the environment, so both are reported again.
    virtual void ResetGIState();
    virtual Hash128 ComputeEnvironmentHash();
    virtual bool IsReadyForUpdate() const { return true; }

    SortedKeyArray<LightHashEntry>& GetLights() { return m_Lights; }
    const Hash128& GetEnvironmentHash() const { return m_EnvironmentHash; }

protected:
    SortedKeyArray<LightHashEntry> m_Lights;
    Hash128 m_EnvironmentHash;
};

// The process-wide list of GI clients and the per-frame watch over the scene's lights and
// environment that feeds them, with the level-loaded and shut-down events. Made by the GI module's
// start-up (label "GI"); borrows its clients. Main thread only.
class GISceneManager
{
public:
    GISceneManager();
    ~GISceneManager();
    GISceneManager(const GISceneManager&) = delete;
    GISceneManager& operator=(const GISceneManager&) = delete;

    // Keeps the list ordered by the clients' update orders (equal orders in no defined order).
    void RegisterClient(GISceneManagerClient& client);
    // Nothing when the client is not registered.
    void UnregisterClient(GISceneManagerClient& client);

    // The frame's steps over the ready clients: pre-update, the light check, the environment check,
    // post-update, each group gathered afresh from the ready list.
    void Update();
    void OnLevelLoaded(const std::string& path);
    void ResetAllClients();
    void EnterPlayMode();
    void ExitPlayMode();

    const dynamic_array<GISceneManagerClient*>& GetClients() const { return m_Clients; }

private:
    void CheckLights(GISceneManagerClient& client);

    dynamic_array<GISceneManagerClient*> m_Clients;
};

// Null before the GI module's start-up and after its shut-down.
GISceneManager* GetGISceneManager();
bool HasGISceneManager();

// The module's start-up: the kit's allocation hook, the scene manager (with its player-loop step
// and play-mode handlers) and the runtime manager, published as the module interface; and the
// shut-down, in reverse. Run by the runtime initialisation.
void InitializeGIModule();
void CleanupGIModule();

// Hands the player the level-loaded event and the shut-down reset. Call once at start-up.
void RegisterGIPlayerHooks();

// The player loop's GI step: the scene manager's update, when there is one.
void GISceneManagerUpdateStep();
// The scene path event and the shut-down reset, as the player reaches them.
void GISceneManagerLevelLoaded(const char* path);
void GISceneManagerResetAllClients();
