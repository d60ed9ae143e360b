#pragma once

#include "Runtime/Serialization/Tests/CoreObjectTestSupport.h"

#include <cstdlib>
#include <ftw.h>
#include <thread>

#include "Runtime/CoreServices/Files/AsyncReadManager.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/Serialization/AssetBundle.h"
#include "Runtime/Serialization/LoadedObjectQueue.h"
#include "Runtime/Serialization/LoadingClassIDs.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TypeConverterRegistry.h"

// What the loading tests observe of their objects: every AwakeAfterLoad, CheckConsistency and
// AwakeOnLoadingThread call, in order.
struct LoadEvent
{
    enum Kind
    {
        kAwake,
        kCheck,
        kLoadingThread
    } kind;
    InstanceID instanceID;
    int classID;
    int mode;
    bool onMainThread;
};
inline std::vector<LoadEvent> g_LoadEvents;
// When set, objects resolve their first link while their data is being read.
inline bool g_ResolveWhileReading = false;
inline std::vector<Object*> g_ResolvedWhileReading;
// When set, objects resolve all their links in AwakeOnLoadingThread, as a terrain looks up its
// textures there.
inline bool g_ResolveOnLoadingThread = false;
// When set, the next awakening destroys this object.
inline InstanceID g_DestroyOnAwake = 0;
// Called after every awakening, when set.
inline void (*g_OnAwake)() = nullptr;
// Every "OnLevelWasLoaded" a test component received: (instance ID, build index).
inline std::vector<std::pair<InstanceID, int>> g_LevelWasLoaded;

// The abstract base of the 2D collider stand-ins.
inline void RegisterCollider2D()
{
    if (Object::GetClassRecord(kComponentClassID) == nullptr)
        Component::RegisterClass();
    Object::RegisterClass(kCollider2DClassID, kComponentClassID, "Collider2D", sizeof(Component), nullptr, true);
}

// A recording stand-in for a class of another subsystem (or a test class) with a value and links.
// Destructors of stand-ins run so far, on any thread.
inline std::atomic<int> g_RecorderDestructions{0};

template<int kClassID, class Base>
class LoadRecorder : public Base
{
public:
    explicit LoadRecorder(MemLabelId label) : Base(label) {}
    ~LoadRecorder() override { g_RecorderDestructions.fetch_add(1); }
    int GetClassIDVirtual() const override { return kClassID; }

    void AwakeAfterLoad(AwakeFromLoadMode mode) override
    {
        g_LoadEvents.push_back(LoadEvent{LoadEvent::kAwake, this->GetInstanceID(), kClassID, int(mode), Thread::CurrentThreadIsMainThread()});
        if (g_OnAwake != nullptr)
            g_OnAwake();
        if (g_DestroyOnAwake != 0)
        {
            DestroySingleObject(FindLiveObject(g_DestroyOnAwake));
            g_DestroyOnAwake = 0;
        }
    }
    void AwakeOnLoadingThread() override
    {
        g_LoadEvents.push_back(LoadEvent{LoadEvent::kLoadingThread, this->GetInstanceID(), kClassID, 0, Thread::CurrentThreadIsMainThread()});
        if (g_ResolveOnLoadingThread)
        {
            for (PPtr<Object>& link : m_Links)
                link.Resolve();
        }
    }
    void CheckConsistency() override
    {
        g_LoadEvents.push_back(LoadEvent{LoadEvent::kCheck, this->GetInstanceID(), kClassID, 0, Thread::CurrentThreadIsMainThread()});
    }

    int32_t m_Value = 0;
    std::vector<PPtr<Object>> m_Links;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Base::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Links, "m_Links");
    }
    void TransferWrite(NativeStreamWriter& transfer) override { Transfer(transfer); }
    void TransferRead(NativeStreamReader& transfer) override
    {
        Transfer(transfer);
        if (g_ResolveWhileReading && !m_Links.empty())
            g_ResolvedWhileReading.push_back(m_Links[0].Resolve());
    }
    void TransferReadSwapped(SwappedStreamReader& transfer) override { Transfer(transfer); }
    void TransferRemap(PPtrRemapper& transfer) override { Transfer(transfer); }
    void TransferTypeTree(TypeTreeBuilder& transfer) override { Transfer(transfer); }
    void TransferChecked(CheckedReader& transfer) override { Transfer(transfer); }

    // Registers the base first, as class registration requires.
    static void Register(int baseClassID, const char* name)
    {
        if (Object::GetClassRecord(baseClassID) == nullptr)
        {
            if (baseClassID == kNamedObjectClassID)
                NamedObject::RegisterClass();
            else if (baseClassID == kComponentClassID)
                Component::RegisterClass();
            else if (baseClassID == kGlobalGameManagerClassID)
                GlobalGameManager::RegisterClass();
            else if (baseClassID == kCollider2DClassID)
                RegisterCollider2D();
        }
        Object::RegisterClass(kClassID, baseClassID, name, sizeof(LoadRecorder), &Object::ProduceHelper<LoadRecorder>, false);
    }
};

