/*
 * Starts one scripting runtime for the whole test process and implements the FieldTest helpers on
 * top of it. The global environment opens the assemblies, creates the MonoManager and points its
 * common classes at the fixture assembly's types before the first test runs. The helpers then
 * share s_Image for class lookups and s_Manager for the common classes, so they work only between
 * SetUp and TearDown. Writing, reading and describing a behaviour all go through
 * RunManagedCommands and differ just in the transfer object handed to it.
 */
#include <gtest/gtest.h>

#include "Runtime/Cameras/CamerasRegistration.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/Meshes/MeshesRegistration.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRegistration.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Serialization/ManagedSerialization.h"
#include "Runtime/Mono/Serialization/Tests/ManagedSerializationTestSupport.h"
#include "Runtime/Mono/Tests/ManagedTestHost.h"
#include "Runtime/Networking/NetworkingRegistration.h"
#include "Runtime/Player/PlayerRegistration.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/Tests/CoreObjectTestSupport.h"
#include "Runtime/Serialization/Tests/TestEngine.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
// The variable exists only so that its initializer runs before main, which puts the class
// callbacks in place before the environment produces its first object.
const bool g_ScriptingClassesRegistered = [] {
    Behaviour::InstallClassCallbacks();
    MonoBehaviour::InstallClassCallbacks();
    TextAsset::InstallClassCallbacks();
    MonoScript::InstallClassCallbacks();
    MonoManager::InstallClassCallbacks();
    return true;
}();

const char* const kFixtureNamespace = "SerializationFixtures";
ScriptingImage* s_Image = nullptr;
MonoManager* s_Manager = nullptr;

// The manager's common classes, reached as a derived class may.
struct CommonClassesAccess : MonoManager
{
    using MonoManager::m_CommonClasses;
};

// Replaces the manager's value types, attributes and callback interface with the fixture's own.
// Field rules compare class pointers, so fixture fields would not be recognised against another
// assembly's classes of the same names.
void UseFixtureClasses(CommonScriptingClasses& classes)
{
    auto fixture = [](const char* name) { return ScriptingClassFromName(s_Image, kFixtureNamespace, name); };
    classes.vector2 = fixture("Vector2");
    classes.vector3 = fixture("Vector3");
    classes.vector4 = fixture("Vector4");
    classes.rect = fixture("Rect");
    classes.quaternion = fixture("Quaternion");
    classes.matrix4x4 = fixture("Matrix4x4");
    classes.bounds = fixture("Bounds");
    classes.color = fixture("Color");
    classes.color32 = fixture("Color32");
    classes.layerMask = fixture("LayerMask");
    classes.serializeField = fixture("SerializeField");
    classes.serializePrivateVariables = fixture("SerializePrivateVariables");
    classes.guiStyle = fixture("NotifiedStyle");
    classes.serializationCallbackReceiver = fixture("ISerializationCallbackReceiver");
    // The lookups use the interface stored on the line before, so that assignment has to come
    // first.
    classes.onBeforeSerialize = ScriptingClassFindMethod(classes.serializationCallbackReceiver, "OnBeforeSerialize", 0);
    classes.onAfterDeserialize = ScriptingClassFindMethod(classes.serializationCallbackReceiver, "OnAfterDeserialize", 0);
}

class ManagedSerializationEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        const char* argv[] = {""};
        // The engine-backed classes' constructors make their engine values through internal calls.
        RegisterTestScriptBindings({&RegisterMono, &RegisterPlayer, &RegisterTextures, &RegisterShaders,
                                    &RegisterMeshes, &RegisterCameras, &RegisterNetworking});
        // A fatal failure in a global environment's SetUp makes GoogleTest skip the tests, so no
        // test meets a half-started runtime.
        ASSERT_TRUE(InitializeScriptingRuntime(ZOLVA_MANAGED_DIR, ZOLVA_MANAGED_DIR, 1, argv));
        ASSERT_NE(ScriptingOpenAssembly(ZOLVA_MANAGED_DIR "/ZolvaEngine.dll"), nullptr);
        s_Image = OpenManagedTestImage(ZOLVA_MANAGED_DIR, "ManagedSerializationTests.dll");
        ASSERT_NE(s_Image, nullptr);
        Thread::InitMainThreadID();
        s_Manager = static_cast<MonoManager*>(Object::Produce(MonoManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        ASSERT_NE(s_Manager, nullptr);
        // The names are filled in before AwakeAfterLoad, so the manager wakes with its assembly
        // list complete.
        s_Manager->GetAssemblyNames() = {"ZolvaEngine.dll", "ManagedSerializationTests.dll"};
        SetConsoleHook([](int, const char*, va_list) { return 0; });
        s_Manager->AwakeAfterLoad(kDefaultAwakeFromLoad);
        SetConsoleHook(nullptr);
        // The member pointer named through the derived struct still has the type of a MonoManager
        // member, so it applies to the plain manager without a cast. Doing this after
        // AwakeAfterLoad lets the fixture classes have the last word.
        UseFixtureClasses(s_Manager->*(&CommonClassesAccess::m_CommonClasses));
    }

    void TearDown() override
    {
        StopManagedTestRuntime(s_Manager);
    }
};
}

