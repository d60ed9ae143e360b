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


#undef ZOLVA_PARTICLE_SWITCH_MODULE

