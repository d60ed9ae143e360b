#pragma once

#include <cstddef>
#include <cstdint>

// A pointer field of a relocatable blob: the signed distance from the field's own address to the
// data, 0 for none. Copying one keeps it aimed at the same data, so records holding offset
// pointers may be copied between arrays. The data is owned by whoever built the blob.
template<class T>
class OffsetPtr
{
public:
    OffsetPtr() = default;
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
    void Set(T* pointer)
    {
        m_Offset = pointer == nullptr ? 0 : int64_t(reinterpret_cast<intptr_t>(pointer) - reinterpret_cast<intptr_t>(this));
    }
    bool IsNull() const { return m_Offset == 0; }
    T& operator[](size_t index) const { return Get()[index]; }

private:
    int64_t m_Offset = 0;
};
