/*
 * Compiles the single copy of each transfer body that the extern template lines in the header keep
 * other sources from instantiating. The pass headers are included because each body calls
 * transfer.TransferDynamicArray, which needs the complete pass type. An extern line without its
 * match here can leave callers with an unresolved symbol.
 */
#include "Runtime/Serialization/DynamicArrayTransfer.h"

#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"

template void dynamic_array<PPtr<Object>>::TransferWrite<NativeStreamWriter>(NativeStreamWriter&);
template void dynamic_array<PPtr<Object>>::TransferRead<NativeStreamReader>(NativeStreamReader&);
template void dynamic_array<PPtr<Object>>::TransferReadSwapped<SwappedStreamReader>(SwappedStreamReader&);
template void dynamic_array<PPtr<Object>>::TransferChecked<CheckedReader>(CheckedReader&);
template void dynamic_array<PPtr<Object>>::RemapPPtrs<PPtrRemapper>(PPtrRemapper&);
template void dynamic_array<int>::TransferWrite<NativeStreamWriter>(NativeStreamWriter&);
template void dynamic_array<int>::TransferRead<NativeStreamReader>(NativeStreamReader&);
template void dynamic_array<int>::TransferChecked<CheckedReader>(CheckedReader&);
