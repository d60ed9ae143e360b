#pragma once

#include <utility>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/ObjectModel/PPtr.h"

class Object;
class NativeStreamWriter;
class NativeStreamReader;
class SwappedStreamReader;
class CheckedReader;
class PPtrRemapper;

// The passes' entry points of dynamic_array. Each hands the array to its pass, which owns the
// rules (count checks, memory label, bulk reads, resource-image views); the pass headers include
// this header, so a class transfer only ever calls transfer.Transfer(array, name).

template<class T, size_t Alignment>
template<class TransferFunction>
void dynamic_array<T, Alignment>::TransferWrite(TransferFunction& transfer)
{
    transfer.TransferDynamicArray(*this);
}

template<class T, size_t Alignment>
template<class TransferFunction>
void dynamic_array<T, Alignment>::TransferRead(TransferFunction& transfer)
{
    transfer.TransferDynamicArray(*this);
}

template<class T, size_t Alignment>
template<class TransferFunction>
void dynamic_array<T, Alignment>::TransferReadSwapped(TransferFunction& transfer)
{
    transfer.TransferDynamicArray(*this);
}

template<class T, size_t Alignment>
template<class TransferFunction>
void dynamic_array<T, Alignment>::TransferChecked(TransferFunction& transfer)
{
    transfer.TransferDynamicArray(*this);
}

template<class T, size_t Alignment>
template<class TransferFunction>
void dynamic_array<T, Alignment>::RemapPPtrs(TransferFunction& transfer)
{
    transfer.TransferDynamicArray(*this);
}

// Called by a reading pass once the stored count is known to fit, before it sizes the array: an
// array that owns no memory yet takes the pass's label, and a borrowed view becomes an owned copy
// under that label, so that a read never writes into memory the array only borrows.
template<class Array>
void PrepareDynamicArrayForRead(Array& data, MemLabelId label)
{
    if (data.owns_data())
    {
        data.set_memory_label(label);
        return;
    }
    Array owned(label);
    owned.assign(data.begin(), data.end());
    data = std::move(owned);
}

// The engine-wide arrays of references and of int32 have one compiled copy per pass
// (DynamicArrayTransfer.cpp).
extern template void dynamic_array<PPtr<Object>>::TransferWrite<NativeStreamWriter>(NativeStreamWriter&);
extern template void dynamic_array<PPtr<Object>>::TransferRead<NativeStreamReader>(NativeStreamReader&);
extern template void dynamic_array<PPtr<Object>>::TransferReadSwapped<SwappedStreamReader>(SwappedStreamReader&);
extern template void dynamic_array<PPtr<Object>>::TransferChecked<CheckedReader>(CheckedReader&);
extern template void dynamic_array<PPtr<Object>>::RemapPPtrs<PPtrRemapper>(PPtrRemapper&);
extern template void dynamic_array<int>::TransferWrite<NativeStreamWriter>(NativeStreamWriter&);
extern template void dynamic_array<int>::TransferRead<NativeStreamReader>(NativeStreamReader&);
extern template void dynamic_array<int>::TransferChecked<CheckedReader>(CheckedReader&);
