// Writes the seed corpus of ParticleReadFuzz with the engine's own writer: a system as the factory
// makes it; one with every module but the sub-emitters enabled, bursts and a looping prewarm; and
// one with the hostile values the loader limits (a speed of 3e7, a cap of 2e9 and a rate of 1e12).
// Usage: MakeParticleFuzzCorpus <directory>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Tests/ParticleTestEngine.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
// Writes a system through its own write pass, as a serialized file stores it.
struct SystemWrite
{
    ParticleSystem& system;
    void Transfer(NativeStreamWriter& writer) { system.TransferWrite(writer); }
};

ParticleSystem* MakeSystem()
{
    return static_cast<ParticleSystem*>(Object::Produce(kParticleSystemClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

void EnableModules(ParticleSystem& system)
{
    const std::initializer_list<ParticleSystemModule*> modules = {
        system.sizeModule.get(), system.rotationModule.get(), system.colorModule.get(),
        system.uvModule.get(), system.velocityModule.get(), system.forceModule.get(),
        system.externalForcesModule.get(), system.clampVelocityModule.get(), system.sizeBySpeedModule.get(),
        system.rotationBySpeedModule.get(), system.colorBySpeedModule.get(), system.collisionModule.get()};
    for (ParticleSystemModule* module : modules)
        module->SetEnabled(true);
    system.GetSettings().prewarm = true;
    system.emissionModule.m_BurstCount = 2;
    system.emissionModule.time[1] = 0.5f;
    system.emissionModule.rate.scalar = 50.0f;
}

void MakeHostile(ParticleSystem& system)
{
    system.GetSettings().speed = 3.0e7f;
    system.initialModule.maxNumParticles = 2000000000;
    system.emissionModule.rate.scalar = 1.0e12f;
}

bool Write(ParticleSystem& system, const std::string& path)
{
    TypeTree tree;
    TypeTreeBuilder builder(0, tree, &system, sizeof(ParticleSystem));
    builder.BeginTransfer("Base", "ParticleSystem", &system, 0);
    system.TransferTypeTree(builder);
    builder.EndTransfer();
    SerializedFileWriter writer;
    writer.AddType(kParticleSystemClassID, &tree);
    SystemWrite write{system};
    writer.AddObject(1, kParticleSystemClassID, kParticleSystemClassID, write);
    if (writer.WriteToFile(path.c_str()))
        return true;
    fprintf(stderr, "could not write %s\n", path.c_str());
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    const std::string directory = argv[1];
    StartParticleEngine();
    bool written = true;
    const struct
    {
        const char* name;
        void (*change)(ParticleSystem&);
    } seeds[] = {{"default", nullptr}, {"modules", &EnableModules}, {"hostile", &MakeHostile}};
    for (const auto& seed : seeds)
    {
        ParticleSystem* system = MakeSystem();
        if (seed.change != nullptr)
            seed.change(*system);
        written &= Write(*system, directory + "/" + seed.name);
        DestroySingleObject(system);
    }
    StopParticleEngine();
    return written ? 0 : 1;
}
