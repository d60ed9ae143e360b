/*
 * Sends the transfer slots for writing, reading, type trees and checking through the one Transfer
 * template, so they all walk the same fields in the same order, and registers the class with the
 * object model.
 */
#include "Runtime/Serialization/AssetBundleManifest.h"

#include "Runtime/Serialization/TransferSlots.h"

void AssetBundleManifest::TransferWrite(NativeStreamWriter& transfer) { Transfer(transfer); }
void AssetBundleManifest::TransferRead(NativeStreamReader& transfer) { Transfer(transfer); }
void AssetBundleManifest::TransferTypeTree(TypeTreeBuilder& transfer) { Transfer(transfer); }
void AssetBundleManifest::TransferReadSwapped(SwappedStreamReader& transfer) { Transfer(transfer); }
void AssetBundleManifest::TransferChecked(CheckedReader& transfer) { Transfer(transfer); }
// The manifest holds no object references: only the named part is walked.
void AssetBundleManifest::TransferRemap(PPtrRemapper& transfer) { NamedObject::Transfer(transfer); }

AssetBundleManifest::AssetBundleManifest(MemLabelId label) : NamedObject(label)
{
    SetHideFlags(kHideAndDontSave);
}

void AssetBundleManifest::RegisterClass()
{
    // The base class has to be known before a class can name it as parent; the test avoids
    // registering it a second time.
    if (Object::GetClassRecord(kNamedObjectClassID) == nullptr)
        NamedObject::RegisterClass();
    Object::RegisterClass(kClassID, kNamedObjectClassID, "AssetBundleManifest", sizeof(AssetBundleManifest),
                          &Object::ProduceHelper<AssetBundleManifest>, false);
}

void AssetBundleManifest::InstallClassCallbacks()
{
    // Hands RegisterClass over as a callback instead of calling it here.
    Object::RegisterClassCallbacks(kClassID, &AssetBundleManifest::RegisterClass, nullptr, nullptr, nullptr);
}
