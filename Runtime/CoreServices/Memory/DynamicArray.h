#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

// The engine's growable array of trivially copyable elements: {data, label, size, capacity}.
// The top bit of the capacity marks borrowed memory (a view set with assign_external), which
// is never freed nor reallocated in place; growing it copies the elements into owned memory.
template<class T, size_t Alignment = alignof(T) < size_t(kDefaultMemoryAlignment) ? size_t(kDefaultMemoryAlignment) : alignof(T)>
class dynamic_array
{
    static_assert(std::is_trivially_copyable_v<T>, "dynamic_array moves its elements with memcpy");
    static constexpr size_t kExternalBit = size_t(1) << (sizeof(size_t) * 8 - 1);

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    explicit dynamic_array(MemLabelId label = kMemDynamicArray) : m_Label(label) {}
    dynamic_array(size_t count, MemLabelId label) : m_Label(label) { resize(count); }
    dynamic_array(const dynamic_array& other) : m_Label(other.m_Label) { assign(other.begin(), other.end()); }
    dynamic_array(dynamic_array&& other) noexcept
        : m_Data(other.m_Data),
          m_Label(other.m_Label),
          m_Size(other.m_Size),
          m_Capacity(other.m_Capacity)
    {
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Capacity = 0;
    }
    ~dynamic_array() { FreeOwned(); }

    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            FreeOwned();
            m_Data = other.m_Data;
            m_Label = other.m_Label;
            m_Size = other.m_Size;
            m_Capacity = other.m_Capacity;
            other.m_Data = nullptr;
            other.m_Size = 0;
            other.m_Capacity = 0;
        }
        return *this;
    }

    size_t size() const { return m_Size; }
    size_t capacity() const { return m_Capacity & ~kExternalBit; }
    bool empty() const { return m_Size == 0; }
    bool owns_data() const { return (m_Capacity & kExternalBit) == 0; }
    MemLabelId get_memory_label() const { return m_Label; }
    // Takes effect only while the array owns no block: an owned block is freed under the label it
    // was allocated with, so the label cannot change under it.
    void set_memory_label(MemLabelId label)
    {
        if (!owns_data() || m_Data == nullptr)
            m_Label = label;
    }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Size; }
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + m_Size; }
    T& operator[](size_t index) { return m_Data[index]; }
    const T& operator[](size_t index) const { return m_Data[index]; }
    T& front() { return m_Data[0]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& front() const { return m_Data[0]; }
    const T& back() const { return m_Data[m_Size - 1]; }

    void push_back(const T& value)
    {
        if (m_Size == capacity())
        {
            // The value may live in this array.
            T copy = value;
            Grow(capacity() == 0 ? 1 : capacity() * 2);
            m_Data[m_Size++] = copy;
            return;
        }
        m_Data[m_Size++] = value;
    }
    // Appends count elements for the caller to write, growing as insert does (to twice the
    // capacity, or to the new size when that is more); returns the first of them.
    T* append_uninitialized(size_t count)
    {
        const size_t newSize = m_Size + count;
        if (newSize > capacity())
        {
            const size_t doubled = capacity() * 2;
            Grow(doubled > newSize ? doubled : newSize);
        }
        T* appended = m_Data + m_Size;
        m_Size = newSize;
        return appended;
    }
    void pop_back() { --m_Size; }
    void clear() { m_Size = 0; }

    void reserve(size_t count)
    {
        if (count > capacity())
            Grow(count);
    }
    // The fills write through a local pointer from a local value: a store of a T may alias the
    // array's own members (or the value), which would otherwise be read again after each element.
    void resize(size_t count)
    {
        reserve(count);
        T* const data = m_Data;
        for (size_t i = m_Size; i < count; ++i)
            data[i] = T();
        m_Size = count;
    }
    void resize(size_t count, const T& value)
    {
        const T fill = value;
        reserve(count);
        T* const data = m_Data;
        for (size_t i = m_Size; i < count; ++i)
            data[i] = fill;
        m_Size = count;
    }

    void assign(const T* first, const T* last)
    {
        size_t count = size_t(last - first);
        m_Size = 0;
        reserve(count);
        if (count > 0)
            memcpy(m_Data, first, count * sizeof(T));
        m_Size = count;
    }

    // Makes the array a view of borrowed memory; it is never freed by the array.
    void assign_external(T* first, T* last)
    {
        FreeOwned();
        m_Data = first;
        m_Size = size_t(last - first);
        m_Capacity = m_Size | kExternalBit;
    }

    // Inserts [first, last) before position; returns the first inserted element.
    T* insert(T* position, const T* first, const T* last)
    {
        size_t index = size_t(position - m_Data);
        size_t count = size_t(last - first);
        size_t newSize = m_Size + count;
        if (newSize > capacity())
        {
            size_t doubled = capacity() * 2;
            // The source may live in this array.
            dynamic_array copy(m_Label);
            copy.assign(first, last);
            Grow(doubled > newSize ? doubled : newSize);
            return InsertCopied(index, copy.data(), count);
        }
        return InsertCopied(index, first, count);
    }
    T* insert(T* position, const T& value) { return insert(position, &value, &value + 1); }

    T* erase(T* first, T* last)
    {
        size_t index = size_t(first - m_Data);
        size_t count = size_t(last - first);
        // An empty array has no storage, and memmove may not be given a null pointer.
        if (count == 0)
            return m_Data + index;
        memmove(m_Data + index, m_Data + index + count, (m_Size - index - count) * sizeof(T));
        m_Size -= count;
        return m_Data + index;
    }
    T* erase(T* position) { return erase(position, position + 1); }

    // Entry points of the serialization passes, one per pass, each taking that pass. They are
    // defined with the passes (Runtime/Serialization/DynamicArrayTransfer.h), which the passes
    // include; this container depends on none of them.
    template<class TransferFunction>
    void TransferWrite(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferRead(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferReadSwapped(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferChecked(TransferFunction& transfer);
    template<class TransferFunction>
    void RemapPPtrs(TransferFunction& transfer);

private:
    T* InsertCopied(size_t index, const T* source, size_t count)
    {
        // Nothing to insert leaves an empty array's storage null, which memmove may not be given.
        if (count == 0)
            return m_Data + index;
        memmove(m_Data + index + count, m_Data + index, (m_Size - index) * sizeof(T));
        memcpy(m_Data + index, source, count * sizeof(T));
        m_Size += count;
        return m_Data + index;
    }

    void Grow(size_t newCapacity)
    {
        // A capacity whose byte count does not fit (or that would reach the borrowed-memory bit)
        // asks for the largest size, which no allocator meets: the failure is reported as usual.
        size_t bytes;
        if (newCapacity >= kExternalBit || __builtin_mul_overflow(newCapacity, sizeof(T), &bytes))
            bytes = SIZE_MAX;
        T* data;
        if (owns_data())
        {
            data = static_cast<T*>(ReallocateWithLabel(m_Data, bytes, Alignment, m_Label, kAllocateOptionNone, "", __LINE__));
        }
        else
        {
            data = static_cast<T*>(AllocateWithLabel(bytes, Alignment, m_Label, kAllocateOptionNone, "", __LINE__));
            if (data != nullptr && m_Size > 0)
                memcpy(data, m_Data, m_Size * sizeof(T));
        }
        // The manager has reported the failure; containers cannot go on without memory.
        if (data == nullptr)
            throw std::bad_alloc();
        m_Data = data;
        m_Capacity = newCapacity;
    }

    void FreeOwned()
    {
        if (owns_data() && m_Data != nullptr)
            FreeWithLabel(m_Data, m_Label);
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

    T* m_Data = nullptr;
    MemLabelId m_Label;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};
