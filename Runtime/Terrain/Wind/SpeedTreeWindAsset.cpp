/*
 * Ties a loaded wind asset to serialization and to the tree wind system. Every transfer slot but
 * the remapping one runs the header's Transfer template over the base data and the wind record.
 * AwakeAfterLoad registers m_Wind with the system and CleanupBeforeDestroy takes it out again, so
 * the two must stay paired.
 */
#include "Runtime/Terrain/Wind/SpeedTreeWindAsset.h"

#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Terrain/Wind/TreeWindSystem.h"

SpeedTreeWindAsset::~SpeedTreeWindAsset() = default;

void SpeedTreeWindAsset::TransferWrite(NativeStreamWriter& transfer) { Transfer(transfer); }
void SpeedTreeWindAsset::TransferRead(NativeStreamReader& transfer) { Transfer(transfer); }
// The record holds no references.
void SpeedTreeWindAsset::TransferRemap(PPtrRemapper& transfer) { NamedObject::Transfer(transfer); }
void SpeedTreeWindAsset::TransferTypeTree(TypeTreeBuilder& transfer) { Transfer(transfer); }
void SpeedTreeWindAsset::TransferReadSwapped(SwappedStreamReader& transfer) { Transfer(transfer); }
void SpeedTreeWindAsset::TransferChecked(CheckedReader& transfer) { Transfer(transfer); }

void SpeedTreeWindAsset::CleanupBeforeDestroy()
{
    // The record leaves the system while m_Wind still exists, before the base class cleans up.
    if (TreeWindSystem* system = GetTreeWindSystem())
        system->UnregisterWind(m_Wind);
    NamedObject::CleanupBeforeDestroy();
}

void SpeedTreeWindAsset::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeAfterLoad(mode);
    if (TreeWindSystem* system = GetTreeWindSystem())
        system->RegisterWind(m_Wind);
}

void SpeedTreeWindAsset::RegisterClass()
{
    // The parent's class record has to exist before this class names it as its base.
    if (Object::GetClassRecord(kNamedObjectClassID) == nullptr)
        NamedObject::RegisterClass();
    Object::RegisterClass(kClassID, kNamedObjectClassID, "SpeedTreeWindAsset", sizeof(SpeedTreeWindAsset),
                          &Object::ProduceHelper<SpeedTreeWindAsset>, false);
}

void SpeedTreeWindAsset::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &SpeedTreeWindAsset::RegisterClass, nullptr, nullptr, nullptr);
}
