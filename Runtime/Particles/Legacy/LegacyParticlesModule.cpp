/*
 * Connects the legacy particle classes to engine start-up and to the frame.
 * RegisterModuleCallbacks_ParticlesLegacy puts the other two functions into a registration record,
 * through which the object model reaches them. One installs the class callbacks of six classes,
 * the other hooks UpdateLegacyParticleSystems into both the player loop and level integration.
 * Both hooks lead to the same step over the list of linked emitters.
 */
#include "Runtime/Particles/Legacy/LegacyParticlesModule.h"

#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"
#include "Runtime/Particles/Legacy/EllipsoidParticleEmitter.h"
#include "Runtime/Particles/Legacy/MeshParticleEmitter.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

void RegisterModuleClasses_ParticlesLegacy()
{
    Object::RegisterClassCallbacks(kParticleAnimatorClassID, &ParticleAnimator::RegisterClass, &ParticleAnimator::InitializeClass,
                                   nullptr, &ParticleAnimator::CleanupClass);
    Object::RegisterClassCallbacks(kEllipsoidParticleEmitterClassID, &EllipsoidParticleEmitter::RegisterClass,
                                   &EllipsoidParticleEmitter::InitializeClass, nullptr, &EllipsoidParticleEmitter::CleanupClass);
    // The renderer and the collider have no class-wide state to set up here, so they pass null
    // where the other four classes supply initialise and clean-up callbacks.
    Object::RegisterClassCallbacks(kParticleRendererClassID, &ParticleRenderer::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kWorldParticleColliderClassID, &WorldParticleCollider::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kMeshParticleEmitterClassID, &MeshParticleEmitter::RegisterClass,
                                   &MeshParticleEmitter::InitializeClass, nullptr, &MeshParticleEmitter::CleanupClass);
    // The base emitter may come after MeshParticleEmitter because that class's RegisterClass
    // registers the base itself when its record is still absent.
    Object::RegisterClassCallbacks(kParticleEmitterClassID, &ParticleEmitter::RegisterClass, &ParticleEmitter::InitializeClass,
                                   nullptr, &ParticleEmitter::CleanupClass);
}

void RegisterModuleCallbacks_ParticlesLegacy()
{
    EngineModuleRegistration registration;
    registration.registerClasses = &RegisterModuleClasses_ParticlesLegacy;
    registration.initialize = &ParticlesLegacyModule_Initialize;
    SetEngineModuleRegistration(kEngineModuleParticlesLegacy, registration);
}

void* ParticlesLegacyModule_Initialize(void* previous)
{
    SetPlayerLoopCallbacks(WithHook(GetPlayerLoopCallbacks(), &PlayerLoopCallbacks::legacyParticlesUpdate,
                                    &UpdateLegacyParticleSystems));
    // Legacy particles step once more while a level loads, once its objects are awake.
    GetGlobalCallbacks().levelIntegrate.Register(&UpdateLegacyParticleSystems);
    return previous;
}
