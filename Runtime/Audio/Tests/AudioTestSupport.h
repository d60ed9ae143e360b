/*
 * Shared ground for the audio tests: one class collects console text, and a fixture builds an
 * AudioManager by hand. SetUp resets the kit's hooks and seats the manager but does not awaken it,
 * so fields such as m_DisableAudio can still be set before Start. TearDown destroys the manager
 * before it resets the hooks, so a test starts from the same state whatever ran earlier.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Platform/SoundKit/SoundKitHooks.h"
#include "Runtime/Audio/AudioEngineHooks.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/CommandLine.h"
#include "Runtime/ObjectModel/GameManager.h"

// Captures console output while alive.
class ConsoleCapture
{
public:
    ConsoleCapture()
    {
        s_Text.clear();
        SetConsoleHook(&Hook);
    }
    ~ConsoleCapture() { SetConsoleHook(nullptr); }
    const std::string& Text() const { return s_Text; }
    void Clear() { s_Text.clear(); }

private:
    static int Hook(int level, const char* format, va_list args)
    {
        char buffer[8192];
        vsnprintf(buffer, sizeof(buffer), format, args);
        s_Text += buffer;
        return 0;
    }
    // Static because the hook is a plain function without a context argument. Two captures alive
    // at once would share this text, and the first one destroyed would unhook both.
    static inline std::string s_Text;
};

// An AudioManager seated in game-manager slot 3 on the capture output; the test sets fields
// and calls Start. Destroyed with the kit's memory checked.
class AudioManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SoundKit::ResetHooks();
        SoundKit::SetPreferredOutput("capture");
        SetAudioPlayerSettings(AudioPlayerSettings());
        SetAudioConfigurationChangedInvoker(nullptr);
        static const char* const arguments[] = {"test"};
        SetupCommandLine(1, arguments);
        m_Manager = static_cast<AudioManager*>(Object::Produce(kAudioManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Manager, nullptr);
        m_Manager->SetDefaults();
        SetGameManagerAt(kGameManagerSlotAudioManager, m_Manager);
    }

    void TearDown() override
    {
        DestroyManager();
        SetAudioConfigurationChangedInvoker(nullptr);
        SoundKit::ResetHooks();
        static const char* const arguments[] = {"test"};
        SetupCommandLine(1, arguments);
    }

    void DestroyManager()
    {
        // Lets a test destroy the manager itself; the call from TearDown then does nothing.
        if (m_Manager == nullptr)
            return;
        DestroySingleObject(m_Manager);
        m_Manager = nullptr;
        // Starts at -1 so that a stats call that writes nothing fails the check.
        int current = -1;
        SoundKit::Memory_GetStats(&current, nullptr);
        EXPECT_EQ(current, 0);
    }

    void Start() { m_Manager->AwakeAfterLoad(kDefaultAwakeFromLoad); }

    SoundKit::System* System() const { return m_Manager->GetSoundKitSystem(); }

    AudioManager* m_Manager = nullptr;
};
