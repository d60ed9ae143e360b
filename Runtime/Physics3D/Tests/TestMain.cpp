#include <gtest/gtest.h>

#include <cstdio>

#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Physics3D/KitServices.h"
#include "Runtime/Physics3D/Physics3DModule.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Serialization/CoreObjectTransfers.h"
#include "Runtime/Serialization/TypeConverterRegistry.h"

namespace
{
// The engine's start-up order: classes, module classes, class initialisation (which starts the
// kit), then the project managers.
void StartEngine()
{
    RuntimeInitCallbacks::ExecuteInitializations();
    EditorExtension::InstallClassCallbacks();
    NamedObject::InstallClassCallbacks();
    GameManager::InstallClassCallbacks();
    GlobalGameManager::InstallClassCallbacks();
    LevelGameManager::InstallClassCallbacks();
    TimeManager::InstallClassCallbacks();
    RegisterModuleCallbacks_Physics();
    RegisterModuleClasses();
    Object::InitializeAllClasses();
    RegisterDefaultTypeConverters();

    MessageHandler::Create();
    ResolveGameManagerTableClassIDs();
    InstallObjectModelTransfers();
    ModuleCallbackTables::CallInitializeCallbacks();
    Object::CallInitializeClass();
    GetMessageHandler()->Build();

    SetGameManagerAt(kGameManagerSlotTimeManager, Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Object* manager = Object::Produce(kPhysicsManagerClassID, 0, kMemBaseObject, kCreateObjectDefault);
    SetGameManagerAt(kGameManagerSlotPhysicsManager, manager);
    manager->AwakeAfterLoad(kDefaultAwakeFromLoad);
}

void StopEngine()
{
    for (int slot : {kGameManagerSlotPhysicsManager, kGameManagerSlotTimeManager})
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
    // Every kit block goes back when the kit shuts down.
    if (const int64_t live = GetKitAllocator().GetLiveBlockCount(); live != 0)
    {
        std::fprintf(stderr, "%lld kit blocks are still allocated after shut-down\n", static_cast<long long>(live));
        result = 1;
    }
    return result;
}
