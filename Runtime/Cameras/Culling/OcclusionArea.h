/*
 * Declares a component that holds a box, as size and centre, and a view-volume flag, and carries
 * them through serialization. The accessors read and store the fields as given, and Transfer
 * visits the same three fields for whichever transfer function it is instantiated with.
 */
#pragma once

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/TransferSlots.h"

enum
{
    kOcclusionAreaClassID = 192
};

// A box of the scene where the camera may be when occlusion data is baked. At run time it is data
// only: nothing reads it.
class OcclusionArea : public Component
{
public:
    enum
    {
        kClassID = kOcclusionAreaClassID
    };

    explicit OcclusionArea(MemLabelId label);
    ~OcclusionArea() override;

    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "OcclusionArea"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size) { m_Size = size; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    bool GetIsViewVolume() const { return m_IsViewVolume; }
    void SetIsViewVolume(bool isViewVolume) { m_IsViewVolume = isViewVolume; }

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    // These initial values repeat those of SetDefaults, so a new object and a reset one agree;
    // change both together.
    Vector3f m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    bool m_IsViewVolume = true;
};

template<class TransferFunction>
void OcclusionArea::Transfer(TransferFunction& transfer)
{
    // The base class's data goes first, and the order of the calls below is part of the serialized
    // layout.
    Component::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_IsViewVolume, "m_IsViewVolume");
    // Pads after the single bool so that whatever is transferred next starts aligned.
    transfer.Align();
}
