#pragma once

#include "Runtime/CoreServices/Startup/RegistrationStage.h"

// Hands the engine class list the installers of this subsystem's classes (quality settings,
// cameras, lens flares, halos, occlusion areas and portals). Call once before the engine registers
// its classes.
void RegisterCamerasClassInstallers();

// Installs what this subsystem fills in the lower libraries' hook slots: the firing of the global
// callback lists, the renderer scene's steps of the player loop and the player's per-frame camera
// entries (renderer updates before rendering, the cameras in the render step, the shaders'
// deferred checks after the frame). Call once at registration, after the player's own hooks are
// installed.
void RegisterCamerasPlayerHooks();

// Puts the renderers' steps into the global callback lists: the sprite renderers' default material
// is loaded by the list run after graphics start-up. Call once at registration.
void RegisterRendererGlobalCallbacks();

// The cameras' one registration entry: the functions above, the occlusion and VR modules and the
// camera internal calls.
void RegisterCameras(RegistrationStage stage);
