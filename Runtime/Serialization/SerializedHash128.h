/*
 * Gives the 128-bit hash a transfer that passes its bytes singly, which leaves a byte-swapping
 * reader nothing to reverse.
 */
#pragma once

#include "Runtime/CoreServices/Utilities/GUID.h"

// A 128-bit hash in its stored form: sixteen bytes "bytes[0]" ... "bytes[15]", never byte-swapped.
struct SerializedHash128 : Hash128
{
    static const char* GetTypeString() { return "Hash128"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The names identify the bytes as separate fields in a type tree.
        static const char* const kNames[16] = {"bytes[0]", "bytes[1]", "bytes[2]", "bytes[3]", "bytes[4]", "bytes[5]", "bytes[6]", "bytes[7]",
                                               "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]", "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], kNames[i]);
    }
};
