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
namespace TextRendering
{
class ITextRendering;
}

// X(Type, Name) once per interface.
#define ZOLVA_MODULE_INTERFACES(X)                                    \
    X(IPhysics, IPhysics)                                             \
    X(IRaycast, IRaycast)                                             \
    X(IPhysics2D, IPhysics2D)                                         \
    X(IAudio, IAudio)                                                 \
    X(IAnimation, IAnimation)                                         \
    X(IAnimationStateNetworkProvider, IAnimationStateNetworkProvider) \
    X(IParticleSystem, IParticleSystem)                               \
    X(ITerrainManager, ITerrainManager)                               \
    X(ITerrainPhysics, ITerrainPhysics)                               \
    X(TextRendering::ITextRendering, ITextRendering)                  \
    X(IUmbra, IUmbra)                                                 \
    X(IEnlighten, IEnlighten)                                         \
    X(IVRDevice, IVRDevice)

#define ZOLVA_DECLARE_MODULE_INTERFACE(Type, Name) \
    Type* Get##Name();                             \
    void Set##Name(Type* instance);
ZOLVA_MODULE_INTERFACES(ZOLVA_DECLARE_MODULE_INTERFACE)
#undef ZOLVA_DECLARE_MODULE_INTERFACE

// No module of this build provides these; they always read null.
GISceneManagerClient* GetGISceneManagerClient();
FrameLoopHook* GetFrameLoopHook();
