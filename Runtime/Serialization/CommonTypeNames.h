#pragma once

#include <cstddef>
#include <cstdint>

// Type-tree access to the common-string blob shared by every type tree and every writer. Its bytes are part of
// the serialized-file format: a tree refers to one of its names by the name's offset with bit 31 set.
namespace CommonTypeNames
{
enum : uint32_t
{
    kBufferSize = 1043,
    // The buffer's last byte: the empty text.
    kEmptyTextOffset = 1042,
    kOffsetFlag = 0x80000000u
};

// The whole buffer, kBufferSize bytes.
const char* GetBuffer();

// The buffer's own copy of text, or null when text is not one of its names. Never allocates after
// the first call.
const char* Find(const char* text);

// Whether ptr points at or after the buffer's first byte and before its end.
bool Contains(const char* ptr);
} // namespace CommonTypeNames
