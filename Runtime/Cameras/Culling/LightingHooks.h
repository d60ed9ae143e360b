#pragma once

struct ActiveLights;
struct LightmapTables;
struct SceneCullParams;

// What a camera's cull needs of the lighting code, which sits above the cameras and installs the
// table when it registers. Without it a cull has no lights.
struct LightingHooks
{
    // Classifies and culls the light manager's lights for the view into lights (whose counts start
    // at zero), main directional light first.
    void (*cullLights)(const SceneCullParams& params, ActiveLights& lights) = nullptr;
    // The lightmap settings' tables for the per-renderer set-up.
    const LightmapTables* (*getLightmapTables)() = nullptr;
};

// The table is copied; null removes it.
void SetLightingHooks(const LightingHooks* hooks);
// Null until installed.
const LightingHooks* GetLightingHooks();
