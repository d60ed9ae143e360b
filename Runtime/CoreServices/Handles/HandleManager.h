#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Memory/MemoryLabels.h"

// Hands out 32-bit handles made of a 24-bit slot index and an 8-bit generation, so a handle whose
// slot was freed and reused can be told from a live one. Slot 0 is reserved and never handed out.
// Used from one thread per instance.
class HandleManager
{
public:
    enum : uint32_t
    {
        kIndexMask = 0xffffff,
        kGenerationShift = 24
    };

    explicit HandleManager(MemLabelId label);
    ~HandleManager();
    HandleManager(const HandleManager&) = delete;
    HandleManager& operator=(const HandleManager&) = delete;

    // 0 (never a valid handle) when the slot table cannot grow.
    uint32_t Allocate();
    uint32_t AllocateIndex() { return Allocate() & kIndexMask; }
    void Free(uint32_t handle) { FreeIndex(handle & kIndexMask); }
    void FreeIndex(uint32_t index);
    void FreeAll();
    bool IsValid(uint32_t handle) const;
    // Releases the slots; the manager must be constructed again before further use.
    void Clear();

    uint32_t GetSlotCount() const { return m_Count; }

private:
    bool AppendSlot(uint32_t word);

    MemLabelId m_Label;
    uint32_t* m_Slots;
    uint32_t m_Count;
    uint32_t m_Capacity;
    uint32_t m_FreeHead;
};
