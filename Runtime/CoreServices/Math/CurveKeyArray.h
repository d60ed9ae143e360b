#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

// The growable, labelled key store of a curve: {data, label, size, capacity}. Elements are plain
// values, moved bit for bit. Growth on insert is to max(2 × capacity, new size).
template<class T>
class CurveKeyArray
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    explicit CurveKeyArray(MemLabelId label) : m_Label(label) {}
    CurveKeyArray(const CurveKeyArray& other) : m_Label(other.m_Label) { insert(end(), other.begin(), other.end()); }
    CurveKeyArray& operator=(const CurveKeyArray& other)
    {
        if (this != &other)
        {
            clear();
            insert(end(), other.begin(), other.end());
        }
        return *this;
    }
    ~CurveKeyArray() { ZOLVA_FREE(m_Label, m_Data); }

    size_t size() const { return m_Size; }
    size_t capacity() const { return m_Capacity; }
    bool empty() const { return m_Size == 0; }
    MemLabelId label() const { return m_Label; }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Size; }
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + m_Size; }
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }

    void clear() { m_Size = 0; }
    void push_back(const T& value) { insert(end(), &value, &value + 1); }

    // Inserts [first, last) before position and returns the first inserted element, or null when
    // the memory could not be grown (the array is then unchanged). The source must not lie in this array.
    T* insert(T* position, const T* first, const T* last)
    {
        const size_t index = size_t(position - m_Data);
        const size_t count = size_t(last - first);
        const size_t newSize = m_Size + count;
        if (newSize > m_Capacity)
        {
            const size_t newCapacity = newSize > 2 * m_Capacity ? newSize : 2 * m_Capacity;
            T* grown = static_cast<T*>(ZOLVA_REALLOC(m_Label, m_Data, newCapacity * sizeof(T)));
            if (grown == nullptr)
                return nullptr;
            m_Data = grown;
            m_Capacity = newCapacity;
        }
        if (count != 0)
        {
            std::memmove(m_Data + index + count, m_Data + index, (m_Size - index) * sizeof(T));
            std::memcpy(m_Data + index, first, count * sizeof(T));
        }
        m_Size = newSize;
        return m_Data + index;
    }

    void erase(T* first, T* last)
    {
        std::memmove(first, last, size_t(end() - last) * sizeof(T));
        m_Size -= size_t(last - first);
    }

private:
    T* m_Data = nullptr;
    MemLabelId m_Label;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};
