/*
 * Keeps an ordered list of clients and, once per player-loop step, tells them which lights were
 * added or removed and whether the environment hash changed. Each client holds the state it was
 * last told about, so every comparison is made against that client's own copy and not against a
 * shared snapshot. InitializeGIModule creates the manager and hooks it into the player loop and
 * the play-mode callbacks. The free functions pass engine events on through s_SceneManager and do
 * nothing while that pointer is null, which covers the time before start-up and after shut-down.
 */
#include "Runtime/Lighting/RealtimeGI/GISceneManager.h"

#include <algorithm>

#include "Platform/GIKit/GIKitMemory.h"
#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/RealtimeGI/GIChangeHashes.h"
#include "Runtime/Lighting/RealtimeGI/GIKitAllocator.h"
#include "Runtime/Lighting/RealtimeGI/GIRuntimeManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialization/SceneLoading.h"

namespace
{
GISceneManager* s_SceneManager = nullptr;
GIKitAllocator* s_KitAllocator = nullptr;

// The module's start-up and shut-down run with the runtime's.
RuntimeInitCallbacks::Registration s_GIModule([](void*) { InitializeGIModule(); }, [](void*) { CleanupGIModule(); }, 0);

void EnterPlayModeHandler()
{
    if (s_SceneManager != nullptr)
        s_SceneManager->EnterPlayMode();
}

void ExitPlayModeHandler()
{
    if (s_SceneManager != nullptr)
        s_SceneManager->ExitPlayMode();
}

// The bake mode a client's mask is matched against: area lights are baked-only.
int32_t LightBakeMode(const Light& light)
{
    return light.GetType() == Light::kArea ? 2 : light.GetLightmapping();
}

// A light counts when all bits of its mode are in the mask. With mask 3 a mode of 1 or 2 passes;
// with mask 1 an area light is left out, because 1 & 2 is 0 and not 2. A mode of 0 passes any
// mask.
bool IsCollected(const Light& light, int32_t mask)
{
    const GameObject* gameObject = light.GetGameObjectPtr();
    const int32_t mode = LightBakeMode(light);
    return !light.IsPersistent() && light.GetEnabled() && gameObject != nullptr && gameObject->IsActive() && (mask & mode) == mode;
}
} // namespace

// An override that does not pass the changes on to this base leaves m_Lights as it was, so
// CheckLights finds the same differences at its next run and reports them again.
void GISceneManagerClient::OnLightsChanged(const LightSetChanges& changes, int32_t)
{
    for (const LightHashEntry& entry : changes.removed)
        m_Lights.Erase(entry.hash);
    for (const LightHashEntry& entry : changes.added)
        m_Lights.Append(entry);
}

void GISceneManagerClient::OnEnvironmentChanged(const Hash128& hash)
{
    m_EnvironmentHash = hash;
}

void GISceneManagerClient::ResetGIState()
{
    m_Lights.Clear();
    m_EnvironmentHash = Hash128();
}

Hash128 GISceneManagerClient::ComputeEnvironmentHash()
{
    return ComputeSceneEnvironmentHash();
}

GISceneManager::GISceneManager() : m_Clients(kMemDynamicArray)
{
}

GISceneManager::~GISceneManager() = default;

// The order is read from the client when the list is sorted, so a later change of GetUpdateOrder
// takes effect at the next registration. Duplicates are not looked for: a client must register
// once, since UnregisterClient takes out a single entry.
void GISceneManager::RegisterClient(GISceneManagerClient& client)
{
    m_Clients.push_back(&client);
    std::sort(m_Clients.begin(), m_Clients.end(), [](const GISceneManagerClient* a, const GISceneManagerClient* b) {
        return a->GetUpdateOrder() < b->GetUpdateOrder();
    });
}

void GISceneManager::UnregisterClient(GISceneManagerClient& client)
{
    GISceneManagerClient** found = std::find(m_Clients.begin(), m_Clients.end(), &client);
    if (found != m_Clients.end())
        m_Clients.erase(found);
}

// Builds the light set as this client's mask sees it and compares it with the set the client
// holds. A light whose hash went from A to B appears as A removed and B added, since the hash is
// the key. The client is called just when something differs.
void GISceneManager::CheckLights(GISceneManagerClient& client)
{
    const int32_t mask = client.GetLightBakeModeMask();
    SortedKeyArray<LightHashEntry> current(kMemTempAlloc);
    // Without a light manager the current set stays empty, so whatever the client still holds is
    // reported as removed.
    if (const LightManager* lights = GetLightManagerPtr())
    {
        lights->ForEach([&](Light& light) {
            if (!IsCollected(light, mask))
                return;
            LightHashEntry entry;
            entry.hash = GIKey::FromHash(ComputeLightHash(light));
            entry.instanceID = light.GetInstanceID();
            current.Append(entry);
        });
    }
    // This is the number of lights collected now, not the number of changes.
    const int32_t lightCount = int32_t(current.GetSize());
    LightSetChanges changes;
    if (DiffKeyArrays(client.GetLights(), current, changes.added, changes.removed) >= 1)
        client.OnLightsChanged(changes, lightCount);
}

