#pragma once

class Material;

// The light materials of the two deferred paths, made from the graphics settings' light shaders
// (rendering path 2: the legacy deferred one, 3: deferred shading) on first use, with their shader
// swapped when the setting changes. Hidden and never saved; kept for the process and forgotten at
// engine clean-up. Null without a usable shader (a shader with fewer than its two passes is
// logged and the material made before, if any, stays in use). Main thread.
Material* GetDeferredLightMaterial(int renderingPath);
