#pragma once

// How the passes recognise the container kinds of class fields. A class or structure field is
// anything else; it provides
//     template<class TransferFunction> void Transfer(TransferFunction& transfer);
// and uses only the generic pass calls (Transfer, Align, SetVersion, TransferTypelessData,
// TransferTypelessDataBytes, TransferObjectReference, IsReading, IsWriting, GetFlags), so that
// engine classes in any subsystem can declare it without including a pass.

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

template<class T> struct IsSerializedString : std::false_type {};
template<class Traits, class Alloc> struct IsSerializedString<std::basic_string<char, Traits, Alloc>> : std::true_type {};

template<class T> struct IsSerializedVector : std::false_type {};
template<class T, class Alloc> struct IsSerializedVector<std::vector<T, Alloc>> : std::true_type {};
template<class Alloc> struct IsSerializedVector<std::vector<bool, Alloc>> : std::false_type {};

template<class T> struct IsSerializedAssociative : std::false_type {};
template<class K, class V, class C, class A> struct IsSerializedAssociative<std::map<K, V, C, A>> : std::true_type {};
template<class K, class V, class C, class A> struct IsSerializedAssociative<std::multimap<K, V, C, A>> : std::true_type {};
template<class K, class C, class A> struct IsSerializedAssociative<std::set<K, C, A>> : std::true_type {};
template<class K, class C, class A> struct IsSerializedAssociative<std::multiset<K, C, A>> : std::true_type {};

template<class T> struct IsSerializedPair : std::false_type {};
template<class A, class B> struct IsSerializedPair<std::pair<A, B>> : std::true_type {};

// Element type a map element is read into: the key without const.
template<class T> struct MutableElement { using Type = T; };
template<class A, class B> struct MutableElement<std::pair<const A, B>> { using Type = std::pair<A, B>; };

// Whether an array of T is one bulk copy of its bytes in native order.
template<class T>
inline constexpr bool kIsPlainSerializedData = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

// Fewest stream bytes one value of T can occupy; bounds element counts read from a file before
// anything is sized by them. Classes are counted as one byte.
template<class T>
constexpr size_t MinimumStreamSize()
{
    if constexpr (std::is_arithmetic_v<T>)
        return sizeof(T);
    else if constexpr (IsSerializedString<T>::value || IsSerializedVector<T>::value || IsSerializedAssociative<T>::value)
        return 4;
    else if constexpr (IsSerializedPair<T>::value)
        return MinimumStreamSize<typename T::first_type>() + MinimumStreamSize<typename T::second_type>();
    else
        return 1;
}