void GISceneManager::Update()
{
    // The ready clients are gathered once and keep the order of m_Clients. The steps run over this
    // copy, so a client that registers during a step is first served by the next update.
    dynamic_array<GISceneManagerClient*> ready(kMemTempAlloc);
    for (GISceneManagerClient* client : m_Clients)
    {
        if (client->IsReadyForUpdate())
            ready.push_back(client);
    }
    if (ready.empty())
        return;
    // Each step asks for the flags again: an earlier step may have changed what a client wants.
    for (GISceneManagerClient* client : ready)
        if (client->GetUpdateFlags() & kGIClientPreUpdate)
            client->OnPreUpdate();
    // Light checks come after all pre-updates, so what a client does in OnPreUpdate is already in
    // place when its lights are compared.
    for (GISceneManagerClient* client : ready)
        if (client->GetUpdateFlags() & kGIClientLightCheck)
            CheckLights(*client);
    for (GISceneManagerClient* client : ready)
    {
        if ((client->GetUpdateFlags() & kGIClientEnvironmentCheck) == 0)
            continue;
        const Hash128 hash = client->ComputeEnvironmentHash();
        // The base OnEnvironmentChanged stores the hash, which makes this test fail next time
        // until the environment changes again.
        if (GIKey::FromHash(hash) != GIKey::FromHash(client->GetEnvironmentHash()))
            client->OnEnvironmentChanged(hash);
    }
    for (GISceneManagerClient* client : ready)
        if (client->GetUpdateFlags() & kGIClientPostUpdate)
            client->OnPostUpdate();
}

void GISceneManager::OnLevelLoaded(const std::string& path)
{
    for (GISceneManagerClient* client : m_Clients)
        client->OnLevelLoaded(path);
}

void GISceneManager::ResetAllClients()
{
    for (GISceneManagerClient* client : m_Clients)
        client->ResetGIState();
}

void GISceneManager::EnterPlayMode()
{
    for (GISceneManagerClient* client : m_Clients)
        client->OnEnterPlayMode();
}

void GISceneManager::ExitPlayMode()
{
    for (GISceneManagerClient* client : m_Clients)
        client->OnExitPlayMode();
}

GISceneManager* GetGISceneManager()
{
    return s_SceneManager;
}

bool HasGISceneManager()
{
    return s_SceneManager != nullptr;
}

void GISceneManagerUpdateStep()
{
    // The player-loop hook is not taken out by CleanupGIModule, so this check is what makes a
    // later call harmless.
    if (s_SceneManager != nullptr)
        s_SceneManager->Update();
}

void GISceneManagerLevelLoaded(const char* path)
{
    if (s_SceneManager != nullptr)
        s_SceneManager->OnLevelLoaded(path);
}

void GISceneManagerResetAllClients()
{
    if (s_SceneManager != nullptr)
        s_SceneManager->ResetAllClients();
}

// The allocator is handed to the kit first, so that it is in place before the runtime manager is
// created. The module interface is published last, when the manager behind it exists.
void InitializeGIModule()
{
    s_KitAllocator = ZOLVA_NEW(GIKitAllocator, kMemGI)();
    GIKit::SetAllocator(s_KitAllocator);
    s_SceneManager = ZOLVA_NEW(GISceneManager, kMemGI)();
    SetPlayerLoopCallbacks(WithHook(GetPlayerLoopCallbacks(), &PlayerLoopCallbacks::globalIlluminationUpdate,
                                    &GISceneManagerUpdateStep));
    GetGlobalCallbacks().unfiredHook16.Register(&EnterPlayModeHandler);
    GetGlobalCallbacks().exitPlayMode.Register(&ExitPlayModeHandler);
    CreateGIRuntimeManager();
    SetIEnlighten(GetGIRuntimeManager());
}

// The interface is withdrawn before its manager is destroyed, and the runtime manager goes while
// the scene manager and the kit allocator still exist. The kit lets go of the allocator before it
// is deleted, so it does not keep a pointer to freed memory.
void CleanupGIModule()
{
    SetIEnlighten(nullptr);
    DestroyGIRuntimeManager();
    GetGlobalCallbacks().unfiredHook16.Unregister(&EnterPlayModeHandler);
    GetGlobalCallbacks().exitPlayMode.Unregister(&ExitPlayModeHandler);
    ZOLVA_DELETE(s_SceneManager, kMemGI);
    s_SceneManager = nullptr;
    GIKit::SetAllocator(nullptr);
    ZOLVA_DELETE(s_KitAllocator, kMemGI);
    s_KitAllocator = nullptr;
}

void RegisterGIPlayerHooks()
{
    SetPlayerSubsystemHooks(WithHook(GetPlayerSubsystemHooks(), &PlayerSubsystemHooks::updateGlobalIlluminationClients,
                                     &GISceneManagerResetAllClients));
    // The current hooks are read, one member is replaced and the set is written back, which keeps
    // the other scene-load hooks.
    SceneLoadHooks hooks = GetSceneLoadHooks();
    hooks.setGlobalIlluminationScenePath = &GISceneManagerLevelLoaded;
    SetSceneLoadHooks(hooks);
}
