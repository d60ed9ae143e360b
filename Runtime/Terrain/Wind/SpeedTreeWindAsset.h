#pragma once

#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/Terrain/Wind/TreeWind.h"

// The wind of a tree model: its tuning, anchor and switches, and the simulation that every tree
// of the model shares. Registered with the tree wind system while loaded.
class SpeedTreeWindAsset final : public NamedObject
{
public:
    enum
    {
        kClassID = 228
    };

    explicit SpeedTreeWindAsset(MemLabelId label) : NamedObject(label) {}
    ~SpeedTreeWindAsset() override;

    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    TreeWind& GetWind() { return m_Wind; }
    const TreeWind& GetWind() const { return m_Wind; }

    static const char* GetTypeString() { return "SpeedTreeWindAsset"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_Wind, "m_Wind");
    }

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    TreeWind m_Wind;
};
