#pragma once

#include "Platform/GIKit/GIKitUpdateManager.h"

// The engine's GI kit update manager: the kit's multithreaded CPU update manager whose system
// factory makes the engine's AtlasedSystem. Owned by the GI runtime, which releases it through
// the kit (Release).
class GIUpdateManager final : public GIKit::MultithreadCpuUpdateManager
{
public:
    // Made through the kit's allocation hook ("GIUpdateManager (properties)"); null when the
    // allocation fails.
    static GIUpdateManager* Create(const GIKit::UpdateManagerProperties& properties);

    explicit GIUpdateManager(const GIKit::UpdateManagerProperties& properties);

protected:
    ~GIUpdateManager() override = default;
    // An AtlasedSystem from the kit's allocation hook ("AtlasedSystem"); null when the
    // allocation fails.
    GIKit::CpuSystem* CreateSystem() override;
};
