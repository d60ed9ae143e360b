#include <gtest/gtest.h>

#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Tests/ContactRecorder.h"
#include "Runtime/Serialization/CoreObjectTransfers.h"
#include "Runtime/Serialization/TypeConverterRegistry.h"

namespace
{
// The engine's start-up order: classes, message numbering, module objects, class initialisation
// (which creates the 2D world), then the message matrix and the project managers.
void StartEngine()
{
    RuntimeInitCallbacks::ExecuteInitializations();
    GameObject::InstallClassCallbacks();
    Component::InstallClassCallbacks();
    Transform::InstallClassCallbacks();
    EditorExtension::InstallClassCallbacks();
    NamedObject::InstallClassCallbacks();
    GameManager::InstallClassCallbacks();
    GlobalGameManager::InstallClassCallbacks();
    LevelGameManager::InstallClassCallbacks();
    TagManager::InstallClassCallbacks();
    TimeManager::InstallClassCallbacks();
    Behaviour::InstallClassCallbacks();
    RegisterModuleCallbacks_Physics2D();
    RegisterModuleClasses();
    Object::RegisterClassCallbacks(kContactRecorderClassID, &ContactRecorder::RegisterClass, &ContactRecorder::InitializeClass,
                                   nullptr, nullptr);
    Object::InitializeAllClasses();
    RegisterDefaultTypeConverters();

    MessageHandler::Create();
    ResolveGameManagerTableClassIDs();
    InstallObjectModelTransfers();
    ModuleCallbackTables::CallInitializeCallbacks();
    Object::CallInitializeClass();
    GetMessageHandler()->Build();

    SetGameManagerAt(kGameManagerSlotTimeManager, Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Object* settings = Object::Produce(kPhysics2DSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault);
    settings->AwakeAfterLoad(kDefaultAwakeFromLoad);
    SetGameManagerAt(kGameManagerSlotPhysics2DSettings, settings);
}

void StopEngine()
{
    for (int slot : {kGameManagerSlotPhysics2DSettings, kGameManagerSlotTimeManager})
        DestroySingleObject(GetGameManagerAt(slot));
    ModuleCallbackTables::CallCleanupCallbacks();
    Object::CleanupAllClasses();
    MessageHandler::Destroy();
    RuntimeInitCallbacks::ExecuteCleanup();
}
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    StartEngine();
    int result = RUN_ALL_TESTS();
    StopEngine();
    return result;
}
