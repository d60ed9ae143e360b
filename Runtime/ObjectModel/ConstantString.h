#pragma once

#include "Runtime/CoreServices/Memory/MemoryLabels.h"

// Immutable shared name text. Points either into the common-string blob (shared, never freed)
// or at the text of one heap block {uint32 header: reference count in the low 16 bits, memory
// label in the high 16 bits; text; NUL} shared by every copy. Copies and releases may happen on
// any thread. Assign needs the common-string pool, so it is used only after start-up.
class ConstantString
{
public:
    ConstantString();
    ~ConstantString() { Release(); }
    ConstantString(const ConstantString& other);
    ConstantString& operator=(const ConstantString& other);

    void InitEmpty();
    void Assign(const char* text, MemLabelId label);
    void AssignShared(const ConstantString& other);
    void Release();

    const char* c_str() const { return m_Text != nullptr ? m_Text : Empty(); }
    bool IsHeapCopy() const;

    // The reference count at which a heap copy stops counting and lives for good.
    enum
    {
        kSaturatedRefCount = 0xFFFF
    };

private:
    static const char* Empty();

    const char* m_Text;
};
