/*
 * Sets up the engine parts that the audio tests need, runs the Google Test cases and takes the
 * parts down again. The main thread is marked, the registered initialisers run and the file system
 * is created before the classes are started with a lambda that installs their callbacks.
 * Afterwards the classes are cleaned up first, while the file system still exists, and the
 * registered clean-ups come last.
 */
#include <gtest/gtest.h>

#include "Platform/SoundKit/SoundKitHooks.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Video/BaseVideoTexture.h"
#include "Runtime/Audio/Video/WebCamTexture.h"
#include "Runtime/Serialization/Tests/TestEngine.h"

namespace
{
// 3D physics is another module; its Rigidbody (class 54) stands in here as a plain component.
class RigidbodyStandIn : public Component
{
public:
    explicit RigidbodyStandIn(MemLabelId label) : Component(label) {}
    int GetClassIDVirtual() const override { return kRigidbodyClassID; }
    static ObjectFactory Factory() { return &Object::ProduceHelper<RigidbodyStandIn>; }
};

void RegisterRigidbodyStandIn()
{
    Object::RegisterClass(kRigidbodyClassID, kComponentClassID, "Rigidbody", sizeof(RigidbodyStandIn),
                          RigidbodyStandIn::Factory(), false);
}
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    Thread::InitMainThreadID();
    RuntimeInitCallbacks::ExecuteInitializations();
    // The kit reads sound files through the engine's file system.
    CreateFileSystem();
    StartTestEngineClasses([] {
        InstallSceneTestClasses();
        Behaviour::InstallClassCallbacks();
        AudioManager::InstallClassCallbacks();
        AudioSource::InstallClassCallbacks();
        AudioListener::InstallClassCallbacks();
        InstallAudioFilterClassCallbacks();
        AudioReverbZone::InstallClassCallbacks();
        Object::RegisterClassCallbacks(kRigidbodyClassID, &RegisterRigidbodyStandIn, nullptr, nullptr, nullptr);
        AudioClip::InstallClassCallbacks();
        Texture::InstallClassCallbacks();
        BaseVideoTexture::InstallClassCallbacks();
        WebCamTexture::InstallClassCallbacks();
    });
    // The result is kept so that the teardown below runs even when tests fail.
    int result = RUN_ALL_TESTS();

    Object::CleanupAllClasses();
    MessageHandler::Destroy();
    DestroyFileSystem();
    RuntimeInitCallbacks::ExecuteCleanup();
    return result;
}
