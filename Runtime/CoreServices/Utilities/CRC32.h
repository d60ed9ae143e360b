#pragma once

#include <cstddef>
#include <cstdint>

// The engine's CRC-32, used for stored and transmitted checksums. It is not the standard
// CRC-32: the table is the most-significant-bit-first one of polynomial 0x04C11DB7, applied
// with the least-significant-bit-first update ("123456789" gives 0x7EAD5C77).
uint32_t CRC32Begin();
uint32_t CRC32Update(uint32_t state, const void* data, size_t size);
uint32_t CRC32End(uint32_t state);
