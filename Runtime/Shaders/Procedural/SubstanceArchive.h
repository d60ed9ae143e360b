#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"

// The asset that carries a procedural package: the compiled graphs procedural materials are
// instances of. Between links it keeps the linked data of single-material links per prototype,
// so that copies of a material share it.
class SubstanceArchive : public NamedObject
{
public:
    explicit SubstanceArchive(MemLabelId label) : NamedObject(label),
                                                  m_PackageData(kMemDynamicArray) {}
    ~SubstanceArchive() override;

    int GetClassIDVirtual() const override { return kSubstanceArchiveClassID; }
    ZOLVA_TRANSFER_SLOTS

    const uint8_t* GetPackageData() const { return m_PackageData.data(); }
    uint32_t GetPackageSize() const { return uint32_t(m_PackageData.size()); }
    void SetPackageData(const uint8_t* data, size_t size) { m_PackageData.assign(data, data + size); }

    bool HasLinkedData(const std::string& prototype) const { return m_LinkedDataByPrototype.count(prototype) != 0; }
    // Null when there is none.
    const uint8_t* GetLinkedData(const std::string& prototype) const;
    // A copy kept for the archive's life; false (with a warning) when the prototype has data
    // already or the copy cannot be allocated.
    bool SaveLinkedData(const std::string& prototype, const uint8_t* bytes, size_t size);

    // Only during one link batch.
    bool packagePushed = false;
    std::set<std::string> pushedPrototypes;

    static void RegisterClass();
    static void InstallClassCallbacks();

    static const char* GetTypeString() { return "SubstanceArchive"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_PackageData, "m_PackageData");
        transfer.Align();
    }

private:
    dynamic_array<uint8_t> m_PackageData;
    std::map<std::string, uint8_t*> m_LinkedDataByPrototype;
};
