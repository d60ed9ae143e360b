#pragma once

// How blob records take part in the transfer passes. A reading pass builds what it reads in the
// allocator of the BlobTransferContext that the owning asset sets as the pass's user data while
// it transfers its blob; records are never freed one by one, so an array that is read again is
// simply abandoned inside the owner's chained allocator.
//
// Blob arrays are (count, OffsetPtr) pairs stored as "vector"; fixed-capacity arrays are plain C
// arrays stored as "staticvector" with a count; pointers are stored as their pointee, under an
// "OffsetPtr" node with one child "data". Stream reads check every count against the bytes left
// before they size anything by it (a count that does not fit is a corrupted file and leaves the
// field as it was).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <new>
#include <string>
#include <type_traits>

#include "Runtime/Animation/Torvane/Memory.h"
#include "Runtime/Animation/Torvane/OffsetPtr.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferBase.h"
#include "Runtime/Serialization/TransferFlags.h"

class NativeStreamReader;
class SwappedStreamReader;
class CheckedReader;
class NativeStreamWriter;

namespace torvane
{
// Set as a pass's user data while a blob is transferred.
struct BlobTransferContext
{
    // Where reading passes build records and arrays, and where a null pointer gets its default
    // pointee before it is written or read.
    memory::Allocator* allocator = nullptr;
    // A read met two arrays that share one count with different stored counts.
    bool pairedCountsDiffer = false;
    // The allocator refused a record or an array; what was stored there was read and dropped.
    bool outOfMemory = false;
};

// The table of strings an avatar or a controller keeps beside its blob ("m_TOS"): IDs to texts in
// ascending ID order. The passes' own map rules apply; a stored ID that repeats keeps its first text.
using TOS = std::map<uint32_t, std::string>;

namespace blob
{
template<class TransferFunction>
inline constexpr bool kIsStreamReader =
    std::is_same_v<TransferFunction, NativeStreamReader> || std::is_same_v<TransferFunction, SwappedStreamReader>;
template<class TransferFunction>
inline constexpr bool kIsChecked = std::is_same_v<TransferFunction, CheckedReader>;
template<class TransferFunction>
inline constexpr bool kIsWriter = std::is_same_v<TransferFunction, NativeStreamWriter>;
template<class TransferFunction>
inline constexpr bool kIsTypeTree = std::is_same_v<TransferFunction, TypeTreeBuilder>;
template<class TransferFunction>
inline constexpr bool kIsRemap = std::is_same_v<TransferFunction, PPtrRemapper>;
template<class T>
inline constexpr bool kIsBulk4 = kIsPlainSerializedData<T> && sizeof(T) == 4;

inline BlobTransferContext* GetContext(TransferBase& transfer)
{
    return static_cast<BlobTransferContext*>(transfer.GetUserData());
}

// count default-constructed elements from the pass's blob allocator; null (and the context marked)
// when there is none or it refuses.
template<class T>
T* NewElements(TransferBase& transfer, size_t count)
{
    BlobTransferContext* context = GetContext(transfer);
    T* elements = context != nullptr && context->allocator != nullptr ? memory::NewArray<T>(*context->allocator, count) : nullptr;
    if (elements == nullptr && context != nullptr)
        context->outOfMemory = true;
    return elements;
}

// The "Array" node of an array field, with one default element as "data".
template<class T, class TransferFunction>
void DescribeArray(TransferFunction& transfer, const char* name, const char* typeName, const void* address)
{
    transfer.BeginTransfer(name, typeName, address, TransferMetaFlags::None);
    transfer.BeginArrayTransfer("Array", "Array", nullptr, TransferMetaFlags::None);
    T element{};
    transfer.Transfer(element, "data");
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
}
} // namespace blob

// A blob array of `count` elements at `data`. Reads replace it with what they read (count 0 with a
// null pointer for an empty array); `count` may be shared with another array (see
// TransferPairedBlobArray).
template<class T, class TransferFunction>
void TransferBlobArray(TransferFunction& transfer, const char* name, uint32_t& count, OffsetPtr<T>& data)
{
    if constexpr (blob::kIsRemap<TransferFunction>)
        return;
    else if constexpr (blob::kIsTypeTree<TransferFunction>)
        blob::DescribeArray<T>(transfer, name, "vector", &count);
    else if constexpr (blob::kIsWriter<TransferFunction>)
    {
        T* elements = data.Refresh();
        const uint32_t written = elements == nullptr ? 0 : count;
        transfer.TransferBasicData(int32_t(written));
        if constexpr (blob::kIsBulk4<T>)
            transfer.GetCacheWriter().WriteBytes(elements, size_t(written) * sizeof(T));
        else
            for (uint32_t i = 0; i < written; ++i)
                transfer.TransferValue(elements[i]);
    }
    else if constexpr (blob::kIsStreamReader<TransferFunction>)
    {
        int32_t stored = 0;
        if (!transfer.ReadCount(stored, MinimumStreamSize<T>()))
            return;
        T* elements = stored > 0 ? blob::NewElements<T>(transfer, size_t(stored)) : nullptr;
        if (stored > 0 && elements == nullptr)
        {
            T scratch{};
            for (int32_t i = 0; i < stored; ++i)
                transfer.TransferValue(scratch);
            stored = 0;
        }
        else if constexpr (blob::kIsBulk4<T> && std::is_same_v<TransferFunction, NativeStreamReader>)
        {
            if (stored > 0)
                transfer.ReadDirect(elements, size_t(stored) * sizeof(T));
        }
        else
        {
            for (int32_t i = 0; i < stored; ++i)
                transfer.TransferValue(elements[i]);
        }
        data.Set(elements);
        count = uint32_t(stored);
    }
    else if constexpr (blob::kIsChecked<TransferFunction>)
    {
        typename TransferFunction::ConversionFunction converter = nullptr;
        const int found = transfer.BeginTransfer(name, "vector", &converter, true);
        if (found == TransferFunction::kNotFound)
            return;
        int32_t stored = int32_t(count);
        if (found < 0 || !transfer.BeginArrayTransfer("Array", "Array", stored))
        {
            transfer.EndTransfer();
            return;
        }
        T* elements = stored > 0 ? blob::NewElements<T>(transfer, size_t(stored)) : nullptr;
        if (stored > 0 && elements == nullptr)
        {
            T scratch{};
            transfer.template TransferArrayElements<T>(stored, [&](size_t) -> T& { return scratch; });
            stored = 0;
        }
        else
            transfer.template TransferArrayElements<T>(stored, [&](size_t i) -> T& { return elements[i]; });
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
        data.Set(elements);
        count = uint32_t(std::max(stored, 0));
    }
    else
    {
        // Passes that only measure: a count.
        uint32_t stored = count;
        transfer.Transfer(stored, name);
    }
}

// The second array of two that share one count: it is read with its own stored count, which the
// shared count then takes; a difference is recorded in the context so that the blob is refused.
template<class T, class TransferFunction>
void TransferPairedBlobArray(TransferFunction& transfer, const char* name, uint32_t& sharedCount, OffsetPtr<T>& data)
{
    const uint32_t before = sharedCount;
    TransferBlobArray(transfer, name, sharedCount, data);
    if constexpr (TransferFunction::IsReading())
    {
        BlobTransferContext* context = blob::GetContext(transfer);
        if (sharedCount != before && context != nullptr)
            context->pairedCountsDiffer = true;
    }
}

// A fixed-capacity array of N elements kept inside its record. Files store a count, which the
// writer sets to N; readers take the first min(count, N) elements and read and drop the others,
// so that what follows is read in step. Elements beyond a shorter stored count keep their values.
template<class T, size_t N, class TransferFunction>
void TransferStaticArray(TransferFunction& transfer, const char* name, T (&data)[N])
{
    if constexpr (blob::kIsRemap<TransferFunction>)
        return;
    else if constexpr (blob::kIsTypeTree<TransferFunction>)
        blob::DescribeArray<T>(transfer, name, "staticvector", &data);
    else if constexpr (blob::kIsWriter<TransferFunction>)
    {
        transfer.TransferBasicData(int32_t(N));
        for (T& element : data)
            transfer.TransferValue(element);
    }
    else if constexpr (blob::kIsStreamReader<TransferFunction>)
    {
        int32_t stored = 0;
        if (!transfer.ReadCount(stored, MinimumStreamSize<T>()))
            return;
        T surplus{};
        for (int32_t i = 0; i < stored; ++i)
            transfer.TransferValue(size_t(i) < N ? data[i] : surplus);
    }
    else if constexpr (blob::kIsChecked<TransferFunction>)
    {
        typename TransferFunction::ConversionFunction converter = nullptr;
        const int found = transfer.BeginTransfer(name, "staticvector", &converter, true);
        if (found == TransferFunction::kNotFound)
            return;
        int32_t stored = int32_t(N);
        if (found > 0 && transfer.BeginArrayTransfer("Array", "Array", stored))
        {
            T surplus{};
            transfer.template TransferArrayElements<T>(stored, [&](size_t i) -> T& { return i < N ? data[i] : surplus; });
            transfer.EndArrayTransfer();
        }
        transfer.EndTransfer();
    }
    else
    {
        uint32_t stored = uint32_t(N);
        transfer.Transfer(stored, name);
    }
}

// A pointer field. Writing and reading passes first give a null pointer a default pointee, so that
// a pointer whose field a stored layout lacks still leads to a default record.
template<class T, class TransferFunction>
void TransferOffsetPtr(TransferFunction& transfer, const char* name, OffsetPtr<T>& pointer)
{
    if constexpr (blob::kIsWriter<TransferFunction> || TransferFunction::IsReading())
    {
        if (pointer.IsNull())
            pointer.Set(blob::NewElements<T>(transfer, 1));
    }
    transfer.Transfer(pointer, name);
}

template<class T>
template<class TransferFunction>
void OffsetPtr<T>::Transfer(TransferFunction& transfer)
{
    if constexpr (blob::kIsRemap<TransferFunction>)
        return;
    else if constexpr (blob::kIsWriter<TransferFunction> || TransferFunction::IsReading())
    {
        T* pointee = Refresh();
        if (pointee == nullptr)
        {
            pointee = blob::NewElements<T>(transfer, 1);
            Set(pointee);
        }
        if (pointee != nullptr)
            transfer.Transfer(*pointee, "data");
        else
        {
            T scratch{};
            transfer.Transfer(scratch, "data");
        }
    }
    else
    {
        T pointee{};
        transfer.Transfer(pointee, "data");
    }
}
} // namespace torvane
