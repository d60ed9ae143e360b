#pragma once

#include "Runtime/Particles/ParticleSystemModule.h"

// The modules of a particle system that so far carry only their switch: each is stored as its
// "enabled" field and is updated by nothing yet; all are disabled by default.
#define ZOLVA_PARTICLE_SWITCH_MODULE(Name, enabledByDefault)           \
    class Name : public ParticleSystemModule                          \
    {                                                                 \
    public:                                                           \
        Name() : ParticleSystemModule(enabledByDefault) {}            \
        static const char* GetTypeString() { return #Name; }          \
        template<class TransferFunction>                              \
        void Transfer(TransferFunction& transfer)                     \
        {                                                             \
            TransferEnabled(transfer);                                \
        }                                                             \
    };

ZOLVA_PARTICLE_SWITCH_MODULE(SubModule, false)

#undef ZOLVA_PARTICLE_SWITCH_MODULE

// Collisions with planes (type 0) or the world (any other type). So far it carries what the
// world-collision raycast budget reads: the type and the world-mode quality, 0 (or less) high,
// 1 medium, 2 low.
class CollisionModule : public ParticleSystemModule
{
public:
    enum { kTypePlanes = 0, kTypeWorld = 1 };

    CollisionModule() : ParticleSystemModule(false), type(kTypePlanes), quality(0) {}

    bool IsWorld() const { return type != kTypePlanes; }

    int type;
    int quality;

    static const char* GetTypeString() { return "CollisionModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(type, "type");
        transfer.Transfer(quality, "quality");
    }
};
