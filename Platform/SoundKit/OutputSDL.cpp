#include <SDL2/SDL.h>

#include "Platform/SoundKit/KitObjects.h"
#include "Platform/SoundKit/Output.h"

namespace SoundKit
{
namespace
{
// Plays through SDL2's default playback device in 32-bit float; SDL's audio thread pulls the
// mix. SDL's audio subsystem is held from the first query to the output's destruction.
class SDLOutput : public OutputBackend
{
public:
    ~SDLOutput() override
    {
        Stop();
        if (m_SubsystemStarted)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    int GetDriverCount() override
    {
        if (!StartSubsystem())
            return 0;
        // Some SDL drivers cannot list devices (-1) yet play on their default one.
        int count = SDL_GetNumAudioDevices(0);
        return count < 0 ? 1 : count;
    }

    Result Start(SystemObject& system, int sampleRate, int channels, unsigned blockLength) override
    {
        if (!StartSubsystem())
            return kResultOutputInit;
        SDL_AudioSpec wanted = {};
        wanted.freq = sampleRate;
        wanted.format = AUDIO_F32SYS;
        wanted.channels = Uint8(channels);
        wanted.samples = Uint16(blockLength);
        wanted.callback = &SDLOutput::Pull;
        wanted.userdata = &system;
        SDL_AudioSpec obtained = {};
        // No allowed changes: SDL converts whatever the device needs.
        m_Device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (m_Device == 0)
            return kResultOutputInit;
        SDL_PauseAudioDevice(m_Device, 0);
        return kResultOK;
    }

    void Stop() override
    {
        if (m_Device == 0)
            return;
        // Returns after the callback finished; the kit lock is not held here.
        SDL_CloseAudioDevice(m_Device);
        m_Device = 0;
    }

private:
    bool StartSubsystem()
    {
        if (!m_SubsystemStarted)
            m_SubsystemStarted = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        return m_SubsystemStarted;
    }

    static void Pull(void* userData, Uint8* stream, int bytes)
    {
        SystemObject& system = *static_cast<SystemObject*>(userData);
        int channels = system.GetOutputChannels();
        unsigned frames = unsigned(bytes) / unsigned(sizeof(float) * channels);
        system.Mix(reinterpret_cast<float*>(stream), frames);
    }

    SDL_AudioDeviceID m_Device = 0;
    bool m_SubsystemStarted = false;
};
} // namespace

OutputBackend* CreateSDLOutput()
{
    return KitNew<SDLOutput>(kMemoryNormal);
}
} // namespace SoundKit
