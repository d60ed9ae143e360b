/*
 * Turns an object's fields into a flat byte stream by choosing, at compile time, a written form
 * for each field type. Transfer hands a field to TransferValue, which recurses through containers,
 * pairs and nested types until plain values, strings or object references reach the cache writer.
 * Fields follow one another without names or tags, so a reader must visit them in the same order
 * and with the same types.
 */
#pragma once

#include <cstdint>

#include "Runtime/Serialization/BlockCacheWriter.h"
#include "Runtime/Serialization/DynamicArrayTransfer.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/SerializedLocation.h"
#include "Runtime/Serialization/TransferBase.h"
#include "Runtime/Serialization/TransferFlags.h"

// Appends fields in native byte order to a bound BlockCacheWriter. Lives for one object write.
class NativeStreamWriter : public TransferBase
{
public:
    explicit NativeStreamWriter(uint32_t flags) : TransferBase(flags) {}

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return true; }
    BlockCacheWriter& GetCacheWriter() { return m_Cache; }

    // The name and meta flags are ignored, so padding that a field needs after it must come from
    // an explicit Align call.
    template<class T>
    void Transfer(T& data, const char*, uint32_t = TransferMetaFlags::None)
    {
        TransferValue(data);
    }

    void Align() { m_Cache.Align4(); }

    template<class T>
    void TransferBasicData(const T& data)
    {
        // A bool is written as exactly one byte, 0 or 1, whatever its size in memory.
        if constexpr (std::is_same_v<T, bool>)
            m_Cache.WriteByte(data ? 1 : 0);
        else
            m_Cache.Write(data);
    }

    void TransferTypelessData(uint32_t byteCount, const char*, uint32_t = TransferMetaFlags::None)
    {
        // Writes the count alone; the bytes themselves follow through TransferTypelessDataBytes.
        TransferBasicData(byteCount);
    }
    // The writer aligns after every raw byte block, an empty one included.
    void TransferTypelessDataBytes(uint32_t byteCount, const void* buffer)
    {
        m_Cache.WriteBytes(buffer, byteCount);
        m_Cache.Align4();
    }

    void TransferObjectReference(int32_t& instanceID)
    {
        int32_t fileID = instanceID;
        int64_t pathID = 0;
        // Without FileReferences the raw instance ID takes the file ID's place: ID 1234 is written
        // as 1234, 0. With it, a null reference or a missing converter gives 0, 0.
        if (m_Flags & TransferFlags::FileReferences)
        {
            fileID = 0;
            SerializedLocationConverter* converter = GetSerializedLocationConverter();
            if (instanceID != 0 && converter != nullptr)
                converter->InstanceIDToSerializedLocation(instanceID, fileID, pathID);
        }
        // Both numbers are written in every case, so a reference always takes 12 bytes.
        TransferBasicData(fileID);
        TransferBasicData(pathID);
    }

    template<class T>
    void TransferValue(T& data)
    {
        if constexpr (std::is_arithmetic_v<T>)
            TransferBasicData(data);
        else if constexpr (IsSerializedString<T>::value)
        {
            // The count is in bytes and has no terminator. From an aligned position, "abc" takes 4
            // bytes of count, 3 of text and 1 of padding.
            TransferBasicData(int32_t(data.size()));
            m_Cache.WriteBytes(data.data(), data.size());
            m_Cache.Align4();
        }
        else if constexpr (IsSerializedVector<T>::value)
            TransferArray(data);
        else if constexpr (IsSerializedDynamicArray<T>::value)
            data.TransferWrite(*this);
        else if constexpr (IsSerializedAssociative<T>::value)
        {
            TransferBasicData(int32_t(data.size()));
            for (auto& element : data)
            {
                // Keys are const inside the container but TransferValue takes a mutable reference,
                // so each element is written from a copy.
                typename MutableElement<typename T::value_type>::Type copy(element);
                TransferValue(copy);
            }
        }
        else if constexpr (IsSerializedPair<T>::value)
        {
            TransferValue(data.first);
            TransferValue(data.second);
        }
        else if constexpr (IsSerializedPPtr<T>::value)
        {
            // Works on a local ID, so writing leaves the pointer field unchanged.
            int32_t instanceID = data.GetInstanceID();
            TransferObjectReference(instanceID);
        }
        else
            data.Transfer(*this);
    }

    // An engine array has the stream form of a vector; a borrowed view is written like owned data.
    template<class Array>
    void TransferDynamicArray(Array& data)
    {
        TransferArray(data);
    }

private:
    // The count, then the elements, in one piece for plain data.
    template<class Array>
    void TransferArray(Array& data)
    {
        using Element = typename Array::value_type;
        // An empty array is just a zero count. Unlike strings, arrays get no padding after their
        // elements.
        TransferBasicData(int32_t(data.size()));
        if constexpr (kIsPlainSerializedData<Element>)
            m_Cache.WriteBytes(data.data(), data.size() * sizeof(Element));
        else
            for (Element& element : data)
                TransferValue(element);
    }

    BlockCacheWriter m_Cache;
};
