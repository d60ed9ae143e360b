#pragma once

#include "Runtime/Serialization/StreamReaderBase.h"

// Reads fields in native byte order from a bound BlockCacheReader. Lives for one object read.
class NativeStreamReader : public StreamReaderBase<NativeStreamReader, false>
{
public:
    using StreamReaderBase::StreamReaderBase;

    // Bulk read of plain data.
    void ReadDirect(void* buffer, size_t bytes) { GetCacheReader().ReadBytes(buffer, bytes); }
};
