#pragma once

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/TransferSlots.h"

enum
{
    kOcclusionPortalClassID = 41
};

// A doorway of the baked occlusion data that opens and closes at run time. The occlusion module
// binds it to one gate of the loaded data when the renderer scene rebuilds its static range; a
// bound portal pushes its state into the scene's gate states, an unbound one (no data, or not
// named by the data) changes nothing.
class OcclusionPortal : public Component
{
public:
    enum
    {
        kClassID = kOcclusionPortalClassID
    };

    explicit OcclusionPortal(MemLabelId label);
    ~OcclusionPortal() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // A portal whose game object leaves the active hierarchy lets visibility through.
    void Deactivate(int mode) override;
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "OcclusionPortal"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // True without a game object, when the game object is inactive in the hierarchy, or when open.
    bool IsOpenForCulling() const;
    bool GetOpen() const { return m_Open; }
    void SetOpen(bool open) { m_Open = open; }
    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetSize() const { return m_Size; }
    // The gate of the loaded data this portal drives; -1 when unbound. Kept when the data goes:
    // the scene then ignores the portal's changes.
    int GetPortalIndex() const { return m_PortalIndex; }
    void SetPortalIndex(int index) { m_PortalIndex = index; }

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    bool m_Open = true;
    Vector3f m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    int m_PortalIndex = -1;
};

template<class TransferFunction>
void OcclusionPortal::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_Open, "m_Open");
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Size, "m_Size");
}
