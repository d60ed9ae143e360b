#pragma once

#include <cstdint>

// The stored form of a managed LayerMask: one 32-bit mask under the engine's "BitField" layout.
struct ManagedBitField
{
    uint32_t m_Bits;

    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", 0x400001);
        // Version 1 masks predate the upper layers: a mask that held layer 5 held all of them.
        if (transfer.IsReading() && transfer.IsOldVersion(1) && (m_Bits & 0x20) != 0)
            m_Bits |= 0xFFFF0000u;
    }
};

static_assert(sizeof(ManagedBitField) == 4, "a LayerMask is stored in place as its 32-bit mask");
