/*
 * Connects the cloud service handlers to the engine's frame loop and global callbacks. The static
 * hooks look the manager up in its slot at call time and do nothing when none is loaded; otherwise
 * the frame tick goes to the update list and the shut-down to the map. The two collections are
 * edited separately: the map serves key lookup and the common shut-down, the list decides who is
 * ticked. Both hold plain pointers, so RemoveHandler, which clears a handler from both, has to run
 * before that handler is freed.
 */
#include "Runtime/Networking/CloudServices/CloudWebServicesManager.h"

#include <algorithm>

#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/Networking/CloudServices/CloudServiceHandlerBehaviour.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

CloudWebServicesManager* GetCloudWebServicesManager()
{
    return static_cast<CloudWebServicesManager*>(GetGameManagerAt(kGameManagerSlotCloudWebServicesManager));
}

CloudWebServicesManager::CloudWebServicesManager(MemLabelId label) : GlobalGameManager(label)
{
    GetGlobalCallbacks().unfiredHook1.Register(&CloudWebServicesManager::ShutdownCurrentHandlers);
    GetGlobalCallbacks().exitPlayMode.Register(&CloudWebServicesManager::ShutdownCurrentHandlers);
    SetPlayerLoopCallbacks(WithHook(GetPlayerLoopCallbacks(), &PlayerLoopCallbacks::cloudServicesUpdate,
                                    &CloudWebServicesManager::UpdateCurrent));
}

CloudWebServicesManager::~CloudWebServicesManager()
{
    // Undoes the constructor's registrations with the same function pointers; a callback
    // registered there needs its counterpart here.
    GetGlobalCallbacks().unfiredHook1.Unregister(&CloudWebServicesManager::ShutdownCurrentHandlers);
    GetGlobalCallbacks().exitPlayMode.Unregister(&CloudWebServicesManager::ShutdownCurrentHandlers);
}

void CloudWebServicesManager::TransferWrite(NativeStreamWriter& transfer) { GlobalGameManager::Transfer(transfer); }
void CloudWebServicesManager::TransferRead(NativeStreamReader& transfer) { GlobalGameManager::Transfer(transfer); }
void CloudWebServicesManager::TransferRemap(PPtrRemapper& transfer) { GlobalGameManager::Transfer(transfer); }
void CloudWebServicesManager::TransferTypeTree(TypeTreeBuilder& transfer) { GlobalGameManager::Transfer(transfer); }
void CloudWebServicesManager::TransferReadSwapped(SwappedStreamReader& transfer) { GlobalGameManager::Transfer(transfer); }
void CloudWebServicesManager::TransferChecked(CheckedReader& transfer) { GlobalGameManager::Transfer(transfer); }

void CloudWebServicesManager::UpdateCurrent()
{
    if (CloudWebServicesManager* manager = GetCloudWebServicesManager())
        manager->Update();
}

void CloudWebServicesManager::ShutdownCurrentHandlers()
{
    if (CloudWebServicesManager* manager = GetCloudWebServicesManager())
        manager->ShutdownAllHandlers();
}

void CloudWebServicesManager::Update()
{
    for (auto it = m_UpdateList.begin(); it != m_UpdateList.end();)
    {
        // Advance first: a handler's tick may take it off the list.
        CloudServiceHandlerBehaviour* handler = *it++;
        // False means the handler is not initialised. Its own tick may already have taken it off
        // the list, and removing it a second time changes nothing.
        if (!handler->UpdateService())
            RemoveFromUpdateList(handler);
    }
}

void CloudWebServicesManager::ShutdownAllHandlers()
{
    // Shutting down edits the update list, never the map.
    for (const auto& [key, handler] : m_Handlers)
        handler->Shutdown();
}

// Changes the map alone: a handler is ticked only after AddToUpdateList as well. If key 5 is
// taken, FindHandler(5) returns the new handler from here on.
void CloudWebServicesManager::AddHandler(int key, CloudServiceHandlerBehaviour* handler)
{
    m_Handlers[key] = handler;
}

void CloudWebServicesManager::RemoveHandler(CloudServiceHandlerBehaviour* handler)
{
    // Matches by pointer, not by key, so a handler whose key was taken over by another does not
    // remove its successor.
    std::erase_if(m_Handlers, [handler](const auto& entry) { return entry.second == handler; });
    RemoveFromUpdateList(handler);
}

void CloudWebServicesManager::AddToUpdateList(CloudServiceHandlerBehaviour* handler)
{
    // Keeps duplicates out, so a handler is ticked once per pass however often it is added.
    if (!IsInUpdateList(handler))
        m_UpdateList.push_back(handler);
}

void CloudWebServicesManager::RemoveFromUpdateList(CloudServiceHandlerBehaviour* handler)
{
    // Erasing from a std::list leaves iterators to the other entries valid, which Update relies on
    // while it walks the list.
    m_UpdateList.remove(handler);
}

bool CloudWebServicesManager::IsInUpdateList(const CloudServiceHandlerBehaviour* handler) const
{
    return std::find(m_UpdateList.begin(), m_UpdateList.end(), handler) != m_UpdateList.end();
}

CloudServiceHandlerBehaviour* CloudWebServicesManager::FindHandler(int key) const
{
    // Uses find because operator[] would insert a null handler for an unknown key, and
    // ShutdownAllHandlers would then call through it.
    auto found = m_Handlers.find(key);
    return found != m_Handlers.end() ? found->second : nullptr;
}

void CloudWebServicesManager::RegisterClass()
{
    // The base class record has to exist before this class names it as its parent; the check
    // avoids registering it twice.
    if (Object::GetClassRecord(kGlobalGameManagerClassID) == nullptr)
        GlobalGameManager::RegisterClass();
    Object::RegisterClass(kCloudWebServicesManagerClassID, kGlobalGameManagerClassID, "CloudWebServicesManager",
                          sizeof(CloudWebServicesManager), &Object::ProduceHelper<CloudWebServicesManager>, false);
}

void CloudWebServicesManager::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kCloudWebServicesManagerClassID, &CloudWebServicesManager::RegisterClass, nullptr,
                                   nullptr, nullptr);
}
