#include "Classes/PlayerInterface/RegistrationLists.h"
#include "Classes/PlayerInterface/TestBindings.h"

#include "Classes/Display/DisplayManager.h"
#include "Classes/Networking/WWWConnection.h"
#include "Classes/ZolvaAppController.h"
#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Audio/AudioRegistration.h"
#include "Runtime/Cameras/CamerasRegistration.h"
#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/GameServices/GameServicesRegistration.h"
#include "Runtime/ImmediateGUI/ImmediateGUIRegistration.h"
#include "Runtime/Lighting/LightingRegistration.h"
#include "Runtime/Meshes/MeshesRegistration.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/Mono/MonoRegistration.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"
#include "Runtime/Navigation/NavigationRegistration.h"
#include "Runtime/Networking/NetworkingRegistration.h"
#include "Runtime/ObjectModel/ObjectModelRegistration.h"
#include "Runtime/Particles/ParticlesRegistration.h"
#include "Runtime/Physics2D/ColliderShapes.h"
#include "Runtime/Physics2D/Physics2DRegistration.h"
#include "Runtime/Physics3D/Physics3DRegistration.h"
#include "Runtime/Player/PlayerRegistration.h"
#include "Runtime/Player/ScriptBindings/DisplayBindingHooks.h"
#include "Runtime/Serialization/SerializationRegistration.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Terrain/Physics/TerrainPhysicsRegistration.h"
#include "Runtime/Terrain/TerrainRegistration.h"
#include "Runtime/Text/TextRegistration.h"
#include "Runtime/Textures/TexturesRegistration.h"
#include "Runtime/UI/UIRegistration.h"

namespace
{
void CheckInternalCallBindings()
{
    ReportUnregisteredEngineInternalCalls();
}

// The one screen's surface; none before the main display is up.
ZolvaDisplaySurfaceBase* MainDisplaySurface()
{
    ZolvaAppController* controller = GetAppController();
    return controller != nullptr && controller->mainDisplay() != nullptr ? controller->mainDisplay()->surface() : nullptr;
}

void MainDisplayRenderingResolution(void*, int& width, int& height)
{
    const ZolvaDisplaySurfaceBase* surface = MainDisplaySurface();
    width = surface != nullptr ? int(surface->renderWidth) : 0;
    height = surface != nullptr ? int(surface->renderHeight) : 0;
}

void MainDisplayNativeSurfaces(void*, void*& colorSurface, void*& depthSurface)
{
    const ZolvaDisplaySurfaceBase* surface = MainDisplaySurface();
    colorSurface = surface != nullptr ? surface->renderColorSurface : nullptr;
    depthSurface = surface != nullptr ? surface->renderDepthSurface : nullptr;
}

// What only the shell joins: the 2D colliders' view of the renderers and sprites (two libraries
// that do not see each other), the web connection, the check of the bound internal calls, the
// scripts' view of the displays and the end-to-end tests' own calls.
void RegisterShell(RegistrationStage stage)
{
    switch (stage)
    {
        case RegistrationStage::kHooks:
        {
            Collider2DRendererHooks colliderHooks = GetCollider2DRendererHooks();
            colliderHooks.calculateLocalAABBOfRenderer = &CalculateLocalAABBOfRenderer;
            colliderHooks.generateSpriteOutline = &GenerateSpriteRendererOutline;
            SetCollider2DRendererHooks(colliderHooks);
            InstallWWWConnectionFunctions();
            GetGlobalCallbacks().initEngineNoGraphics.Register(&CheckInternalCallBindings);
            break;
        }
        case RegistrationStage::kScriptBindings:
        {
            DisplayBindingHooks displayHooks;
            displayHooks.renderingResolution = &MainDisplayRenderingResolution;
            displayHooks.nativeSurfaces = &MainDisplayNativeSurfaces;
            SetDisplayBindingHooks(displayHooks);
            RegisterTestBindings();
            break;
        }
        case RegistrationStage::kClasses:
        case RegistrationStage::kModules:
            break;
    }
}

// One line per library. The optional modules start in this order, and a module's start-up
// registers callbacks in lists it shares with others (the particles' and the text's steps after
// a scene load), so the cameras' occlusion and VR modules keep their place after the modules that
// draw through them; what the other stages register does not depend on the order.
void (*const kLibraries[])(RegistrationStage) = {
    &RegisterObjectModel,
    &RegisterSerialization,
    &RegisterMono,
    &RegisterPlayer,
    &RegisterTextures,
    &RegisterShaders,
    &RegisterMeshes,
    &RegisterPhysics3D,
    &RegisterAnimation,
    &RegisterTerrain,
    &RegisterTerrainPhysics,
    &RegisterPhysics2D,
    &RegisterParticles,
    &RegisterText,
    &RegisterUI,
    &RegisterAudio,
    &RegisterCameras,
    &RegisterImmediateGUI,
    &RegisterNetworking,
    &RegisterGameServices,
    &RegisterLighting,
    &RegisterNavigation,
    &RegisterShell,
};

const RegistrationStage kStages[] = {RegistrationStage::kClasses, RegistrationStage::kModules, RegistrationStage::kHooks,
                                     RegistrationStage::kScriptBindings};
} // namespace

void RegisterProjectStage(RegistrationStage stage)
{
    for (void (*registerLibrary)(RegistrationStage) : kLibraries)
        registerLibrary(stage);
}

void RegisterProjectLists()
{
    for (RegistrationStage stage : kStages)
        RegisterProjectStage(stage);
}
