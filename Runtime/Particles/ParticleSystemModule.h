#pragma once

// The most particles one system holds: a stored cap above it is read as this, and one span never
// emits more, so stored data cannot ask for more memory than this many particles take.
inline constexpr int kMaxParticlesPerSystem = 100000;

// Base of the sixteen particle modules. A module is updated only while enabled (the initial
// module counts as always enabled). Each module is owned by its particle system.
class ParticleSystemModule
{
public:
    explicit ParticleSystemModule(bool inEnabled) : enabled(inEnabled) {}
    virtual ~ParticleSystemModule() = default;

    bool GetEnabled() const { return enabled; }
    void SetEnabled(bool value) { enabled = value; }

    bool enabled;

protected:
    // Every module's stored form begins with this; the module's own fields follow.
    template<class TransferFunction>
    void TransferEnabled(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
    }
};
