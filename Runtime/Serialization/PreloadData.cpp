/*
 * Connects PreloadData to the serialization streams and the class registry. The stream overrides
 * forward to the one Transfer template, so reading, writing, byte-swapping and type-tree building
 * agree on field order; the remap override is the exception.
 */
#include "Runtime/Serialization/PreloadData.h"

#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/CoreObjectTransfers.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

void PreloadData::TransferWrite(NativeStreamWriter& transfer)
{
    Transfer(transfer);
}

void PreloadData::TransferRead(NativeStreamReader& transfer)
{
    Transfer(transfer);
}

// Bypasses Transfer because only m_Assets holds object references: m_Dependencies is plain
// strings.
void PreloadData::TransferRemap(PPtrRemapper& transfer)
{
    transfer.Transfer(m_Assets, "m_Assets");
}

void PreloadData::TransferTypeTree(TypeTreeBuilder& transfer)
{
    Transfer(transfer);
}

void PreloadData::TransferReadSwapped(SwappedStreamReader& transfer)
{
    Transfer(transfer);
}

void PreloadData::TransferChecked(CheckedReader& transfer)
{
    Transfer(transfer);
}

void PreloadData::RegisterClass()
{
    // The base class record must exist before a derived class names it as parent, whatever order
    // classes are registered in.
    if (Object::GetClassRecord(kNamedObjectClassID) == nullptr)
        NamedObject::RegisterClass();
    Object::RegisterClass(kClassID, kNamedObjectClassID, "PreloadData", sizeof(PreloadData),
                          &Object::ProduceHelper<PreloadData>, false);
}

void PreloadData::InstallClassCallbacks()
{
    // Passes RegisterClass as a callback and does not register the class itself.
    Object::RegisterClassCallbacks(kClassID, &PreloadData::RegisterClass, nullptr, nullptr, nullptr);
}
