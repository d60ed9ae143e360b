#pragma once

#include "Runtime/Cameras/RenderLoops/RenderObjectData.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

struct RenderLoop;

// Draws one record list with the forward lighting rules: chooses each object's subshader and the
// passes it needs, sorts the passes (the opaque or transparent order) and draws them, reusing an
// applied pass and batching consecutive draws while the pass state stays the same. Runs the render
// manager's renderables of the loop's queue range between the objects of their queues. Writes the
// chosen subshaders back into the records. Main thread, inside a camera render.
//   opaque: the opaque order (else back to front); clearFirst: clears the camera before drawing;
//   deferredLeftovers: the objects a deferred loop could not draw, none of which batch dynamically.
void DoForwardShaderRenderLoop(RenderLoop& loop, dynamic_array<RenderObjectData>& objects, bool opaque,
                               bool clearFirst, bool deferredLeftovers = false);

// The forward pass filter: a pass whose required options are not all enabled is refused; in
// vertex-lit fallback only "ALWAYS" and the vertex passes matching the lightmap state and encoding;
// otherwise "ALWAYS", "FORWARDBASE" and, with additive lights, "FORWARDADD".
bool IsForwardPassAccepted(int options, int requiredOptions, int passType, bool lightmapped, bool rgbm,
                           bool vertexLitFallback, bool hasAdditiveLights);
