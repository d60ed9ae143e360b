#pragma once

#include "Runtime/ObjectModel/Object.h"

// Declares the six serialization slots of a 2D physics class (see Physics2DTransfer.h).
#define ZOLVA_PHYSICS2D_TRANSFER_SLOTS                                  \
    void TransferWrite(NativeStreamWriter& transfer) override;          \
    void TransferRead(NativeStreamReader& transfer) override;           \
    void TransferRemap(PPtrRemapper& transfer) override;                \
    void TransferTypeTree(TypeTreeBuilder& transfer) override;          \
    void TransferReadSwapped(SwappedStreamReader& transfer) override;   \
    void TransferChecked(CheckedReader& transfer) override;
