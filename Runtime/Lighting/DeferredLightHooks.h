#pragma once

struct LightingHooks;

// Fills the deferred loops' hooks: a light's drawing data and type keyword, the scene's ambient
// sky colour, the shadow fade and the light materials of the graphics settings.
void InstallDeferredLightHooks(LightingHooks& hooks);
