#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/Serialization/BlockCacheReader.h"
#include "Runtime/Serialization/ByteSwap.h"
#include "Runtime/Serialization/DynamicArrayTransfer.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/SerializedLocation.h"
#include "Runtime/Serialization/TransferBase.h"
#include "Runtime/Serialization/TransferFlags.h"

// The two stream reads share every rule; the swapped one reverses each multi-byte value after
// reading it. Derived is the concrete pass, handed to class transfers. Every count read from the
// stream is checked against the bytes left in the object's range before anything is sized by it;
// a count that does not fit is reported as a corrupted file and leaves its field unchanged.
template<class Derived, bool kSwap>
class StreamReaderBase : public TransferBase
{
public:
    StreamReaderBase(uint32_t flags, MemLabelId label) : TransferBase(flags),
                                                         m_MemLabel(label) {}

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    MemLabelId GetMemLabel() const { return m_MemLabel; }
    BlockCacheReader& GetCacheReader() { return m_Cache; }

    template<class T>
    void Transfer(T& data, const char*, uint32_t = TransferMetaFlags::None)
    {
        TransferValue(data);
    }

    void Align() { m_Cache.Align4(); }

    template<class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            uint8_t byte;
            m_Cache.Read(byte);
            data = byte != 0;
        }
        else
        {
            m_Cache.Read(data);
            if constexpr (kSwap)
                data = SwapEndianBytes(data);
        }
    }

    // A raw byte block: the count, then TransferTypelessDataBytes with the caller's buffer.
    void TransferTypelessDataHeader(uint32_t& byteCount, const char*, uint32_t = TransferMetaFlags::None)
    {
        TransferBasicData(byteCount);
        if (!m_Cache.CheckAvailable(byteCount))
            byteCount = 0;
    }
    void TransferTypelessData(uint32_t& byteCount, const char* name, uint32_t metaFlags = TransferMetaFlags::None)
    {
        TransferTypelessDataHeader(byteCount, name, metaFlags);
    }
    // Reads into buffer, or skips the bytes when it is null; a count of 0 reads nothing and does
    // not align.
    void TransferTypelessDataBytes(uint32_t byteCount, void* buffer)
    {
        if (byteCount == 0)
            return;
        if (buffer == nullptr)
            m_Cache.Skip(byteCount);
        else
            m_Cache.ReadBytes(buffer, byteCount);
        m_Cache.Align4();
    }

    // An object reference: file ID then path ID in the stream, an instance ID in memory.
    void TransferObjectReference(int32_t& instanceID)
    {
        int32_t fileID;
        int64_t pathID;
        TransferBasicData(fileID);
        TransferBasicData(pathID);
        if (!(m_Flags & TransferFlags::FileReferences))
        {
            instanceID = fileID;
            return;
        }
        SerializedLocationConverter* converter = GetSerializedLocationConverter();
        instanceID = pathID == 0 || converter == nullptr ? 0 : converter->SerializedLocationToInstanceID(fileID, pathID);
    }

    template<class T>
    void TransferValue(T& data)
    {
        if constexpr (std::is_arithmetic_v<T>)
            TransferBasicData(data);
        else if constexpr (IsSerializedString<T>::value)
            TransferString(data);
        else if constexpr (IsSerializedVector<T>::value)
            TransferVector(data);
        else if constexpr (IsSerializedDynamicArray<T>::value)
        {
            if constexpr (kSwap)
                data.TransferReadSwapped(static_cast<Derived&>(*this));
            else
                data.TransferRead(static_cast<Derived&>(*this));
        }
        else if constexpr (IsSerializedAssociative<T>::value)
            TransferAssociative(data);
        else if constexpr (IsSerializedPair<T>::value)
        {
            TransferValue(data.first);
            TransferValue(data.second);
        }
        else if constexpr (IsSerializedPPtr<T>::value)
        {
            int32_t instanceID = data.GetInstanceID();
            TransferObjectReference(instanceID);
            data.SetInstanceID(instanceID);
        }
        else
            data.Transfer(static_cast<Derived&>(*this));
    }

    // An engine array: the count, then the elements, read in one piece for plain data in native
    // order. With a pending resource image the array becomes a view of the image's bytes instead.
    template<class Array>
    void TransferDynamicArray(Array& data)
    {
        using Element = typename Array::value_type;
        if (m_Cache.GetPendingResourceImage() != nullptr)
        {
            TransferResourceImageArray(data);
            return;
        }
        int32_t count;
        if (!ReadCount(count, MinimumStreamSize<Element>()))
            return;
        PrepareDynamicArrayForRead(data, m_MemLabel);
        data.resize(size_t(count));
        if constexpr (kIsPlainSerializedData<Element> && !kSwap)
        {
            if (count > 0)
                static_cast<Derived&>(*this).ReadDirect(data.data(), size_t(count) * sizeof(Element));
        }
        else
        {
            for (Element& element : data)
                TransferValue(element);
        }
    }

    // A count, checked against the bytes left for count elements of minimumSize bytes each; an
    // element of no stored bytes still counts one, so no count sizes a container beyond the bytes
    // left. Containers kept outside the engine's own (constant blobs) read their counts with it.
    bool ReadCount(int32_t& count, size_t minimumSize)
    {
        TransferBasicData(count);
        uint64_t bytes = count < 0 ? std::numeric_limits<uint64_t>::max() : uint64_t(count) * std::max<size_t>(minimumSize, 1);
        return m_Cache.CheckAvailable(bytes);
    }

