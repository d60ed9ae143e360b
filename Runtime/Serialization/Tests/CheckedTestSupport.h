/*
 * Gives serialization tests a small object class, the start-up they need, and helpers that
 * describe a value and read it back. The class lists its fields in one templated Transfer, so the
 * same code drives the builder in BuildTree and the reader in CheckedRead. Both helpers open a
 * "Base" root around that call, so a tree made by the first can describe the bytes given to the
 * second. Objects can be produced once the global environment has registered the class.
 */
#pragma once

#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/Tests/StreamWriteSupport.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Serialization/TypeConverterRegistry.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

// A test object class with values, strong references (meta flag 0x40) and a weak reference.
enum
{
    kTestLinkObjectClassID = 297
};

class TestLinkObject : public Object
{
public:
    explicit TestLinkObject(MemLabelId label) : Object(label) {}
    int GetClassIDVirtual() const override { return kTestLinkObjectClassID; }
    static const char* GetTypeString() { return "TestLinkObject"; }

    // Differs from the field's initial 0, so -7 in an object shows that this ran and nothing has
    // overwritten the value since.
    void SetDefaults() override { m_Value = -7; }

    int32_t m_Value = 0;
    std::string m_Label;
    std::vector<PPtr<Object>> m_Strong;
    PPtr<Object> m_Weak;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Label, "m_Label");
        transfer.Transfer(m_Strong, "m_Strong", TransferMetaFlags::StrongReference);
        transfer.Transfer(m_Weak, "m_Weak");
    }

    ZOLVA_INLINE_TRANSFER_SLOTS

    static void RegisterClass()
    {
        // The base class needs its record before a class derived from it is registered; the check
        // avoids registering Object twice.
        if (Object::GetClassRecord(kObjectClassID) == nullptr)
            Object::RegisterClassObject();
        Object::RegisterClass(kTestLinkObjectClassID, kObjectClassID, "TestLinkObject", sizeof(TestLinkObject),
                              &Object::ProduceHelper<TestLinkObject>, false);
    }
};

// Starts the runtime tables (registries, instance-ID map, class registry) once per test binary.
class CheckedTestEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RuntimeInitCallbacks::ExecuteInitializations();
        // Handed over before InitializeAllClasses so that RegisterClass is in the table when the
        // classes are initialized.
        Object::RegisterClassCallbacks(kTestLinkObjectClassID, &TestLinkObject::RegisterClass, nullptr, nullptr, nullptr);
        Object::InitializeAllClasses();
        RegisterDefaultTypeConverters();
    }
    void TearDown() override { RuntimeInitCallbacks::ExecuteCleanup(); }
};
// googletest owns the environment and deletes it, so no test may. An inline variable is registered
// once even when several source files include this header.
inline testing::Environment* const g_CheckedTestEnvironment = testing::AddGlobalTestEnvironment(new CheckedTestEnvironment);

inline TestLinkObject* ProduceLinkObject(int32_t value = 0)
{
    auto* object = static_cast<TestLinkObject*>(Object::Produce(kTestLinkObjectClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // Written after Produce, so the default argument leaves 0 here even if Produce applied the -7
    // default.
    object->m_Value = value;
    return object;
}

// The tree of value's layout, rooted at "Base" of type rootType.
template<class T>
TypeTree BuildTree(T& value, const char* rootType, uint32_t flags = 0)
{
    TypeTree tree;
    TypeTreeBuilder builder(flags, tree, &value, sizeof(T));
    builder.BeginTransfer("Base", rootType, &value, 0);
    value.Transfer(builder);
    builder.EndTransfer();
    return tree;
}

// Reads value through the checked reader from bytes described by tree; answers the bytes consumed.
template<class T>
size_t CheckedRead(const TypeTree& tree, const std::vector<uint8_t>& bytes, T& value, uint32_t flags = 0,
                   size_t blockSize = 16, bool* outOfBounds = nullptr)
{
    // Small blocks make reads cross block edges: at the default 16, an input of 40 bytes needs
    // three blocks. Locals are destroyed in reverse order, so the reader goes before the blocks it
    // reads.
    MemoryBlocks blocks(bytes, blockSize);
    MemoryCacherReadBlocks cacher = blocks.MakeCacher();
    CheckedReader reader(tree.Root(), 0, bytes.size(), flags, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
    reader.BeginTransfer("Base", T::GetTypeString(), nullptr, true);
    value.Transfer(reader);
    reader.EndTransfer();
    if (outOfBounds != nullptr)
        *outOfBounds = reader.GetCacheReader().IsOutOfBounds();
    return reader.GetCacheReader().End();
}
