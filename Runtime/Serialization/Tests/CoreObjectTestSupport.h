#pragma once

#include "Runtime/Serialization/Tests/CheckedTestSupport.h"

#include <algorithm>
#include <cstring>

#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/RectTransform.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/CoreObjectTransfers.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/Tests/StreamWriteSupport.h"

// Test-only classes of the object model: a component without fields of its own and a named asset.
enum
{
    kTestNamedAssetClassID = 295,
    kTestPartComponentClassID = 296
};

class TestPartComponent : public Component
{
public:
    explicit TestPartComponent(MemLabelId label) : Component(label) {}
    int GetClassIDVirtual() const override { return kTestPartComponentClassID; }
    static const char* GetTypeString() { return "TestPartComponent"; }
    void TransferWrite(NativeStreamWriter& transfer) override { Component::Transfer(transfer); }
    void TransferRead(NativeStreamReader& transfer) override { Component::Transfer(transfer); }
    void TransferReadSwapped(SwappedStreamReader& transfer) override { Component::Transfer(transfer); }
    void TransferRemap(PPtrRemapper& transfer) override { Component::Transfer(transfer); }
    void TransferTypeTree(TypeTreeBuilder& transfer) override { Component::Transfer(transfer); }
    void TransferChecked(CheckedReader& transfer) override { Component::Transfer(transfer); }

    static void RegisterClass()
    {
        Object::RegisterClass(kTestPartComponentClassID, kComponentClassID, "TestPartComponent", sizeof(TestPartComponent),
                              &Object::ProduceHelper<TestPartComponent>, false);
    }
};

class TestNamedAsset : public NamedObject
{
public:
    explicit TestNamedAsset(MemLabelId label) : NamedObject(label) {}
    int GetClassIDVirtual() const override { return kTestNamedAssetClassID; }

    static void RegisterClass()
    {
        Object::RegisterClass(kTestNamedAssetClassID, kNamedObjectClassID, "TestNamedAsset", sizeof(TestNamedAsset),
                              &Object::ProduceHelper<TestNamedAsset>, false);
    }
};

// The object model's classes join the class table that the checked-read environment builds, so
// their callbacks are registered while static initialisers run, before any environment starts.
inline const bool g_CoreObjectClassesRegistered = [] {
    GameObject::InstallClassCallbacks();
    Component::InstallClassCallbacks();
    Transform::InstallClassCallbacks();
    RectTransform::InstallClassCallbacks();
    EditorExtension::InstallClassCallbacks();
    NamedObject::InstallClassCallbacks();
    GameManager::InstallClassCallbacks();
    GlobalGameManager::InstallClassCallbacks();
    LevelGameManager::InstallClassCallbacks();
    Object::RegisterClassCallbacks(kTestPartComponentClassID, &TestPartComponent::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kTestNamedAssetClassID, &TestNamedAsset::RegisterClass, nullptr, nullptr, nullptr);
    return true;
}();

// Runs after the checked-read environment (defined before it in every file that includes this
// one): initialises the classes and installs the passes of the object model's classes.
class CoreObjectTestEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        MessageHandler::Create();
        Object::CallInitializeClass();
        GetMessageHandler()->Build();
        InstallObjectModelTransfers();
    }
    void TearDown() override
    {
        Object::CleanupAllClasses();
        MessageHandler::Destroy();
    }
};
inline testing::Environment* const g_CoreObjectTestEnvironment = testing::AddGlobalTestEnvironment(new CoreObjectTestEnvironment);

template<class T>
T* ProduceTestObject(int classID)
{
    return static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
}

// Destroys its objects in reverse order of adding.
class ObjectScope
{
public:
    ~ObjectScope()
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroySingleObject(*it);
    }
    template<class T>
    T* Add(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }
    template<class T>
    T* Produce(int classID)
    {
        return Add(ProduceTestObject<T>(classID));
    }

private:
    std::vector<Object*> m_Objects;
};

// Runs body with a reader of the given pass over bytes; answers the bytes consumed. Small blocks
// make values straddle block boundaries.
template<class Reader, class Body>
size_t ReadWith(const std::vector<uint8_t>& bytes, uint32_t flags, Body&& body, bool* outOfBounds = nullptr)
{
    MemoryBlocks blocks(bytes, 8);
    MemoryCacherReadBlocks cacher = blocks.MakeCacher();
    Reader reader(flags, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
    body(reader);
    if (outOfBounds != nullptr)
        *outOfBounds = reader.GetCacheReader().IsOutOfBounds();
    return reader.GetCacheReader().End();
}

// Reads object with the native reader, or with the swapped one (and the file flag a big-endian
// file brings) when swapped.
inline size_t ReadObject(Object& object, const std::vector<uint8_t>& bytes, bool swapped, uint32_t flags = 0)
{
    if (swapped)
        return ReadWith<SwappedStreamReader>(bytes, flags | 0x200, [&](SwappedStreamReader& reader) { object.TransferReadSwapped(reader); });
    return ReadWith<NativeStreamReader>(bytes, flags, [&](NativeStreamReader& reader) { object.TransferRead(reader); });
}

// A file's view of references: instance ID n lives at (file 3, path n * 2^32 + 7); instance ID
// kUnfiledID has no file identity, and file 9 is not listed by the file being read.
class FakeLocationConverter : public OffsetLocationConverter
{
public:
    static constexpr int32_t kUnfiledID = 1000001;

    FakeLocationConverter() : OffsetLocationConverter(3, 7) {}

    void InstanceIDToSerializedLocation(int32_t instanceID, int32_t& fileID, int64_t& pathID) override
    {
        fileID = 0;
        pathID = 0;
        if (instanceID == 0 || instanceID == kUnfiledID)
            return;
        OffsetLocationConverter::InstanceIDToSerializedLocation(instanceID, fileID, pathID);
    }
};
