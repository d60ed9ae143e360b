#pragma once

struct ActiveLights;
struct LightmapTables;
struct SceneCullParams;
struct ShadowCullData;

// What the cameras and render loops need of the lighting code, which sits above them and installs
// the table when it registers. Without it a cull has no lights, no ambient light is set up and
// passes see no scene fog.
struct LightingHooks
{
    // Classifies and culls the light manager's lights for the view into lights (whose counts start
    // at zero), main directional light first.
    void (*cullLights)(const SceneCullParams& params, const ShadowCullData& shadowData, ActiveLights& lights) = nullptr;
    // The lightmap settings' tables for the per-renderer set-up.
    const LightmapTables* (*getLightmapTables)() = nullptr;
    // Writes the scene's ambient light to the device; the render loops call it before a camera's
    // passes draw.
    void (*setupAmbient)() = nullptr;
    // The scene's fog mode in effect (0 for none), for passes that take the scene's fog.
    int (*getSceneFogMode)() = nullptr;
};

// The table is copied; null removes it.
void SetLightingHooks(const LightingHooks* hooks);
// Null until installed.
const LightingHooks* GetLightingHooks();
