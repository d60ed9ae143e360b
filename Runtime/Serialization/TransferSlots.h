#pragma once

#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

// Defines the six slots ZOLVA_TRANSFER_SLOTS declares, each running the class's Transfer template.
#define ZOLVA_DEFINE_TRANSFER_SLOTS(Class)                                                 \
    void Class::TransferWrite(NativeStreamWriter& transfer) { Transfer(transfer); }        \
    void Class::TransferRead(NativeStreamReader& transfer) { Transfer(transfer); }         \
    void Class::TransferRemap(PPtrRemapper& transfer) { Transfer(transfer); }              \
    void Class::TransferTypeTree(TypeTreeBuilder& transfer) { Transfer(transfer); }        \
    void Class::TransferReadSwapped(SwappedStreamReader& transfer) { Transfer(transfer); } \
    void Class::TransferChecked(CheckedReader& transfer) { Transfer(transfer); }

// The six slots declared and defined in the class body, for a class kept whole in one header or
// test file (test and fuzz objects).
#define ZOLVA_INLINE_TRANSFER_SLOTS                                                          \
    void TransferWrite(NativeStreamWriter& transfer) override { Transfer(transfer); }        \
    void TransferRead(NativeStreamReader& transfer) override { Transfer(transfer); }         \
    void TransferRemap(PPtrRemapper& transfer) override { Transfer(transfer); }              \
    void TransferTypeTree(TypeTreeBuilder& transfer) override { Transfer(transfer); }        \
    void TransferReadSwapped(SwappedStreamReader& transfer) override { Transfer(transfer); } \
    void TransferChecked(CheckedReader& transfer) override { Transfer(transfer); }
