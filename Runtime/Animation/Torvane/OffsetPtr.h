#pragma once

// The pointer of constant blobs and runtime records: the signed distance from the field's own
// address to the pointee (0 for null) and, beside it, the pointee's address as last resolved by a
// transfer pass or a blob operation. Nothing reads the cached word back, so a blob copied as a
// whole to another address resolves to the same records there; evaluation jobs only ever read a
// blob, so a plain Get writes nothing.

#include <cstddef>
#include <cstdint>

class TypeTreeBuilder;
class PPtrRemapper;

namespace torvane
{
template<class T>
class OffsetPtr
{
public:
    using element_type = T;

    OffsetPtr() = default;
    // A copy points at the same pointee.
    OffsetPtr(const OffsetPtr& other) { Set(other.Get()); }
    OffsetPtr& operator=(const OffsetPtr& other)
    {
        Set(other.Get());
        return *this;
    }

    T* Get() const
    {
        if (m_Offset == 0)
            return nullptr;
        return reinterpret_cast<T*>(reinterpret_cast<intptr_t>(this) + intptr_t(m_Offset));
    }
    void Set(T* pointee)
    {
        m_Offset = pointee == nullptr ? 0 : int64_t(reinterpret_cast<intptr_t>(pointee) - reinterpret_cast<intptr_t>(this));
        m_Cached = reinterpret_cast<uintptr_t>(pointee);
    }
    // Stores the resolved address again; only passes and blob operations call it.
    T* Refresh()
    {
        T* pointee = Get();
        m_Cached = reinterpret_cast<uintptr_t>(pointee);
        return pointee;
    }
    bool IsNull() const { return m_Offset == 0; }
    int64_t GetOffset() const { return m_Offset; }

    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](size_t index) const { return Get()[index]; }

    static const char* GetTypeString() { return "OffsetPtr"; }
    // A pointer field: one child "data" describing the pointee (see BlobTransfer.h).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    int64_t m_Offset = 0;
    uint64_t m_Cached = 0;
};

static_assert(sizeof(OffsetPtr<int>) == 16, "blob pointers take 16 bytes");
} // namespace torvane
