// Feeds arbitrary bytes to the serialized-file reader and reads every object the file accepts as a
// ParticleSystem: through the stream pass when the stored tree is the system's layout, else through
// the checked read. Each system read is then run as the player runs it, with at most 1,000
// particles: frame updates, which step, emit, age and bound its particles, and a simulation with
// restart, which fast-forwards it.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Tests/ParticleTestEngine.h"
#include "Runtime/Serialization/Fuzz/FuzzSerializedInput.h"

namespace
{
// Frames as the player's headless clock gives them.
constexpr float kFrame = 1.0f / 60.0f;
// A system at the loader's cap in a frame of the most steps takes half a minute under the
// sanitizers; the cap itself is the tests' concern, and a smaller one keeps each input short.
constexpr int kMaxFuzzParticles = 1000;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        SetConsoleHook(&FuzzSerialized::SilenceConsole);
        StartParticleEngine();
        return true;
    }();
    (void)started;
    FuzzSerialized::Input input(data, size);
    SerializedFile* file = input.Open();
    if (file == nullptr)
        return 0;
    for (const auto& entry : file->GetObjects())
    {
        auto* system = static_cast<ParticleSystem*>(Object::Produce(kParticleSystemClassID, 0, kMemBaseObject, kCreateObjectDefault));
        file->ReadObject(entry.first, 1, false, nullptr, nullptr, *system);
        system->AwakeAfterLoad(kDefaultAwakeFromLoad);
        system->initialModule.maxNumParticles = std::min(system->initialModule.maxNumParticles, kMaxFuzzParticles);
        for (int frame = 0; frame < 3; ++frame)
            system->Simulate(false, kFrame);
        system->Simulate(true, 2.0f);
        DestroySingleObject(system);
    }
    file->Release();
    return 0;
}
