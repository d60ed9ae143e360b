#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferBase.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTree.h"

class Object;

// Describes a class by running its field transfer: one type-tree node per field with name, type
// name, byte size, version, meta flags, index and, for fields inside the described object, byte
// offset. Lives for one build; the target tree is borrowed and keeps the nodes.
class TypeTreeBuilder : public TransferBase
{
public:
    // objectAddress/objectSize bound the fields whose byte offsets are recorded (null records none).
    TypeTreeBuilder(uint32_t flags, TypeTree& tree, const void* objectAddress = nullptr, size_t objectSize = 0);
    TypeTreeBuilder(const TypeTreeBuilder&) = delete;
    TypeTreeBuilder& operator=(const TypeTreeBuilder&) = delete;

    // Fields of a script object's managed instance get offsets into it, marked with bit 31.
    void SetScriptingObject(const void* instance, size_t instanceSize);

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }

    // The first node begun is the tree's root; every later one a child of the current node.
    void BeginTransfer(const char* name, const char* typeName, const void* data, uint32_t metaFlags);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, const void* count, uint32_t metaFlags);
    void EndArrayTransfer();
    // Byte size of the current node (a basic value's size).
    void SetByteSize(int32_t byteSize);
    void SetVersion(int version);
    // Marks the last finished child of the current node as aligned after; nothing without one.
    void Align();
    // Adds flags to the current node; the children it gets afterwards inherit them. A value type
    // whose node always carries a flag sets it this way from its own Transfer.
    void AddMetaFlag(uint32_t metaFlags);

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = TransferMetaFlags::None)
    {
        BeginTransfer(name, SerializedTypeName<T>(), &data, metaFlags);
        TransferValue(data);
        EndTransfer();
    }

    void TransferTypelessData(uint32_t byteCount, const char* name, uint32_t metaFlags = TransferMetaFlags::None);
    void TransferTypelessDataBytes(uint32_t, const void*) {}
    void TransferObjectReference(int32_t& instanceID);

    // Describes the children of the current node for a value of T.
    template<class T>
    void TransferValue(T& data)
    {
        if constexpr (std::is_arithmetic_v<T>)
            SetByteSize(int32_t(sizeof(T)));
        else if constexpr (IsSerializedString<T>::value)
        {
            BeginArrayTransfer("Array", "Array", nullptr, 0x1);
            char element = 0;
            Transfer(element, "data");
            EndArrayTransfer();
            Align();
        }
        else if constexpr (IsSerializedVector<T>::value || IsSerializedDynamicArray<T>::value || IsSerializedAssociative<T>::value)
        {
            // The element is a temporary: its fields lie outside the object and get no offset.
            BeginArrayTransfer("Array", "Array", nullptr, TransferMetaFlags::None);
            typename MutableElement<typename T::value_type>::Type element{};
            Transfer(element, "data");
            EndArrayTransfer();
        }
        else if constexpr (IsSerializedPair<T>::value)
        {
            Transfer(data.first, "first");
            Transfer(data.second, "second");
        }
        else if constexpr (IsSerializedPPtr<T>::value)
        {
            int32_t instanceID = data.GetInstanceID();
            TransferObjectReference(instanceID);
        }
        else
            data.Transfer(*this);
    }

private:
    struct OpenNode
    {
        size_t index;
        // The last child ended under this node, or -1.
        int64_t lastChild;
    };

    TypeTreeNode& Node(size_t index) { return m_Tree.GetNode(TypeTreeIterator(&m_Tree, index)); }

    TypeTree& m_Tree;
    std::vector<OpenNode> m_Open;
    const uint8_t* m_ObjectAddress;
    size_t m_ObjectSize;
    const uint8_t* m_ScriptingInstance = nullptr;
    size_t m_ScriptingInstanceSize = 0;
    int32_t m_NextIndex = 0;
};

// Resets tree and builds the current layout of object's class into it, rooted at "Base" with the
// registered class name, with byte offsets inside the object.
void GenerateTypeTreeForObject(Object& object, TypeTree& tree, uint32_t flags);
