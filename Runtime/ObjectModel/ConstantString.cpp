/*
 * Holds a name as one pointer, either into the common-string blob or at the text inside a
 * reference-counted heap block, and tells the two apart by address. Assign looks the text up in
 * the pool and allocates only on a miss, while AssignShared adds a holder to an existing block.
 * Both end in Release, which drops the old holder and frees the block with the last one. Counts
 * change by compare-exchange, so no lock is taken.
 */
#include "Runtime/ObjectModel/ConstantString.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/CommonStringPool.h"

namespace
{
std::atomic<uint32_t>& HeaderOf(const char* text)
{
    // Meant for heap copies only: the header is the four bytes before the text, and blob text has
    // none.
    return *reinterpret_cast<std::atomic<uint32_t>*>(const_cast<char*>(text) - sizeof(uint32_t));
}

// Adds a holder. A count of 65535 would wrap into the label bits; from there on the copy
// stays alive for good instead.
void Retain(const char* text)
{
    std::atomic<uint32_t>& header = HeaderOf(text);
    uint32_t value = header.load();
    while ((value & 0xFFFFu) != ConstantString::kSaturatedRefCount &&
           !header.compare_exchange_weak(value, value + 1))
    {
    }
}
} // namespace

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "the heap header is one plain 32-bit word");

const char* ConstantString::Empty()
{
    return kCommonStringBlob + kCommonStringBlobSize - 1;
}

ConstantString::ConstantString() : m_Text(Empty())
{
}

ConstantString::ConstantString(const ConstantString& other) : m_Text(nullptr)
{
    AssignShared(other);
}

ConstantString& ConstantString::operator=(const ConstantString& other)
{
    AssignShared(other);
    return *this;
}

bool ConstantString::IsHeapCopy() const
{
    return m_Text != nullptr && !CommonStringPool::IsInBlob(m_Text);
}

void ConstantString::InitEmpty()
{
    Release();
    m_Text = Empty();
}

void ConstantString::Assign(const char* text, MemLabelId label)
{
    if (text == nullptr)
        text = "";
    // The new text is found or copied before the old one is released: it may be the old text.
    const CommonStringPool* pool = GetCommonStringPool();
    const char* pooled = pool != nullptr ? pool->Find(text) : nullptr;
    const char* result = pooled;
    if (result == nullptr)
    {
        size_t length = strlen(text);
        char* block = static_cast<char*>(ZOLVA_MALLOC_ALIGNED(label, length + sizeof(uint32_t) + 1, 16));
        if (block == nullptr)
            return;
        // With label 5 the header is 0x00050001: one holder in the low half, the label above it.
        uint32_t header = 1u | (uint32_t(label) << 16);
        memcpy(block, &header, sizeof(header));
        memcpy(block + sizeof(uint32_t), text, length + 1);
        result = block + sizeof(uint32_t);
    }
    Release();
    m_Text = result;
}

void ConstantString::AssignShared(const ConstantString& other)
{
    const char* text = other.m_Text;
    // Retained first, so sharing with oneself keeps the text alive.
    if (text != nullptr && !CommonStringPool::IsInBlob(text))
        Retain(text);
    Release();
    m_Text = text;
}

void ConstantString::Release()
{
    if (IsHeapCopy())
    {
        std::atomic<uint32_t>& header = HeaderOf(m_Text);
        uint32_t value = header.load();
        // A failed exchange reloads value, so the saturation test runs again on the current count.
        while ((value & 0xFFFFu) != kSaturatedRefCount && !header.compare_exchange_weak(value, value - 1))
        {
        }
        // value is the count before the decrement, so 1 means the last holder has gone.
        if ((value & 0xFFFFu) == 1u)
            ZOLVA_FREE(MemLabelId(value >> 16), const_cast<char*>(m_Text) - sizeof(uint32_t));
    }
    m_Text = nullptr;
}
