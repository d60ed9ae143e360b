#pragma once

#include <cstdint>

// A sub-mesh as files of the first stored version keep it: no topology, a strip flag instead
// (left out when kHasStripFlag is false). For writing old-layout meshes in tests and seeds.
template<bool kHasStripFlag>
struct OldSubMesh
{
    uint32_t firstByte = 0, indexCount = 0, isTriStrip = 0, firstVertex = 0, vertexCount = 0;

    static const char* GetTypeString() { return "SubMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        if constexpr (kHasStripFlag)
            transfer.Transfer(isTriStrip, "isTriStrip");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
    }
};