enum
{
    kTestLoadAssetClassID = 293,
    kTestLoadComponentClassID = 291,
    kTestLoadManagerClassID = 292,
    kBoxCollider2DClassID = 61,
    kUnregisteredTestClassID = 4000
};

using TestLoadAsset = LoadRecorder<kTestLoadAssetClassID, NamedObject>;
using TestTexture2D = LoadRecorder<kTexture2DClassID, NamedObject>;
using TestLoadComponent = LoadRecorder<kTestLoadComponentClassID, Component>;
using TestRigidbody2D = LoadRecorder<kRigidbody2DClassID, Component>;
using TestBoxCollider2D = LoadRecorder<kBoxCollider2DClassID, Component>;
using TestScriptComponent = LoadRecorder<kMonoBehaviourClassID, Component>;
using TestMonoScript = LoadRecorder<kMonoScriptClassID, NamedObject>;
using TestLoadManager = LoadRecorder<kTestLoadManagerClassID, GlobalGameManager>;

// The stand-ins join the class table before the environments build it.
inline const bool g_LoadTestClassesRegistered = [] {
    Object::RegisterClassCallbacks(
        kTestLoadAssetClassID, [] { TestLoadAsset::Register(kNamedObjectClassID, "TestLoadAsset"); },
        nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(
        kTexture2DClassID, [] { TestTexture2D::Register(kNamedObjectClassID, "Texture2D"); },
        nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(
        kTestLoadComponentClassID, [] { TestLoadComponent::Register(kComponentClassID, "TestLoadComponent"); },
        [] {
            RegisterMessageCallback(
                kTestLoadComponentClassID, kLevelWasLoaded,
                [](Object* receiver, int, MessageArgument& argument) {
                    g_LevelWasLoaded.emplace_back(receiver->GetInstanceID(), argument.intValue);
                },
                kMessageParameterInt);
        },
        nullptr, nullptr);
    Object::RegisterClassCallbacks(
        kRigidbody2DClassID, [] { TestRigidbody2D::Register(kComponentClassID, "Rigidbody2D"); },
        nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kCollider2DClassID, &RegisterCollider2D, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(
        kBoxCollider2DClassID, [] { TestBoxCollider2D::Register(kCollider2DClassID, "BoxCollider2D"); },
        nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(
        kMonoBehaviourClassID, [] { TestScriptComponent::Register(kComponentClassID, "MonoBehaviour"); },
        nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(
        kMonoScriptClassID, [] { TestMonoScript::Register(kNamedObjectClassID, "MonoScript"); },
        nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(
        kTestLoadManagerClassID, [] { TestLoadManager::Register(kGlobalGameManagerClassID, "TestLoadManager"); },
        nullptr, nullptr, nullptr);
    AssetBundle::InstallClassCallbacks();
    return true;
}();

// Records completion callbacks of operations.
struct CallbackLog
{
    int calls = 0;
    int cleanups = 0;
    Object* target = nullptr;
};

inline void Called(Object* target, void* userData)
{
    static_cast<CallbackLog*>(userData)->calls++;
    static_cast<CallbackLog*>(userData)->target = target;
}

inline void CleanedUp(void* userData)
{
    static_cast<CallbackLog*>(userData)->cleanups++;
}

// Links of fixture objects are written as file ID n / 1000 and path ID n % 1000 of the instance ID
// n they hold, so a fixture names any (file, path) pair without a live target.
inline InstanceID FixtureLink(int32_t fileID, int64_t pathID)
{
    return InstanceID(fileID * 1000 + pathID);
}

class FixtureLinkConverter : public SerializedLocationConverter
{
public:
    void InstanceIDToSerializedLocation(int32_t instanceID, int32_t& fileID, int64_t& pathID) override
    {
        fileID = instanceID / 1000;
        pathID = instanceID % 1000;
    }
    int32_t SerializedLocationToInstanceID(int32_t fileID, int64_t pathID) override { return 0; }
};

// Builds one serialized file of stand-in objects; references written in fixture link form.
class FixtureFile
{
public:
    template<class T>
    T& Add(int64_t pathID, int classID, int32_t value, std::vector<InstanceID> links = {})
    {
        T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        object->m_Value = value;
        for (InstanceID link : links)
            object->m_Links.push_back(PPtr<Object>(link));
        m_Objects.push_back(Entry{pathID, classID, object});
        return *object;
    }
    // Any object; the fixture destroys it.
    void AddObject(int64_t pathID, int classID, Object* object) { m_Objects.push_back(Entry{pathID, classID, object}); }
    // An object of a class without a factory, stored with the bytes of a stand-in.
    void AddUnproducible(int64_t pathID, int classID) { m_Unproducible.push_back(std::make_pair(pathID, classID)); }
    void AddExternal(const std::string& path)
    {
        ExternalFileRef reference;
        reference.path = path;
        m_Externals.push_back(reference);
    }

    std::vector<uint8_t> Bytes()
    {
        SerializedLocationConverter* previous = GetSerializedLocationConverter();
        FixtureLinkConverter converter;
        SetSerializedLocationConverter(&converter);
        SerializedFileWriter writer;
        std::set<int> types;
        for (Entry& entry : m_Objects)
        {
            if (types.insert(entry.classID).second)
            {
                TypeTree tree;
                GenerateTypeTreeForObject(*entry.object, tree, 0);
                writer.AddType(entry.classID, &tree);
            }
            std::vector<uint8_t> data = ObjectBytes(*entry.object);
            writer.AddObjectData(entry.pathID, entry.classID, entry.classID, data.data(), data.size());
        }
        for (const std::pair<int64_t, int>& entry : m_Unproducible)
        {
            TestPoint point;
            TypeTree tree = BuildTree(point, "UnknownClass");
            std::vector<uint8_t> data = WriteFields(point);
            writer.AddType(entry.second, &tree);
            writer.AddObjectData(entry.first, entry.second, entry.second, data.data(), data.size());
        }
        for (const ExternalFileRef& reference : m_Externals)
            writer.AddExternalRef(reference);
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(writer.WriteToMemory(bytes));
        SetSerializedLocationConverter(previous);
        return bytes;
    }

    void WriteTo(const std::string& path)
    {
        std::vector<uint8_t> bytes = Bytes();
        FILE* file = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }

    ~FixtureFile()
    {
        for (Entry& entry : m_Objects)
            DestroySingleObject(entry.object);
    }

private:
    struct Entry
    {
        int64_t pathID;
        int classID;
        Object* object;
    };

    static std::vector<uint8_t> ObjectBytes(Object& object)
    {
        return WriteWith(TransferFlags::FileReferences,
                         [&](NativeStreamWriter& writer) { object.TransferWrite(writer); });
    }

    std::vector<Entry> m_Objects;
    std::vector<std::pair<int64_t, int>> m_Unproducible;
    std::vector<ExternalFileRef> m_Externals;
};

// A fresh persistent manager and a temporary folder for each test. Objects the test loaded are
// destroyed before the manager goes.
class PersistentManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = ScratchPath("zolva-persist-XXXXXX");
        m_Folder = mkdtemp(pattern.data());
        m_Manager = CreatePathNamePersistentManager();
        g_LoadEvents.clear();
    }

    void TearDown() override
    {
        for (InstanceID instanceID : m_Loaded)
            DestroySingleObject(FindLiveObject(instanceID));
        // Whatever else was read from this test's files (preload data, objects only the engine's
        // classes loaded) goes too: the next manager hands out the same instance IDs again.
        std::vector<Object*> live;
        Object::FindObjectsOfType(kObjectClassID, &live, false);
        std::vector<InstanceID> persistent;
        for (Object* object : live)
        {
            if (object->IsPersistent())
                persistent.push_back(object->GetInstanceID());
        }
        for (InstanceID instanceID : persistent)
            DestroySingleObject(FindLiveObject(instanceID));
        DestroyPersistentManager();
        // The manager takes the asynchronous reader and the converters with it; later tests
        // of this binary still read files.
        CreateAsyncReadManager();
        RegisterDefaultTypeConverters();
        nftw(
            m_Folder.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 8,
            FTW_DEPTH | FTW_PHYS);
        g_ResolveWhileReading = false;
        g_ResolvedWhileReading.clear();
        g_ResolveOnLoadingThread = false;
    }

    std::string PathOf(const char* name) const { return m_Folder + "/" + name; }

    // Resolves an object of a file the way a reference does; remembered for clean-up.
    template<class T = Object>
    T* Resolve(const std::string& path, int64_t pathID)
    {
        InstanceID instanceID = m_Manager->GetInstanceIDForPath(path.c_str(), pathID);
        m_Loaded.push_back(instanceID);
        return static_cast<T*>(PPtr<Object>(instanceID).Resolve());
    }
    void KeepForCleanup(InstanceID instanceID) { m_Loaded.push_back(instanceID); }

    std::vector<LoadEvent> AwakeEvents() const
    {
        std::vector<LoadEvent> awakes;
        for (const LoadEvent& event : g_LoadEvents)
        {
            if (event.kind == LoadEvent::kAwake)
                awakes.push_back(event);
        }
        return awakes;
    }

    PersistentManager* m_Manager = nullptr;
    std::string m_Folder;
    std::vector<InstanceID> m_Loaded;
};
