#pragma once

#include <cstddef>

#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class ParticleSystem;
class ParticleSystemParticles;
struct ParticleSystemSettings;

// The kinds of sub-emitter, in the order of the module's fields.
enum SubEmitterKind
{
    kSubEmitterBirth = 0,
    kSubEmitterCollision = 1,
    kSubEmitterDeath = 2,
    kSubEmitterKindCount = 3
};

// Sub-emitters: up to two child systems emit while each particle lives (birth), two where a
// particle collides and two where one dies. The module holds the six references; the children are
// looked up afresh whenever they are needed, so a destroyed child just stops receiving particles.
class SubModule : public ParticleSystemModule
{
public:
    enum
    {
        kMaxPerKind = 2,
        kMaxSubEmitters = 6
    };

    SubModule() : ParticleSystemModule(false) {}

    // The live children of kind in slot order (missing ones skipped) into out; returns the count.
    // Any other kind gives none. Main thread: references may load their objects.
    int GetSubEmitters(int kind, ParticleSystem* (&out)[kMaxPerKind]) const;
    int GetSubEmitterCount(int kind) const;
    // Every live child in field order into out, cleared first; returns the count.
    int GetAllSubEmitters(ParticleSystem* (&out)[kMaxSubEmitters]) const;
    // Triggers each birth child for particles [from, to) over their last dt seconds of life, with
    // each particle's carry of fractional child particles. Inside the parent's update.
    static void UpdateBirth(ParticleSystem& parent, ParticleSystemParticles& particles, size_t from, size_t to, float dt);

    PPtr<ParticleSystem> subEmitterBirth;
    PPtr<ParticleSystem> subEmitterBirth1;
    PPtr<ParticleSystem> subEmitterCollision;
    PPtr<ParticleSystem> subEmitterCollision1;
    PPtr<ParticleSystem> subEmitterDeath;
    PPtr<ParticleSystem> subEmitterDeath1;

    static const char* GetTypeString() { return "SubModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(subEmitterBirth, "subEmitterBirth");
        transfer.Transfer(subEmitterBirth1, "subEmitterBirth1");
        transfer.Transfer(subEmitterCollision, "subEmitterCollision");
        transfer.Transfer(subEmitterCollision1, "subEmitterCollision1");
        transfer.Transfer(subEmitterDeath, "subEmitterDeath");
        transfer.Transfer(subEmitterDeath1, "subEmitterDeath1");
    }

private:
    const PPtr<ParticleSystem>& Slot(int index) const;
};
