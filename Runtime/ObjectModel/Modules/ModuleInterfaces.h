#pragma once

// Optional engine modules publish one object implementing an interface; the core reaches each
// through this registry. A null pointer means the module is absent or not started, and every
// caller tests for it.

class IPhysics;
class IRaycast;
class IPhysics2D;
class IAudio;
class IAnimation;
class IAnimationStateNetworkProvider;
class IParticleSystem;
class ITerrainManager;
class ITerrainPhysics;
class IUmbra;
class IEnlighten;
class IVRDevice;
class GISceneManagerClient;
class FrameLoopHook;
namespace TextRendering { class ITextRendering; }

#define ZOLVA_MODULE_INTERFACE(Type, Name) \
    Type* Get##Name();                      \
    void Set##Name(Type* instance);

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

// No module of this build provides these; they always read null.
GISceneManagerClient* GetGISceneManagerClient();
FrameLoopHook* GetFrameLoopHook();
