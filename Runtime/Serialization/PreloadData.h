/*
 * Declares a serialized object that holds references to assets and a list of dependency strings,
 * with one template defining its stored layout and an override for each kind of stream.
 */
#pragma once

#include <string>
#include <vector>

#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/PPtr.h"

// The first object (path ID 1) of a scene's shared-assets file: the assets the scene needs
// loaded before its own objects.
class PreloadData : public NamedObject
{
public:
    enum
    {
        // Identifies the class in the registry and in serialized files, so changing it would stop
        // existing data from resolving to this class.
        kClassID = 150
    };

    explicit PreloadData(MemLabelId label) : NamedObject(label) {}
    int GetClassIDVirtual() const override { return kClassID; }
    static const char* GetTypeString() { return "PreloadData"; }

    std::vector<PPtr<Object>> m_Assets;
    std::vector<std::string> m_Dependencies;

    // The call order is the stored order: base fields, then m_Assets, then m_Dependencies.
    // Reordering changes the format for readers and writers alike.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_Assets, "m_Assets");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
    }

    void TransferWrite(NativeStreamWriter& transfer) override;
    void TransferRead(NativeStreamReader& transfer) override;
    // Visits m_Assets only.
    void TransferRemap(PPtrRemapper& transfer) override;
    void TransferTypeTree(TypeTreeBuilder& transfer) override;
    void TransferReadSwapped(SwappedStreamReader& transfer) override;
    void TransferChecked(CheckedReader& transfer) override;

    static void RegisterClass();
    static void InstallClassCallbacks();
};
