#pragma once

#include "Runtime/Serialization/StreamReaderBase.h"

// Reads fields of a big-endian stream, reversing every multi-byte value. Lives for one object read.
class SwappedStreamReader : public StreamReaderBase<SwappedStreamReader, true>
{
public:
    using StreamReaderBase::StreamReaderBase;
};
