#pragma once

#include "Runtime/Cameras/RenderLoops/DeferredLoopOutputs.h"
#include "Runtime/Cameras/RenderLoops/RenderObjectData.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

struct ActiveLights;
struct RenderLoop;

// The opaque objects of a deferred-shading camera (rendering path 3): their "DEFERRED" passes into
// the four "Deferred GBuffer" targets (slots 10 to 13; in HDR the camera target stands for target
// 3) marking the stencil, then every visible light with the deferred light material into the
// accumulation target, then, without HDR, its composition into the camera target. Objects whose
// shader has no deferred subshader are appended to leftovers for the forward loop. Without a
// light material nothing is drawn and nothing is left over. Fires camera events 4 to 9. Main
// thread, inside a camera render.
void RenderDeferredShadingLoop(RenderLoop& loop, dynamic_array<RenderObjectData>& objects,
                               dynamic_array<RenderObjectData>& leftovers, const ActiveLights& lights,
                               DeferredLoopOutputs& outputs);
