#pragma once

#include <cstdint>

// Helpers for the Transfer templates of the math value types. They use only the generic pass
// calls, so nothing here depends on the serialization layer.

// Meta flag recorded on the nodes of the float vectors, the quaternion and the float colour.
inline constexpr uint32_t kVectorValueMetaFlag = 0x200000;

// Pass flag of a read from a file of the other byte order.
inline constexpr uint32_t kSwapEndianTransferFlag = 0x200;

// Adds metaFlags to the node the pass has open for the value being transferred, so that the
// value's own fields inherit them. Only the type-tree pass records node flags; the other passes
// have nothing to mark.
template<class TransferFunction>
void AddValueMetaFlag(TransferFunction& transfer, uint32_t metaFlags)
{
    if constexpr (requires { transfer.AddMetaFlag(metaFlags); })
        transfer.AddMetaFlag(metaFlags);
}
