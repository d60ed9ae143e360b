#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/Serialization/BlockCacheReader.h"
#include "Runtime/Serialization/ByteSwap.h"
#include "Runtime/Serialization/DynamicArrayTransfer.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/SerializedLocation.h"
#include "Runtime/Serialization/TransferBase.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTree.h"

// Reads one stored object whose layout, described by the file's type tree, differs from the one
// the code transfers today. Every field the code asks for is looked up by name (or an older
// registered name) among the stored fields and read at the position the stored tree implies,
// converted when its stored type differs; fields the file lacks keep their values and stored
// fields the code no longer asks for are skipped by size.
//
// Lives for one object read. The stored tree is borrowed and must outlive the reader; the caller
// binds GetCacheReader() to the object's bytes [dataStart, dataStart + dataSize) before transferring.
// Every count read from the data is checked against the bytes left in that range before it sizes
// a container or drives a skip; a count that does not fit is reported as a corrupted file and
// leaves its field unchanged.
class CheckedReader : public TransferBase
{
public:
    // Reads the stored value at the current record and stores it, converted, at destination.
    using ConversionFunction = bool (*)(void* destination, CheckedReader& reader);

    // Results of BeginTransfer.
    enum
    {
        kNotFound = 0,
        kMatched = 1,
        // Matched, and the stored node has a fixed size without alignment inside or after it.
        kMatchedFixedSize = 2,
        kNeedsConversion = -1
    };

    CheckedReader(const TypeTreeIterator& storedRoot, size_t dataStart, size_t dataSize, uint32_t flags, MemLabelId label);
    CheckedReader(const CheckedReader&) = delete;
    CheckedReader& operator=(const CheckedReader&) = delete;

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    MemLabelId GetMemLabel() const { return m_MemLabel; }
    BlockCacheReader& GetCacheReader() { return m_Cache; }

    // Opens a field; see the result enum. converter may be null. A composite field (structure,
    // vector, map, reference) matches whatever its stored type name. Every non-zero result is
    // closed by EndTransfer; a zero result opens nothing.
    int BeginTransfer(const char* name, const char* typeName, ConversionFunction* converter, bool composite);
    void EndTransfer();
    // Opens an array and its stored count; count comes in as the container's current size and is
    // left so when the file stores no count. False when the array is absent or its count cannot
    // be stored in the object's bytes; nothing stays open then.
    bool BeginArrayTransfer(const char* name, const char* typeName, int32_t& count);
    void EndArrayTransfer();

    void SetVersion(int version);
    bool IsCurrentVersion() const;
    bool IsOldVersion(int version) const;
    bool IsVersionSmallerOrEqual(int version) const;
    // True right after a field's transfer exactly when that field was found.
    bool DidReadLastProperty() const { return m_DidReadLastProperty; }
    // Script objects name their fields' owner by their managed class, for rename lookups.
    void OverrideTypeName(const char* typeName);

    template<class T>
    void Transfer(T& data, const char* name, uint32_t = TransferMetaFlags::None)
    {
        ConversionFunction converter = nullptr;
        int result = BeginTransfer(name, SerializedTypeName<T>(), &converter, kIsCompositeSerializedType<T>);
        if (result == kNotFound)
            return;
        if (result > 0)
            TransferValue(data);
        else if (converter != nullptr)
            converter(&data, *this);
        EndTransfer();
    }

    // Positions come from the stored tree, which records every alignment.
    void Align() {}

    // A raw byte block: the stored count (0 when the block or its count is missing), then
    // TransferTypelessDataBytes with the caller's buffer.
    void TransferTypelessDataHeader(uint32_t& byteCount, const char* name, uint32_t = TransferMetaFlags::None);
    void TransferTypelessData(uint32_t& byteCount, const char* name, uint32_t metaFlags = TransferMetaFlags::None)
    {
        TransferTypelessDataHeader(byteCount, name, metaFlags);
    }
    // Nothing is read for a null buffer or a count of 0.
    void TransferTypelessDataBytes(uint32_t byteCount, void* buffer);

    // The reference below the current record: m_FileID and m_PathID, each looked up by name.
    void TransferObjectReference(int32_t& instanceID);

    // Reads a found field at the current record.
    template<class T>
    void TransferValue(T& data)
    {
        if constexpr (std::is_arithmetic_v<T>)
            ReadStoredValue(data);
        else if constexpr (IsSerializedString<T>::value)
            TransferString(data);
        else if constexpr (IsSerializedVector<T>::value)
            TransferVector(data);
        else if constexpr (IsSerializedDynamicArray<T>::value)
            data.TransferChecked(*this);
        else if constexpr (IsSerializedAssociative<T>::value)
            TransferAssociative(data);
        else if constexpr (IsSerializedPair<T>::value)
        {
            Transfer(data.first, "first");
            Transfer(data.second, "second");
        }
        else if constexpr (IsSerializedPPtr<T>::value)
        {
            int32_t instanceID = data.GetInstanceID();
            TransferObjectReference(instanceID);
            data.SetInstanceID(instanceID);
        }
        else
            data.Transfer(*this);
    }

    // A string stored as an array of "char", below the current record.
    template<class String>
    void TransferString(String& data)
    {
        int32_t count = int32_t(data.size());
        if (!BeginArrayTransfer("Array", "Array", count))
            return;
        data.resize(size_t(count));
        TransferArrayElements<char>(count, [&](size_t i) -> char& { return data[i]; });
        EndArrayTransfer();
    }

