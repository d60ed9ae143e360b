/*
 * Implements the part of a component that depends on its owning game object: name, active state
 * and messages are passed on to the owner, with a fallback while detached. Renaming a component
 * therefore renames its game object.
 */
#include "Runtime/ObjectModel/Component.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/DependencyCollector.h"
#include "Runtime/ObjectModel/GameObject.h"

Component::~Component() = default;

void Component::CheckConsistency()
{
    // A detached component is consistent as it is. Only one whose owner does not list it is
    // reported and then added to that owner's list.
    if (m_GameObject == nullptr || m_GameObject->GetComponentIndex(this) != -1)
        return;
    ErrorStringObjectMsg(m_GameObject->GetInstanceID(), "CheckConsistency: GameObject does not reference component %s. Fixing.",
                         GetClassName());
    m_GameObject->AddComponentInternal(this);
}

const char* Component::GetName() const
{
    return m_GameObject != nullptr ? m_GameObject->GetName() : GetClassName();
}

void Component::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

bool Component::IsActive() const
{
    return m_GameObject != nullptr && m_GameObject->IsActive();
}

void Component::SendMessageAny(const MessageIdentifier& message, MessageArgument& argument)
{
    if (m_GameObject != nullptr)
        m_GameObject->SendMessageAny(message, argument);
}

void Component::RegisterClass()
{
    // Register callbacks run in ascending class ID, so Component (2) comes before EditorExtension
    // (18). Without this step the base look-up in Object::RegisterClass would find nothing and the
    // link would stay null.
    if (Object::GetClassRecord(kEditorExtensionClassID) == nullptr)
        EditorExtension::RegisterClass();
    Object::RegisterClass(kComponentClassID, kEditorExtensionClassID, "Component", sizeof(Component),
                          &Object::ProduceHelper<Component>, false);
}

void Component::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kComponentClassID, &Component::RegisterClass, nullptr, nullptr, nullptr);
}

void Component::CollectDependencies(DependencyCollector& collector) const
{
    collector.MarkInstanceID(m_GameObject != nullptr ? m_GameObject->GetInstanceID() : 0);
}
