#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

// Written only during single-threaded start-up and shutdown; readers see stable pointers.
#define ZOLVA_MODULE_INTERFACE(Type, Name)                  \
    namespace { Type* g_##Name = nullptr; }                 \
    Type* Get##Name() { return g_##Name; }                  \
    void Set##Name(Type* instance) { g_##Name = instance; }

ZOLVA_MODULE_INTERFACE(IPhysics, IPhysics)
ZOLVA_MODULE_INTERFACE(IRaycast, IRaycast)
ZOLVA_MODULE_INTERFACE(IPhysics2D, IPhysics2D)
ZOLVA_MODULE_INTERFACE(IAudio, IAudio)
ZOLVA_MODULE_INTERFACE(IAnimation, IAnimation)
ZOLVA_MODULE_INTERFACE(IAnimationStateNetworkProvider, IAnimationStateNetworkProvider)
ZOLVA_MODULE_INTERFACE(IParticleSystem, IParticleSystem)
ZOLVA_MODULE_INTERFACE(ITerrainManager, ITerrainManager)
ZOLVA_MODULE_INTERFACE(ITerrainPhysics, ITerrainPhysics)
ZOLVA_MODULE_INTERFACE(TextRendering::ITextRendering, ITextRendering)
ZOLVA_MODULE_INTERFACE(IUmbra, IUmbra)
ZOLVA_MODULE_INTERFACE(IEnlighten, IEnlighten)
ZOLVA_MODULE_INTERFACE(IVRDevice, IVRDevice)

#undef ZOLVA_MODULE_INTERFACE

GISceneManagerClient* GetGISceneManagerClient()
{
    return nullptr;
}

FrameLoopHook* GetFrameLoopHook()
{
    return nullptr;
}
