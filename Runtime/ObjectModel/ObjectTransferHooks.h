#pragma once

#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ObjectModel/PPtr.h"

// The six pass slots of a class of this layer. The passes are defined by the loading layer,
// which installs the entry points of the object model's classes (InstallObjectModelTransfers)
// before anything is transferred; classes of higher layers override the six slots directly.
// A slot whose entry point is not installed reports it and transfers nothing.
template<class T>
struct ObjectTransferHooks
{
    static inline void (*s_Write)(T&, NativeStreamWriter&) = nullptr;
    static inline void (*s_Read)(T&, NativeStreamReader&) = nullptr;
    static inline void (*s_Remap)(T&, PPtrRemapper&) = nullptr;
    static inline void (*s_TypeTree)(T&, TypeTreeBuilder&) = nullptr;
    static inline void (*s_ReadSwapped)(T&, SwappedStreamReader&) = nullptr;
    static inline void (*s_Checked)(T&, CheckedReader&) = nullptr;

    template<class Pass>
    static void Call(void (*hook)(T&, Pass&), T& object, Pass& transfer)
    {
        if (hook != nullptr)
            hook(object, transfer);
        else
            ReportMissingTransferHook(object);
    }
};

void ReportMissingTransferHook(const Object& object);

// Pass flags the object model's transfers test; the loading layer defines the whole set.
enum : uint32_t
{
    kTransferCloneObject = 0x4000,
    kTransferReadFromFile = 0x800000
};

// A reference kept in memory as an object pointer travels as its instance ID. After a read the
// pointer is the object the transferred ID names, produced without reading it when the read comes
// from a file; after any other pass it changes only when the pass replaced the ID. A target not
// derived from classID (the class of T) is reported and leaves the pointer null.
template<class T, class TransferFunction>
void ResolveTransferredPointer(TransferFunction& transfer, T*& pointer, InstanceID transferred, int classID)
{
    InstanceID before = pointer != nullptr ? pointer->GetInstanceID() : 0;
    if (!transfer.IsReading() && transferred == before)
        return;
    bool threaded = transfer.IsReading() && (transfer.GetFlags() & kTransferReadFromFile) != 0;
    Object* target = Object::InstanceIDToObjectLoadingIfNeeded(transferred, threaded);
    if (target != nullptr && !target->IsDerivedFrom(classID))
    {
        ReportReferenceOfWrongClass(transferred, *target);
        target = nullptr;
    }
    pointer = static_cast<T*>(target);
}

// Declares a class's six pass slots, dispatched through ObjectTransferHooks<Class>.
#define ZOLVA_OBJECT_TRANSFER_SLOTS(Class)                                                            \
    void TransferWrite(NativeStreamWriter& transfer) override                                         \
    {                                                                                                 \
        ObjectTransferHooks<Class>::Call(ObjectTransferHooks<Class>::s_Write, *this, transfer);       \
    }                                                                                                 \
    void TransferRead(NativeStreamReader& transfer) override                                          \
    {                                                                                                 \
        ObjectTransferHooks<Class>::Call(ObjectTransferHooks<Class>::s_Read, *this, transfer);        \
    }                                                                                                 \
    void TransferRemap(PPtrRemapper& transfer) override                                               \
    {                                                                                                 \
        ObjectTransferHooks<Class>::Call(ObjectTransferHooks<Class>::s_Remap, *this, transfer);       \
    }                                                                                                 \
    void TransferTypeTree(TypeTreeBuilder& transfer) override                                         \
    {                                                                                                 \
        ObjectTransferHooks<Class>::Call(ObjectTransferHooks<Class>::s_TypeTree, *this, transfer);    \
    }                                                                                                 \
    void TransferReadSwapped(SwappedStreamReader& transfer) override                                  \
    {                                                                                                 \
        ObjectTransferHooks<Class>::Call(ObjectTransferHooks<Class>::s_ReadSwapped, *this, transfer); \
    }                                                                                                 \
    void TransferChecked(CheckedReader& transfer) override                                            \
    {                                                                                                 \
        ObjectTransferHooks<Class>::Call(ObjectTransferHooks<Class>::s_Checked, *this, transfer);     \
    }
