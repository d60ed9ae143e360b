#pragma once

#include <cstdint>

#include "Platform/PhysicsKit/PhysicsKit.h"

// The in-memory byte stream cooking writes and mesh creation reads: over bytes it wraps (neither
// copied nor owned), or over a buffer of its own (memory label "File", 16-byte aligned) that grows
// as it is written. Reads never pass the bytes written to an own buffer, nor the wrapped size.
class MemoryStream final : public PhysicsKit::OutputStream, public PhysicsKit::InputStream
{
public:
    // Null bytes: an own buffer of size bytes, empty.
    MemoryStream(const void* bytes, uint32_t size);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    uint32_t read(void* destination, uint32_t count) override;
    uint32_t getRemaining() const override { return m_Length - (m_ReadPosition < m_Length ? m_ReadPosition : m_Length); }
    // Grows by 4096 bytes for a write of at most 4096, else by twice the write; answers count, or
    // 0 when the buffer cannot grow.
    uint32_t write(const void* source, uint32_t count) override;

    const uint8_t* GetData() const { return m_Buffer; }
    uint32_t GetLength() const { return m_Length; }
    uint32_t GetCapacity() const { return m_Capacity; }

private:
    uint32_t m_ReadPosition = 0;
    uint32_t m_Length = 0;
    uint32_t m_Capacity = 0;
    uint8_t* m_Buffer = nullptr;
    bool m_OwnsBuffer = false;
};
