#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/ObjectModel/Component.h"

// The hierarchy part of a game object's transform: its parent and ordered children. The first
// component of every game object.
class Transform : public Component
{
public:
    explicit Transform(MemLabelId label) : Component(label) {}
    ~Transform() override;
    int GetClassIDVirtual() const override { return kTransformClassID; }

    Transform* GetParent() const { return m_Father; }
    int GetChildrenCount() const { return int(m_Children.size()); }
    Transform& GetChild(int index) const { return *m_Children[index]; }
    uint8_t HasChangeListener() const { return m_HasChangeListener; }
    void SetHasChangeListener(uint8_t value) { m_HasChangeListener = value; }

    // Re-parents (null: to the root), appending to the new parent's children, then lets the
    // game object recompute its activation. Refuses to parent to itself or a descendant.
    bool SetParent(Transform* newParent);

    // Moves `from`'s place in the hierarchy and its children onto `to` and leaves `from`
    // detached; used when duplicate transforms of one game object are merged.
    static void MergeHierarchy(Transform& from, Transform& to);

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    void RemoveChild(Transform& child);

    Transform* m_Father = nullptr;
    std::vector<Transform*> m_Children;
    uint8_t m_HasChangeListener = 0;
};
