/*
 * Keeps handles in one table whose words serve two purposes. A live slot holds its own handle; a
 * free slot holds its last generation in the high 8 bits and the next free index in the low 24.
 * Allocate takes the head of that list and FreeIndex puts a slot back in front, so the slot freed
 * last is reused first.
 */
#include "Runtime/CoreServices/Handles/HandleManager.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"

HandleManager::HandleManager(MemLabelId label)
    : m_Label(label),
      m_Slots(nullptr),
      m_Count(0),
      m_Capacity(0),
      m_FreeHead(1)
{
    AppendSlot(kIndexMask);
}

HandleManager::~HandleManager()
{
    Clear();
}

bool HandleManager::AppendSlot(uint32_t word)
{
    if (m_Count == m_Capacity)
    {
        uint32_t capacity = m_Capacity == 0 ? 16 : m_Capacity * 2;
        // A failed reallocation (reported by the memory manager) keeps the old table.
        void* slots = ReallocateWithLabel(m_Slots, capacity * sizeof(uint32_t), kDefaultMemoryAlignment, m_Label,
                                          kAllocateOptionNone, "", __LINE__);
        if (slots == nullptr)
            return false;
        m_Slots = static_cast<uint32_t*>(slots);
        m_Capacity = capacity;
    }
    m_Slots[m_Count++] = word;
    return true;
}

uint32_t HandleManager::Allocate()
{
    // Slot 0 is reserved first (the constructor may not have got memory for it).
    if (m_Count == 0 && !AppendSlot(kIndexMask))
        return 0;
    uint32_t index = m_FreeHead;
    // A head equal to the count means that no freed slot is left, so the table grows by one. On
    // failure the head is unchanged and a later call can try again.
    if (index == m_Count && !AppendSlot((index + 1) & kIndexMask))
        return 0;
    uint32_t word = m_Slots[index];
    m_FreeHead = word & kIndexMask;
    // A new slot starts at generation 0, so the first handle is 0x01000001; after a free, slot 1
    // next gives 0x02000001. The generation wraps from 255 to 0, yet the handle stays nonzero
    // because the index is.
    uint32_t generation = ((word >> kGenerationShift) + 1) & 0xff;
    uint32_t handle = index | (generation << kGenerationShift);
    m_Slots[index] = handle;
    return handle;
}

void HandleManager::FreeIndex(uint32_t index)
{
    if (index == 0 || index >= m_Count)
        return;
    m_Slots[index] = (m_Slots[index] & ~uint32_t(kIndexMask)) | m_FreeHead;
    m_FreeHead = index;
}

void HandleManager::FreeAll()
{
    for (uint32_t index = 1; index < m_Count; ++index)
    {
        // Only a live slot carries its own index in the low bits.
        if ((m_Slots[index] & kIndexMask) == index)
            FreeIndex(index);
    }
}

bool HandleManager::IsValid(uint32_t handle) const
{
    uint32_t index = handle & kIndexMask;
    // A stale handle fails the comparison, as its slot now holds a link or a newer generation.
    return index != 0 && index < m_Count && m_Slots[index] == handle;
}

void HandleManager::Clear()
{
    if (m_Slots != nullptr)
        FreeWithLabel(m_Slots, m_Label);
    m_Slots = nullptr;
    m_Count = 0;
    m_Capacity = 0;
    m_FreeHead = 0xffffffff;
}
