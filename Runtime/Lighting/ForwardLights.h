#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Memory/DynamicArray.h"

class GfxDevice;
struct ActiveLight;
struct ActiveLights;
struct ForwardLightsBlock;
struct ForwardLightsParams;
struct LightImportance;
struct Rectf;
struct RectInt;
struct SphericalHarmonicsL2;
struct VisibleNode;

// How the forward and vertex-lit passes are lit: the per-object choice of pixel, per-vertex and
// spherical-harmonics lights, and putting those lights on the device for a pass. The render loops
// reach these through LightingHooks. Main thread.

// Appends to blocks the forward light block of the node (a pointer-aligned ForwardLightsBlock
// followed by its pixel and then its vertex light pointers, which point into lights) and returns
// its byte offset. candidates (count of them) index lights, most important first. Vertex-only
// objects get up to the device's vertex-light limit (at most 8) of them and no harmonics; others
// get the main light, pixel lights up to the limit (important ones beyond it), up to four vertex
// lights and the rest in the harmonics, with the last pixel and vertex light faded between their
// neighbours' importances.
uint32_t BuildForwardLightsBlock(dynamic_array<uint8_t>& blocks, const LightImportance* candidates, int count,
                                 const ActiveLights& lights, const VisibleNode& node, const ForwardLightsParams& params);

// Adds the light, weighted, to sh as a directional light seen from the node's bounds centre,
// attenuated with the distance for local lights.
void AddLightToSH(const VisibleNode& node, const ActiveLight& light, float weight, SphericalHarmonicsL2& sh);

// The four per-vertex light built-ins and "VERTEXLIGHT_ON", then the main light's direction,
// matrix, keyword, colour and texture ("_LightColor0" zero without a main light).
void SetupForwardBaseLights(const ForwardLightsBlock& block);
// One additive pixel light: its position (direction for a directional light), matrix, keyword,
// texture and colour × fade.
void SetupForwardAddLight(const ActiveLight& light, float fade);
// The first count lights, up to the device's light limit, as fixed-function lights; the device's
// later lights are disabled.
void SetupVertexLights(int count, const ActiveLight* const* lights);

// The light's rectangle (viewport units) scaled into viewport, offset by its origin unless
// keepOrigin, rounded to pixels and mirrored as the target needs, as the device's scissor.
void SetLightScissorRect(const Rectf& rect, const RectInt& viewport, bool keepOrigin, GfxDevice& device);
// Scissors to rect, or turns scissoring off.
void SetLightScissorEnabled(bool enabled, const RectInt& rect, GfxDevice& device);
