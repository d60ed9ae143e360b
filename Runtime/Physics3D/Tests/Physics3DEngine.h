#pragma once

// The engine start-up the module's tests and benchmark share: the object model's classes, the
// physics module (whose class start-up brings up the kit), the job queue, and a time and a physics
// manager in their slots.

#include <sched.h>

#include <cstdlib>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/Physics3D/Physics3DModule.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Serialization/Tests/TestEngine.h"

// Confined to one processor (ZOLVA_TEST_ONE_CPU set) the job queue has no worker: the kit's tasks
// then run only in the main thread's wait loop. installClasses adds the caller's own classes.
inline void StartPhysicsEngine(void (*installClasses)())
{
    if (std::getenv("ZOLVA_TEST_ONE_CPU") != nullptr)
    {
        cpu_set_t allowed;
        if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
        {
            int first = 0;
            while (!CPU_ISSET(first, &allowed))
                ++first;
            CPU_ZERO(&allowed);
            CPU_SET(first, &allowed);
            sched_setaffinity(0, sizeof(allowed), &allowed);
        }
    }
    CreateJobQueue();
    StartTestEngine([installClasses] {
        InstallSceneTestClasses();
        Behaviour::InstallClassCallbacks();
        if (installClasses != nullptr)
            installClasses();
        RegisterModuleCallbacks_Physics();
    });

    MakeTestGameManager(kGameManagerSlotTimeManager, kTimeManagerClassID);
    MakeTestGameManager(kGameManagerSlotPhysicsManager, kPhysicsManagerClassID)->AwakeAfterLoad(kDefaultAwakeFromLoad);
}

inline void StopPhysicsEngine()
{
    DestroyTestGameManagers({kGameManagerSlotPhysicsManager, kGameManagerSlotTimeManager});
    StopTestEngine();
    DestroyJobQueue();
}
