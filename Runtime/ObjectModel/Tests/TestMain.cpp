/*
 * Runs the object model's tests between one start-up and one shutdown of the engine classes. The
 * runtime's initialisation callbacks run first, then the classes are installed and started, and
 * after the tests both are undone in reverse order. Two values that running tests would disturb
 * are recorded before the first test.
 */
#include <gtest/gtest.h>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Tests/BehaviourTestSupport.h"
#include "Runtime/ObjectModel/Tests/ObjectModelTestSupport.h"
#include "Runtime/ObjectModel/Tests/TestEngineClasses.h"
#include "Runtime/ObjectModel/RectTransform.h"
#include "Runtime/ObjectModel/Transform.h"

// Outside the unnamed namespace, so other test sources can declare these two and compare against
// them.
InstanceID g_FirstRunTimeIDs[2];
size_t g_InitialBucketCount = 0;

namespace
{
// Handed to StartTestEngineClassesWith, which calls it before Object::InitializeAllClasses; a
// class added later would miss that pass.
void InstallObjectModelTestClasses()
{
    GameObject::InstallClassCallbacks();
    Component::InstallClassCallbacks();
    LevelGameManager::InstallClassCallbacks();
    Transform::InstallClassCallbacks();
    RectTransform::InstallClassCallbacks();
    GlobalGameManager::InstallClassCallbacks();
    GameManager::InstallClassCallbacks();
    EditorExtension::InstallClassCallbacks();
    TagManager::InstallClassCallbacks();
    TimeManager::InstallClassCallbacks();
    DelayedCallManager::InstallClassCallbacks();
    NamedObject::InstallClassCallbacks();
    Behaviour::InstallClassCallbacks();
    RegisterBehaviourTestClasses();
    // The two test classes supply just a registration function; the other callback slots stay
    // null.
    Object::RegisterClassCallbacks(kTestAbstractComponentClassID, &TestAbstractComponent::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kRecorderComponentClassID, &RecorderComponent::RegisterClass, nullptr, nullptr, nullptr);
}
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    RuntimeInitCallbacks::ExecuteInitializations();
    // The object model's own start-up has no modules: its tests fill the module tables themselves,
    // once per process.
    StartTestEngineClassesWith(&InstallObjectModelTestClasses, &RegisterRecorderMessageCallbacks);

    // Read before the loop below creates objects, so that it shows the map's starting size.
    g_InitialBucketCount = InstanceIDMap::GetBucketCount();
    // Instance IDs are process-wide and never reused: the first two are taken before any test.
    for (InstanceID& id : g_FirstRunTimeIDs)
    {
        Object* object = Object::Produce(kEditorExtensionClassID, 0, kMemBaseObject, kCreateObjectDefault);
        id = object->GetInstanceID();
        DestroySingleObject(object);
    }

    // The result is kept so that the shutdown runs before the process returns it.
    int result = RUN_ALL_TESTS();
    StopTestEngineClassesWith([] {});
    RuntimeInitCallbacks::ExecuteCleanup();
    return result;
}
