#pragma once

// How the passes recognise the container kinds of class fields. A class or structure field is
// anything else; it provides
//     template<class TransferFunction> void Transfer(TransferFunction& transfer);
// and uses only the generic pass calls (Transfer, Align, SetVersion, IsOldVersion,
// TransferTypelessData, TransferTypelessDataBytes, TransferObjectReference, IsReading, IsWriting,
// GetFlags), so that engine classes in any subsystem can declare it without including a pass.
// The type-tree builder and the checked reader also need its stored type name:
//     static const char* GetTypeString();
// which is what a PPtr to the class is named after too ("PPtr<" name ">").

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Serialization/TransferBase.h"

template<class T>
struct IsSerializedString : std::false_type
{};
template<class Traits, class Alloc>
struct IsSerializedString<std::basic_string<char, Traits, Alloc>> : std::true_type
{};

template<class T>
struct IsSerializedVector : std::false_type
{};
template<class T, class Alloc>
struct IsSerializedVector<std::vector<T, Alloc>> : std::true_type
{};
template<class Alloc>
struct IsSerializedVector<std::vector<bool, Alloc>> : std::false_type
{};

// The engine's dynamic_array: stored as a "vector", like a standard vector; read by the rules of
// the engine array (the reading pass's memory label, resource-image views).
template<class T>
struct IsSerializedDynamicArray : std::false_type
{};
template<class T, size_t Alignment>
struct IsSerializedDynamicArray<dynamic_array<T, Alignment>> : std::true_type
{};

template<class T>
struct IsSerializedAssociative : std::false_type
{};
template<class K, class V, class C, class A>
struct IsSerializedAssociative<std::map<K, V, C, A>> : std::true_type
{};
template<class K, class V, class C, class A>
struct IsSerializedAssociative<std::multimap<K, V, C, A>> : std::true_type
{};
template<class K, class C, class A>
struct IsSerializedAssociative<std::set<K, C, A>> : std::true_type
{};
template<class K, class C, class A>
struct IsSerializedAssociative<std::multiset<K, C, A>> : std::true_type
{};

template<class T>
struct IsSerializedMap : std::false_type
{};
template<class K, class V, class C, class A>
struct IsSerializedMap<std::map<K, V, C, A>> : std::true_type
{};
template<class K, class V, class C, class A>
struct IsSerializedMap<std::multimap<K, V, C, A>> : std::true_type
{};

template<class T>
struct IsSerializedPPtr : std::false_type
{};
template<class T>
struct IsSerializedPPtr<PPtr<T>> : std::true_type
{};

template<class T>
struct IsSerializedPair : std::false_type
{};
template<class A, class B>
struct IsSerializedPair<std::pair<A, B>> : std::true_type
{};

// Element type a map element is read into: the key without const.
template<class T>
struct MutableElement
{
    using Type = T;
};
template<class A, class B>
struct MutableElement<std::pair<const A, B>>
{
    using Type = std::pair<A, B>;
};

// Whether an array of T is one bulk copy of its bytes in native order.
template<class T>
inline constexpr bool kIsPlainSerializedData = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

template<class T>
size_t MinimumStreamSize();

// Sums the fewest stream bytes of a class's fields by running its transfer on a default value.
class MinimumStreamSizeCounter : public TransferBase
{
public:
    MinimumStreamSizeCounter() : TransferBase(0) {}

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }

    template<class T>
    void Transfer(T&, const char*, uint32_t = 0)
    {
        m_Size += MinimumStreamSize<T>();
    }
    // Alignment only adds bytes; the minimum leaves it out.
    void Align() {}
    void TransferTypelessData(uint32_t, const char*, uint32_t = 0) { m_Size += 4; }
    void TransferTypelessDataBytes(uint32_t, const void*) {}
    void TransferObjectReference(int32_t&) { m_Size += 12; }

    size_t GetSize() const { return m_Size; }

private:
    size_t m_Size = 0;
};

// Fewest stream bytes one value of T can occupy; bounds element counts read from a file before
// anything is sized by them. A class counts the minimum of its fields, so that a count of class
// elements cannot ask for more memory than the bytes left could describe.
template<class T>
size_t MinimumStreamSize()
{
    if constexpr (std::is_arithmetic_v<T>)
        return sizeof(T);
    else if constexpr (IsSerializedString<T>::value || IsSerializedVector<T>::value || IsSerializedDynamicArray<T>::value ||
                       IsSerializedAssociative<T>::value)
        return 4;
    else if constexpr (IsSerializedPPtr<T>::value)
        return 12;
    else if constexpr (IsSerializedPair<T>::value)
        return MinimumStreamSize<typename T::first_type>() + MinimumStreamSize<typename T::second_type>();
    else
    {
        static const size_t size = [] {
            T value{};
            MinimumStreamSizeCounter counter;
            value.Transfer(counter);
            return counter.GetSize();
        }();
        return size;
    }
}

// Whether a field of T is a structure as far as type names go: the checked reader does not compare
// the stored type name of such a field (basic values and strings are compared).
template<class T>
inline constexpr bool kIsCompositeSerializedType = !std::is_arithmetic_v<T> && !IsSerializedString<T>::value;

// The name a class is stored under; the engine's root class has no static name of its own.
template<class T>
struct SerializedClassName
{
    static const char* Get() { return T::GetTypeString(); }
};
template<>
struct SerializedClassName<Object>
{
    static const char* Get() { return "Object"; }
};

template<class T>
struct PPtrTarget;
template<class T>
struct PPtrTarget<PPtr<T>>
{
    using Type = T;
};

// "PPtr<" class name ">", built once per reference type.
template<class T>
const char* PPtrTypeName()
{
    static const std::string name = std::string("PPtr<") + SerializedClassName<typename PPtrTarget<T>::Type>::Get() + ">";
    return name.c_str();
}

// The type name a type tree stores for a field of T.
template<class T>
const char* SerializedTypeName()
{
    if constexpr (std::is_same_v<T, bool>)
        return "bool";
    else if constexpr (std::is_same_v<T, char>)
        return "char";
    else if constexpr (std::is_integral_v<T>)
    {
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "no stored integer of this size");
        if constexpr (sizeof(T) == 1)
            return std::is_signed_v<T> ? "SInt8" : "UInt8";
        else if constexpr (sizeof(T) == 2)
            return std::is_signed_v<T> ? "SInt16" : "UInt16";
        else if constexpr (sizeof(T) == 4)
            return std::is_signed_v<T> ? "int" : "unsigned int";
        else
            return std::is_signed_v<T> ? "SInt64" : "UInt64";
    }
    else if constexpr (std::is_same_v<T, float>)
        return "float";
    else if constexpr (std::is_same_v<T, double>)
        return "double";
    else if constexpr (IsSerializedString<T>::value)
        return "string";
    else if constexpr (IsSerializedVector<T>::value || IsSerializedDynamicArray<T>::value)
        return "vector";
    else if constexpr (IsSerializedMap<T>::value)
        return "map";
    else if constexpr (IsSerializedAssociative<T>::value)
        return "set";
    else if constexpr (IsSerializedPair<T>::value)
        return "pair";
    else if constexpr (IsSerializedPPtr<T>::value)
        return PPtrTypeName<T>();
    else
        return SerializedClassName<T>::Get();
}
