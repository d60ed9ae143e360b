#include "Runtime/ObjectModel/Transform.h"

#include <algorithm>

#include "Runtime/ObjectModel/GameObject.h"

Transform::~Transform() = default;

void Transform::RemoveChild(Transform& child)
{
    std::vector<Transform*>::iterator found = std::find(m_Children.begin(), m_Children.end(), &child);
    if (found != m_Children.end())
        m_Children.erase(found);
}

bool Transform::SetParent(Transform* newParent)
{
    for (Transform* walk = newParent; walk != nullptr; walk = walk->m_Father)
    {
        if (walk == this)
            return false;
    }
    if (m_Father != nullptr)
        m_Father->RemoveChild(*this);
    m_Father = newParent;
    if (newParent != nullptr)
        newParent->m_Children.push_back(this);
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->TransformParentHasChanged();
    return true;
}

void Transform::MergeHierarchy(Transform& from, Transform& to)
{
    to.m_HasChangeListener = from.m_HasChangeListener;

    if (Transform* parent = from.m_Father)
    {
        std::vector<Transform*>& siblings = parent->m_Children;
        std::vector<Transform*>::iterator place = std::find(siblings.begin(), siblings.end(), &from);
        if (to.m_Father == nullptr && place != siblings.end())
        {
            *place = &to;
            to.m_Father = parent;
        }
        else
        {
            parent->RemoveChild(from);
        }
        from.m_Father = nullptr;
    }

    for (Transform* child : from.m_Children)
    {
        if (child->m_Father == &to)
            continue;
        child->m_Father = &to;
        to.m_Children.push_back(child);
    }
    from.m_Children.clear();
}

void Transform::RegisterClass()
{
    if (Object::GetClassRecord(kComponentClassID) == nullptr)
        Component::RegisterClass();
    Object::RegisterClass(kTransformClassID, kComponentClassID, "Transform", sizeof(Transform),
                          &Object::ProduceHelper<Transform>, false);
}

void Transform::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kTransformClassID, &Transform::RegisterClass, nullptr, nullptr, nullptr);
}
