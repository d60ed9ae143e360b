#pragma once

#include "Runtime/Cameras/RenderLoops/DeferredLoopOutputs.h"
#include "Runtime/Cameras/RenderLoops/RenderObjectData.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

struct ActiveLights;
struct RenderLoop;

// The opaque objects of a legacy deferred (light pre-pass) camera, rendering path 2: their
// "PREPASSBASE" passes into "Deferred NormalsSpec" (slot 7) marking the stencil, every visible
// light into the "Light Buffer" (slot 8; a 16 x 16 "Fake Light Buffer" when no light drew), then
// their "PREPASSFINAL" passes into the camera target reading it as "_LightBuffer". Objects whose
// shader has no pre-pass subshader are appended to leftovers for the forward loop. Without a
// light material the lighting stage is skipped and the final pass reads plain white (black in
// HDR). Fires camera events 4 to 9. Main thread, inside a camera render.
void RenderLegacyDeferredLoop(RenderLoop& loop, dynamic_array<RenderObjectData>& objects,
                              dynamic_array<RenderObjectData>& leftovers, const ActiveLights& lights,
                              DeferredLoopOutputs& outputs);
