/*
 * Keeps a behaviour's registration with its managers in step with its enabled flag and its game
 * object's active state. SetEnabled and AwakeAfterLoad both end in UpdateEnabledState, which calls
 * the subclass's AddToManager or RemoveFromManager only when m_IsAddedToManager has to change.
 */
#include "Runtime/ObjectModel/Behaviour.h"

#include "Runtime/ObjectModel/BehaviourManager.h"
#include "Runtime/ObjectModel/GameObject.h"

Behaviour::~Behaviour() = default;

void Behaviour::SetEnabled(bool enabled)
{
    if (enabled == GetEnabled())
        return;
    m_Enabled = enabled ? 1 : 0;
    GameObject* gameObject = GetGameObjectPtr();
    // Without a game object the behaviour counts as inactive: the new flag is stored, but nothing
    // is registered.
    UpdateEnabledState(gameObject != nullptr && gameObject->IsActive());
}

void Behaviour::UpdateEnabledState(bool active)
{
    if (active)
    {
        if (m_IsAddedToManager == m_Enabled)
            return;
        if (m_Enabled)
        {
            // Set before the call, so an UpdateEnabledState reached from inside AddToManager finds
            // nothing left to do.
            m_IsAddedToManager = 1;
            AddToManager();
        }
        else
        {
            m_IsAddedToManager = 0;
            RemoveFromManager();
        }
    }
    else if (m_IsAddedToManager)
    {
        m_IsAddedToManager = 0;
        RemoveFromManager();
    }
}

void Behaviour::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Component::AwakeAfterLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    UpdateEnabledState(gameObject != nullptr && gameObject->IsActive());
}

void Behaviour::Deactivate(int mode)
{
    // m_Enabled is left alone, so a later UpdateEnabledState(true) registers an enabled behaviour
    // again.
    if (!m_IsAddedToManager)
        return;
    m_IsAddedToManager = 0;
    RemoveFromManager();
}

void Behaviour::InitializeClass()
{
    CreateBehaviourManagers();
}

void Behaviour::CleanupClass()
{
    DestroyBehaviourManagers();
}

void Behaviour::RegisterClass()
{
    // The base class record has to exist first, and the test avoids registering it twice.
    if (Object::GetClassRecord(kComponentClassID) == nullptr)
        Component::RegisterClass();
    Object::RegisterClass(kBehaviourClassID, kComponentClassID, "Behaviour", sizeof(Behaviour), nullptr, true);
}

void Behaviour::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kBehaviourClassID, &Behaviour::RegisterClass, &Behaviour::InitializeClass, nullptr,
                                   &Behaviour::CleanupClass);
}
