#include "Runtime/CoreServices/Memory/SteppedByteTotal.h"

#include <algorithm>

void SteppedByteTotal::MakeRoom(SteppedByteSlot& slot, int64_t step)
{
    int64_t pending = slot.pending.load(std::memory_order_relaxed);
    int64_t shared;
    if (pending >= step)
    {
        shared = AddShared(pending);
        pending = 0;
        slot.pending.store(0, std::memory_order_relaxed);
    }
    else
        shared = GetShared();
    RaisePeak(shared + pending);
    slot.room = std::min(step - 1, int64_t(GetPeak()) - shared);
}
