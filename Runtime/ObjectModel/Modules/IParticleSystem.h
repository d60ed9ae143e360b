#pragma once

// The particle module as other code reads it (GetIParticleSystem, null while the module is absent;
// every caller tests it). No virtual destructor: the module deletes its own object.
class IParticleSystem
{
public:
    // Waits for the particle update jobs of this frame and finishes every system they updated.
    // Main thread; any main-thread code that reads or changes particles of a playing system calls
    // it first, as no lock guards a particle store.
    virtual void SyncJobs() = 0;

protected:
    ~IParticleSystem() = default;
};