private:
    // An array kept in a resource image: strings and vectors cannot borrow it, so only its count
    // and offset are consumed and the contents stay.
    bool ConsumeResourceImageArray()
    {
        if (m_Cache.GetPendingResourceImage() == nullptr)
            return false;
        uint32_t count, offset;
        TransferBasicData(count);
        TransferBasicData(offset);
        m_Cache.SetPendingResourceImage(nullptr);
        return true;
    }

    // The stream holds the element count and the byte offset of the elements in the pending image,
    // which applies to this array only. Only plain data can be taken from the image as it is stored;
    // other arrays keep their contents. The native read borrows the bytes in place when they are
    // aligned for the element type (else it copies them); the swapped read copies and reverses
    // each value, since the image is shared and never changed. A count or offset reaching past the
    // image is refused by the fetch and leaves the array unchanged.
    template<class Array>
    void TransferResourceImageArray(Array& data)
    {
        using Element = typename Array::value_type;
        bool available = m_Cache.CheckAvailable(8);
        uint32_t count, offset;
        TransferBasicData(count);
        TransferBasicData(offset);
        if constexpr (kIsPlainSerializedData<Element>)
        {
            const uint8_t* bytes = available ? m_Cache.FetchResourceImageData(offset, uint64_t(count) * sizeof(Element)) : nullptr;
            if (bytes != nullptr)
                AdoptResourceImageElements(data, bytes, count);
        }
        m_Cache.SetPendingResourceImage(nullptr);
    }

    template<class Array>
    void AdoptResourceImageElements(Array& data, const uint8_t* bytes, uint32_t count)
    {
        using Element = typename Array::value_type;
        if (!kSwap && reinterpret_cast<uintptr_t>(bytes) % alignof(Element) == 0)
        {
            Element* first = reinterpret_cast<Element*>(const_cast<uint8_t*>(bytes));
            data.assign_external(first, first + count);
            data.set_memory_label(m_MemLabel);
            return;
        }
        PrepareDynamicArrayForRead(data, m_MemLabel);
        data.resize(count);
        if (count > 0)
            memcpy(data.data(), bytes, size_t(count) * sizeof(Element));
        if constexpr (kSwap)
        {
            for (Element& element : data)
                element = SwapEndianBytes(element);
        }
    }

    template<class String>
    void TransferString(String& data)
    {
        if (ConsumeResourceImageArray())
            return;
        int32_t count;
        if (!ReadCount(count, 1))
            return;
        data.resize(size_t(count));
        if (count > 0)
            m_Cache.ReadBytes(data.data(), size_t(count));
        m_Cache.Align4();
    }

    template<class Vector>
    void TransferVector(Vector& data)
    {
        using Element = typename Vector::value_type;
        if (ConsumeResourceImageArray())
            return;
        int32_t count;
        if (!ReadCount(count, MinimumStreamSize<Element>()))
            return;
        ResizeExactly(data, size_t(count));
        if constexpr (kIsPlainSerializedData<Element> && !kSwap)
        {
            if (count > 0)
                m_Cache.ReadBytes(data.data(), data.size() * sizeof(Element));
        }
        else
        {
            for (Element& element : data)
                TransferValue(element);
        }
    }

    // Brings a vector to exactly count elements with no spare capacity, except that an equal
    // count, or growth to exactly the capacity, keeps the vector's block.
    template<class Vector>
    static void ResizeExactly(Vector& data, size_t count)
    {
        if (count == data.size())
            return;
        if (count > data.size() && count == data.capacity())
        {
            data.resize(count);
            return;
        }
        Vector replacement(data.get_allocator());
        replacement.reserve(count);
        size_t kept = count < data.size() ? count : data.size();
        replacement.insert(replacement.end(), data.begin(), data.begin() + kept);
        replacement.resize(count);
        data.swap(replacement);
    }

    template<class Container>
    void TransferAssociative(Container& data)
    {
        using Element = typename MutableElement<typename Container::value_type>::Type;
        int32_t count;
        if (!ReadCount(count, MinimumStreamSize<Element>()))
            return;
        data.clear();
        for (int32_t i = 0; i < count; ++i)
        {
            Element element;
            TransferValue(element);
            data.insert(data.end(), std::move(element));
        }
    }

    MemLabelId m_MemLabel;
    BlockCacheReader m_Cache;
};
