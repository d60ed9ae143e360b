#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Lighting/Light.h"

// The one list of lights that are enabled in active game objects, in the order they were listed.
// Created when the render settings class starts and destroyed at its clean-up; it borrows the
// lights, each of which leaves the list before it dies. Main thread only; culling jobs read the
// list while the main thread waits for them.
class LightManager
{
public:
    LightManager();
    ~LightManager();
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    // Moves the light to the end of the list (linking it if it was not listed).
    void AddLight(Light& light);
    // Unlinks the light when it is listed.
    void RemoveLight(Light& light);

    // The listed lights of the type whose culling mask holds the layer, in list order.
    std::vector<Light*> GetLights(int type, int layer) const;

    // Calls function(light) for every listed light in list order; the list must not change meanwhile.
    template<class Function>
    void ForEach(Function function) const
    {
        for (const LightListLink* link = m_Head.next; link != &m_Head; link = link->next)
            function(*static_cast<const LightListNode*>(link)->owner);
    }
    int GetLightCount() const;

private:
    LightListLink m_Head;
};

void CreateLightManager();
void DestroyLightManager();
// Null outside the render settings class's lifetime.
LightManager* GetLightManagerPtr();

// Whether a light may light a camera with the culling mask: area lights and baked-only lights
// never do, nor lights of no shared layer or an intensity below 0.001, nor lights invalid to render.
bool IsLightActiveForCamera(const Light& light, uint32_t cameraCullingMask);
// Intensity × (0.3 r + 0.59 g + 0.11 b) of the colour.
float LightLuminance(const Light& light);
// The brightest of the lights by luminance, × 16 with shadows; render-mode-2 lights never win and
// the earliest of equals does. Null without a candidate.
Light* PickMainLight(Light* const* lights, size_t count);
// The brightest directional light of the list (intensity × the colour's luminance, × 16 with
// shadows; render-mode-2 lights never win, the earliest of equals does), or null. With
// cameraTest only lights that pass IsLightActiveForCamera with all layers count.
Light* FindMainLight(bool cameraTest);