namespace FieldTest
{
MonoManager& Manager()
{
    return *s_Manager;
}

ScriptingClass* Class(const char* name)
{
    ScriptingClass* klass = ScriptingClassFromName(s_Image, kFixtureNamespace, name);
    EXPECT_NE(klass, nullptr) << name;
    return klass;
}

ScriptingObject* InvokeStatic(const char* className, const char* method, std::vector<void*> arguments)
{
    // Methods are matched by name and argument count, so overloads with the same count cannot be
    // told apart here.
    ScriptingMethod* found = ScriptingClassFindMethod(Class(className), method, int(arguments.size()));
    EXPECT_NE(found, nullptr) << className << "::" << method;
    // EXPECT_NE records the failure but goes on, so the null method has to be caught before the
    // invoke.
    if (found == nullptr)
        return nullptr;
    ScriptingException* exception = nullptr;
    ScriptingObject* result = ScriptingMethodInvoke(found, nullptr, arguments.data(), &exception);
    EXPECT_EQ(exception, nullptr) << className << "::" << method;
    return result;
}

std::string StringResult(ScriptingObject* result)
{
    return ScriptingStringToStdString(static_cast<ScriptingString*>(result));
}

bool BoolResult(ScriptingObject* result)
{
    // A managed bool comes back boxed, so its byte lies behind the object's header. A null result,
    // as from a failed invoke, counts as false.
    return result != nullptr && *reinterpret_cast<uint8_t*>(reinterpret_cast<uint8_t*>(result) + kScriptingBoxedValueOffset) != 0;
}

MonoBehaviour* NewBehaviour(const char* className)
{
    auto* behaviour = static_cast<MonoBehaviour*>(Object::Produce(MonoBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The instance is made straight from the class, with no MonoScript object set on the
    // behaviour.
    behaviour->CreateManagedInstance(Class(className), nullptr, nullptr);
    EXPECT_NE(behaviour->GetInstance(), nullptr) << className;
    return behaviour;
}

void DestroyBehaviour(MonoBehaviour* behaviour)
{
    DestroySingleObject(behaviour);
}

std::vector<uint8_t> WriteManaged(MonoBehaviour& behaviour, uint32_t flags)
{
    return WriteWith(flags, [&](NativeStreamWriter& writer) {
        RunManagedCommands(writer, behaviour.GetInstance(), behaviour.GetClass(), behaviour.GetScriptCache());
    });
}

void ReadSwapped(MonoBehaviour& behaviour, const std::vector<uint8_t>& bytes)
{
    // Starts as true so that the check below fails if the read never reports a result.
    bool outOfBounds = true;
    const size_t end = ReadWith<SwappedStreamReader>(
        bytes, TransferFlags::SwapEndian,
        [&](SwappedStreamReader& reader) { RunManagedCommands(reader, behaviour.GetInstance(), behaviour.GetClass(), behaviour.GetScriptCache()); },
        &outOfBounds);
    EXPECT_FALSE(outOfBounds);
    EXPECT_EQ(end, bytes.size());
}

TypeTree DescribeManaged(MonoBehaviour& behaviour)
{
    TypeTree tree;
    TypeTreeBuilder builder(0, tree, &behaviour, sizeof(MonoBehaviour));
    builder.BeginTransfer("Base", "MonoBehaviour", &behaviour, 0);
    // With a builder as the transfer, the same commands record names and types instead of moving
    // data.
    RunManagedCommands(builder, behaviour.GetInstance(), behaviour.GetClass(), behaviour.GetScriptCache());
    builder.EndTransfer();
    return tree;
}

// Unlike ReadSwapped, the reader is given the stored tree along with the bytes, so the data may
// have been laid out differently from the current fields.
bool ReadChecked(MonoBehaviour& behaviour, const TypeTree& tree, const std::vector<uint8_t>& bytes)
{
    MemoryBlocks blocks(bytes, 8);
    MemoryCacherReadBlocks cacher = blocks.MakeCacher();
    CheckedReader reader(tree.Root(), 0, bytes.size(), 0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
    reader.BeginTransfer("Base", "MonoBehaviour", nullptr, true);
    RunManagedCommands(reader, behaviour.GetInstance(), behaviour.GetClass(), behaviour.GetScriptCache());
    reader.EndTransfer();
    // The flag is taken before End closes the cached read.
    const bool outOfBounds = reader.GetCacheReader().IsOutOfBounds();
    reader.GetCacheReader().End();
    return outOfBounds;
}

std::vector<std::string> CommandNames(const char* className, ManagedTransferPass pass)
{
    ManagedSerializationCommandList list;
    // The pass is turned into a list key first, and the list is built afresh on each call.
    BuildManagedCommands(Class(className), Manager().GetCommonClasses(), GetManagedCommandListKey(pass), list);
    std::vector<std::string> names;
    for (const ManagedSerializationCommand& command : list.commands)
        names.push_back(command.name);
    return names;
}

uint8_t* FieldAddress(ScriptingObject* object, const char* name)
{
    // The field's offset is added to the object's own address, so this suits fields of objects.
    // For a list or nested object, callers first read the reference and then ask again on that
    // object.
    ScriptingField* field = ScriptingClassGetField(ScriptingObjectGetClass(object), name);
    EXPECT_NE(field, nullptr) << name;
    return reinterpret_cast<uint8_t*>(object) + ScriptingFieldGetOffset(field);
}
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // GoogleTest takes ownership of the environment, so it is not deleted here. It must be
    // registered before RUN_ALL_TESTS.
    testing::AddGlobalTestEnvironment(new ManagedSerializationEnvironment);
    return RUN_ALL_TESTS();
}
