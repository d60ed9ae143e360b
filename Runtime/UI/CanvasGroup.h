#pragma once

#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class Transform;

// Fades and gates a branch of a UI hierarchy. Its alpha multiplies into every canvas element
// below it (GetGroupAlpha; the batch builder bakes the product into the vertex colours), and it
// tells the branch "OnCanvasGroupChanged" whenever that product may have changed. The
// interactable, raycast-blocking and ignore-parent flags are stored for the managed UI library.
// Main thread only.
class CanvasGroup : public Behaviour
{
public:
    enum
    {
        kClassID = 225
    };

    explicit CanvasGroup(MemLabelId label) : Behaviour(label) {}

    int GetClassIDVirtual() const override { return kClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // Keeps the alpha in 0..1; a stored NaN becomes 0.
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "CanvasGroup"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Broadcasts "OnCanvasGroupChanged" to the game object and all its descendants, only while
    // the game object is active in the hierarchy.
    void NotifyChanged();

    float GetAlpha() const { return m_Alpha; }
    // Clamped to 0..1, NaN stored as 0; the branch is told when the value changes.
    void SetAlpha(float alpha);
    bool GetInteractable() const { return m_Interactable; }
    // The branch is told when the flag changes: the selectables below take their disabled look.
    void SetInteractable(bool interactable);
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
    // Read by the UI library's raycasts only; the canvas itself does not change.
    void SetBlocksRaycasts(bool blocks) { m_BlocksRaycasts = blocks; }
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }
    // The branch is told when the flag changes: it decides whether the groups above apply.
    void SetIgnoreParentGroups(bool ignore);

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    static void InitializeClass();

    float m_Alpha = 1.0f;
    bool m_Interactable = true;
    bool m_BlocksRaycasts = true;
    bool m_IgnoreParentGroups = false;
};

// The product of the alphas of the enabled groups from start up to stop (excluded), times
// inherited. A group that ignores its parent groups ends the walk there, without inherited.
// stop must be an ancestor of start, or null to walk to the scene root.
float GetGroupAlpha(const Transform* start, const Transform* stop, float inherited);
