#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Utilities/GUID.h"
#include "Runtime/Lighting/RealtimeGI/SortedKeyArray.h"
#include "Runtime/ObjectModel/PPtr.h"

class Texture2D;

// The GI debug view: one realtime-GI texture of one GI system drawn as an overlay after a camera
// renders, with the bounds of the renderer or terrain owning the system, optionally stepping
// through the scene's GI renderers at an interval. One process-wide settings record, made at
// engine start-up and freed at shut-down (label "GI"); nothing in the player changes its
// settings, so with the defaults Draw returns before drawing. Main thread only.
class GIDebugVisualization
{
public:
    GIDebugVisualization() = default;
    ~GIDebugVisualization();
    GIDebugVisualization(const GIDebugVisualization&) = delete;
    GIDebugVisualization& operator=(const GIDebugVisualization&) = delete;

    // The per-camera step: while playing with a GI runtime, cycles when due, rebuilds the texture
    // when its content hash changed and draws the target's bounds and the texture with the
    // record's filter mode (restored afterwards). True when it drew; a missing target or texture
    // draws nothing and logs nothing.
    bool Draw();
    // Moves the selection by step candidates of the scene mapping's GI renderers (a terrain split
    // into chunks counts once), wrapping around.
    void CycleSystem(int step);

    // The renderer or terrain whose system is shown (0: none).
    PPtr<Object> target;
    // The GI texture kind shown (see GIRuntimeManager::CreateGIDebugTexture).
    int32_t textureType = 3;
    // The shown system's input system hash.
    Hash128 systemHash;
    // The content hash of the texture last built, and that texture (owned).
    GIKey textureHash;
    PPtr<Texture2D> texture;
    int32_t filterMode = 0;
    bool cycleEnabled = false;
    bool cyclePaused = false;
    int32_t currentIndex = 0;
    float cycleInterval = 2.0f;
    double nextCycleTime = 0.0;
};

// The record between engine start-up and shut-down; null outside.
bool HasGIDebugVisualization();
GIDebugVisualization* GetGIDebugVisualization();
// The camera's step: the record's Draw when the record exists.
void DrawGIDebugVisualization();
