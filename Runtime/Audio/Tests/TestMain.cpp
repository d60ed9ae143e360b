#include <gtest/gtest.h>

#include "Platform/SoundKit/SoundKitHooks.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/ObjectModel/GameManager.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    Thread::InitMainThreadID();
    RuntimeInitCallbacks::ExecuteInitializations();
    // The kit reads sound files through the engine's file system.
    CreateFileSystem();
    GameManager::InstallClassCallbacks();
    GlobalGameManager::InstallClassCallbacks();
    AudioManager::InstallClassCallbacks();
    Object::InitializeAllClasses();
    ResolveGameManagerTableClassIDs();

    int result = RUN_ALL_TESTS();

    Object::CleanupAllClasses();
    DestroyFileSystem();
    RuntimeInitCallbacks::ExecuteCleanup();
    return result;
}
