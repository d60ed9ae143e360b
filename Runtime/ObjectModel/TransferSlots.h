#pragma once

#include "Runtime/ObjectModel/Object.h"

// Declares a class's six serialization slots; its source file defines them with
// ZOLVA_DEFINE_TRANSFER_SLOTS (Runtime/Serialization/TransferSlots.h), each running the class's
// Transfer template.
#define ZOLVA_TRANSFER_SLOTS                                          \
    void TransferWrite(NativeStreamWriter& transfer) override;        \
    void TransferRead(NativeStreamReader& transfer) override;         \
    void TransferRemap(PPtrRemapper& transfer) override;              \
    void TransferTypeTree(TypeTreeBuilder& transfer) override;        \
    void TransferReadSwapped(SwappedStreamReader& transfer) override; \
    void TransferChecked(CheckedReader& transfer) override;