    // The stored bytes of one value at the current record, reversed under SwapEndian; a bool is
    // true for any non-zero byte. Converters read their stored value with it.
    template<class T>
    void ReadStoredValue(T& value)
    {
        size_t position = CurrentPosition();
        if constexpr (std::is_same_v<T, bool>)
        {
            uint8_t byte;
            m_Cache.ReadAt(byte, position);
            value = byte != 0;
        }
        else
        {
            m_Cache.ReadAt(value, position);
            if (m_Flags & TransferFlags::SwapEndian)
                value = SwapEndianBytes(value);
        }
    }

    // Advances position over the stored data of node.
    void SkipNode(const TypeTreeIterator& node, size_t& position);

    // An engine array stored as a vector. Once the stored count is known to fit, an array owning
    // no memory yet takes the reader's label and a borrowed view becomes an owned copy; elements
    // the file lacks keep their values.
    template<class Array>
    void TransferDynamicArray(Array& data)
    {
        using Element = typename Array::value_type;
        int32_t count = int32_t(data.size());
        if (!BeginArrayTransfer("Array", "Array", count))
            return;
        PrepareDynamicArrayForRead(data, m_MemLabel);
        data.resize(size_t(count));
        TransferArrayElements<Element>(count, [&](size_t i) -> Element& { return data[i]; });
        EndArrayTransfer();
    }

    // The elements of the array opened last; at(i) gives element i's storage. Containers kept
    // outside the engine's own (constant blobs) read their elements with it.
    template<class Element, class At>
    void TransferArrayElements(int32_t count, At&& at)
    {
        if (count <= 0)
            return;
        ConversionFunction converter = nullptr;
        const char* typeName = SerializedTypeName<Element>();
        constexpr bool kComposite = kIsCompositeSerializedType<Element>;
        int result = BeginTransfer("data", typeName, &converter, kComposite);
        if (result == kNotFound)
            return;
        ArrayRecord& array = m_Arrays.back();
        if (result == kMatchedFixedSize)
        {
            PositionRecord& record = m_Records.back();
            size_t first = record.position;
            size_t elementSize = size_t(record.node.GetNode()->m_ByteSize);
            if constexpr (kIsPlainSerializedData<Element>)
            {
                // Same type and width: positioned reads without per-element records.
                if (elementSize == sizeof(Element))
                {
                    for (int32_t i = 0; i < count; ++i)
                    {
                        Element& value = at(size_t(i));
                        m_Cache.ReadAt(value, first + size_t(i) * elementSize);
                        if (m_Flags & TransferFlags::SwapEndian)
                            value = SwapEndianBytes(value);
                    }
                    EndTransfer();
                    return;
                }
            }
            for (int32_t i = 0; i < count; ++i)
            {
                record.position = record.scanPosition = first + size_t(i) * elementSize;
                record.scanChild = record.node.FirstChild();
                array.elementIndex = i + 1;
                TransferValue(at(size_t(i)));
            }
            EndTransfer();
            return;
        }
        EndTransfer();
        array.elementIndex = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            converter = nullptr;
            result = BeginTransfer("data", typeName, &converter, kComposite);
            if (result == kNotFound)
                continue;
            if (result > 0)
                TransferValue(at(size_t(i)));
            else if (converter != nullptr)
                converter(&at(size_t(i)), *this);
            EndTransfer();
        }
    }

private:
    struct PositionRecord
    {
        TypeTreeIterator node;
        const char* expectedTypeName;
        size_t position;
        int32_t expectedVersion;
        size_t scanPosition;
        TypeTreeIterator scanChild;
    };
    struct ArrayRecord
    {
        int32_t elementIndex;
        size_t cachedPosition;
        int32_t cachedIndex;
    };

    size_t CurrentPosition() const { return m_Records.empty() ? m_DataStart : m_Records.back().position; }
    void PushRecord(const TypeTreeIterator& node, const char* expectedTypeName, size_t position);
    bool FindChild(const PositionRecord& parent, const char* name, TypeTreeIterator& match, size_t& position);
    size_t ElementPosition(const TypeTreeIterator& element, size_t firstPosition);
    // Fewest bytes the stored data of node occupies.
    uint64_t MinimumBytes(const TypeTreeIterator& node);
    // Whether count elements of the array node at position fit in the object's bytes; the
    // elements' start is returned.
    bool ArrayCountFits(const TypeTreeIterator& arrayNode, size_t position, int32_t count, size_t& elementsStart);
    void ReportBadCount(size_t position);

    template<class Vector>
    void TransferVector(Vector& data)
    {
        using Element = typename Vector::value_type;
        int32_t count = int32_t(data.size());
        if (!BeginArrayTransfer("Array", "Array", count))
            return;
        data.resize(size_t(count));
        TransferArrayElements<Element>(count, [&](size_t i) -> Element& { return data[i]; });
        EndArrayTransfer();
    }

    template<class Container>
    void TransferAssociative(Container& data)
    {
        using Element = typename MutableElement<typename Container::value_type>::Type;
        int32_t count = int32_t(data.size());
        if (!BeginArrayTransfer("Array", "Array", count))
            return;
        std::vector<Element> elements(static_cast<size_t>(count));
        TransferArrayElements<Element>(count, [&](size_t i) -> Element& { return elements[i]; });
        EndArrayTransfer();
        data.clear();
        for (Element& element : elements)
            data.insert(data.end(), std::move(element));
    }

    MemLabelId m_MemLabel;
    BlockCacheReader m_Cache;
    size_t m_DataStart;
    size_t m_DataSize;
    TypeTreeIterator m_Root;
    // Deques keep the address of every record while others are pushed and popped.
    std::deque<PositionRecord> m_Records;
    std::deque<ArrayRecord> m_Arrays;
    bool m_DidReadLastProperty = false;
    // Where the bytes of the last raw byte block begin.
    size_t m_TypelessDataPosition = 0;
    // Per stored node index, MinimumBytes, or -1 until computed.
    std::vector<int64_t> m_MinimumBytes;
};
