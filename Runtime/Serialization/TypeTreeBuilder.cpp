/*
 * Turns a sequence of begin and end calls, issued by an object's own transfer code, into type-tree
 * nodes. A stack of open nodes tracks the current position: BeginTransfer adds a node under the
 * top of the stack, and EndTransfer closes it and folds its size and alignment state into the
 * parent. Calls must therefore nest properly, and a node's size has to be set before it is ended.
 * GenerateTypeTreeForObject drives the whole run for one object.
 */
#include "Runtime/Serialization/TypeTreeBuilder.h"

#include "Runtime/ObjectModel/Object.h"

TypeTreeBuilder::TypeTreeBuilder(uint32_t flags, TypeTree& tree, const void* objectAddress, size_t objectSize)
    : TransferBase(flags),
      m_Tree(tree),
      m_ObjectAddress(static_cast<const uint8_t*>(objectAddress)),
      m_ObjectSize(objectSize)
{
}

void TypeTreeBuilder::SetScriptingObject(const void* instance, size_t instanceSize)
{
    m_ScriptingInstance = static_cast<const uint8_t*>(instance);
    m_ScriptingInstanceSize = instanceSize;
}

void TypeTreeBuilder::BeginTransfer(const char* name, const char* typeName, const void* data, uint32_t metaFlags)
{
    TypeTreeIterator node;
    if (m_Open.empty())
    {
        node = m_Tree.Root();
        m_Tree.GetNode(node).m_MetaFlag = metaFlags;
    }
    else
    {
        // The parent's flags are copied before AddChild, which may move the nodes.
        uint32_t parentFlags = Node(m_Open.back().index).m_MetaFlag;
        node = m_Tree.AddChild(TypeTreeIterator(&m_Tree, m_Open.back().index));
        // A child inherits its parent's flags except HasAlignedContent, which speaks of content
        // already seen and travels upwards in EndTransfer.
        m_Tree.GetNode(node).m_MetaFlag = (metaFlags | parentFlags) & ~uint32_t(TransferMetaFlags::HasAlignedContent);
    }
    m_Tree.SetNodeTypeName(node, typeName);
    m_Tree.SetNodeName(node, name);
    TypeTreeNode& record = m_Tree.GetNode(node);
    // Starts at 0 instead of the default -1 so that EndTransfer can add up the children; basic
    // values overwrite it through SetByteSize.
    record.m_ByteSize = 0;
    bool unnumbered = (record.m_MetaFlag & TransferMetaFlags::NoIndex) && (m_Flags & TransferFlags::SkipFlaggedNodeIndices);
    // A node left unnumbered does not use up an index, so the numbered ones stay consecutive.
    record.m_Index = unnumbered ? -1 : m_NextIndex++;

    if (m_ObjectAddress != nullptr && data != nullptr)
    {
        const uint8_t* address = static_cast<const uint8_t*>(data);
        if (address >= m_ObjectAddress && size_t(address - m_ObjectAddress) < m_ObjectSize)
            m_Tree.SetNodeByteOffset(node, int32_t(address - m_ObjectAddress));
        else if (m_ScriptingInstance != nullptr && address >= m_ScriptingInstance &&
                 size_t(address - m_ScriptingInstance) < m_ScriptingInstanceSize)
            m_Tree.SetNodeByteOffset(node, int32_t(0x80000000u | uint32_t(address - m_ScriptingInstance)));
    }
    m_Open.push_back(OpenNode{node.GetNodeIndex(), -1});
}

void TypeTreeBuilder::EndTransfer()
{
    if (m_Open.empty())
        return;
    size_t child = m_Open.back().index;
    m_Open.pop_back();
    if (m_Open.empty())
        return;
    OpenNode& parent = m_Open.back();
    // Remembered for Align, which is called after the child has already been closed.
    parent.lastChild = int64_t(child);
    TypeTreeNode& parentNode = Node(parent.index);
    const TypeTreeNode& childNode = Node(child);
    // Two 4-byte children make a parent of 8 bytes. One child of variable size makes the parent
    // variable, and it stays so whatever follows.
    if (parentNode.m_ByteSize != -1 && childNode.m_ByteSize != -1)
        parentNode.m_ByteSize += childNode.m_ByteSize;
    else
        parentNode.m_ByteSize = -1;
    if (childNode.m_MetaFlag & TransferMetaFlags::HasAlignedContent)
        parentNode.m_MetaFlag |= TransferMetaFlags::HasAlignedContent;
}

// Leaves the array node open after its "size" child, so that the caller can describe one element
// before calling EndArrayTransfer.
void TypeTreeBuilder::BeginArrayTransfer(const char* name, const char* typeName, const void* count, uint32_t metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    Node(m_Open.back().index).m_IsArray = 1;
    BeginTransfer("size", "int", count, TransferMetaFlags::None);
    SetByteSize(4);
    EndTransfer();
}

void TypeTreeBuilder::EndArrayTransfer()
{
    // Replaces the sum of count and one element, for example 4 + 1 = 5, which is not the array's
    // size. It must happen before EndTransfer hands the size to the parent.
    SetByteSize(-1);
    EndTransfer();
}

void TypeTreeBuilder::SetByteSize(int32_t byteSize)
{
    if (!m_Open.empty())
        Node(m_Open.back().index).m_ByteSize = byteSize;
}

void TypeTreeBuilder::SetVersion(int version)
{
    if (!m_Open.empty())
        Node(m_Open.back().index).m_Version = uint16_t(version);
}

void TypeTreeBuilder::AddMetaFlag(uint32_t metaFlags)
{
    if (!m_Open.empty())
        Node(m_Open.back().index).m_MetaFlag |= metaFlags;
}

void TypeTreeBuilder::Align()
{
    if (m_Open.empty() || m_Open.back().lastChild < 0)
        return;
    Node(size_t(m_Open.back().lastChild)).m_MetaFlag |= TransferMetaFlags::AlignAfter;
    Node(m_Open.back().index).m_MetaFlag |= TransferMetaFlags::HasAlignedContent;
}

void TypeTreeBuilder::TransferTypelessData(uint32_t, const char* name, uint32_t metaFlags)
{
    BeginArrayTransfer(name, "TypelessData", nullptr, metaFlags);
    BeginTransfer("data", "UInt8", nullptr, metaFlags);
    SetByteSize(1);
    EndTransfer();
    EndArrayTransfer();
    // The array is closed by now, so the alignment mark lands on the array node itself and not on
    // its element.
    Align();
}

// The value passed in is not used: two locals supply the field types, giving 4 + 8 = 12 bytes, and
// as they lie outside the object they get no byte offset.
void TypeTreeBuilder::TransferObjectReference(int32_t&)
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    Transfer(fileID, "m_FileID");
    Transfer(pathID, "m_PathID");
}

void GenerateTypeTreeForObject(Object& object, TypeTree& tree, uint32_t flags)
{
    tree = TypeTree();
    int classID = object.GetClassID();
    const ClassRecord* record = Object::GetClassRecord(classID);
    // An unregistered class gives size 0, which no address falls within, so the tree is built
    // without offsets into the object.
    TypeTreeBuilder builder(flags, tree, &object, record != nullptr ? size_t(record->objectSize) : 0);
    builder.BeginTransfer("Base", Object::ClassIDToString(classID), &object, TransferMetaFlags::None);
    object.TransferTypeTree(builder);
    builder.EndTransfer();
}
