#pragma once

#include "Runtime/ObjectModel/Behaviour.h"

// A component of the terrain's class ID, so that the GI glue's terrain lookups find it: the
// terrain module is not part of this build.
class FakeTerrain final : public Behaviour
{
public:
    enum
    {
        kClassID = 218
    };

    explicit FakeTerrain(MemLabelId label) : Behaviour(label) {}
    int GetClassIDVirtual() const override { return kClassID; }
    void AddToManager() override {}
    void RemoveFromManager() override {}

    static void InstallClassCallbacks() { Object::RegisterClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }

private:
    static void RegisterClass()
    {
        Object::RegisterClass(kClassID, kBehaviourClassID, "Terrain", sizeof(FakeTerrain), &Object::ProduceHelper<FakeTerrain>, false);
    }
};
