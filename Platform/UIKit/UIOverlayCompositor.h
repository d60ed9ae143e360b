#pragma once

#include <cstdint>

class UIOverlayCanvas;

struct UIOverlayRegion
{
    int x = 0, y = 0, width = 0, height = 0;
};

// Draws the system views' picture over a frame with OpenGL ES, in the context current on the
// calling thread: the region of the picture that holds something is uploaded and blended over
// the framebuffer, stretched from the picture's size to the framebuffer's. Every piece of state
// it touches (program, bindings, blending, tests, viewport) is put back as it was found, so the
// engine's device keeps its view of the context. Its program and texture belong to the context
// it made them in (contexts it cannot tell apart get them anew for each frame).
namespace UIOverlayCompositor
{
void Draw(const UIOverlayCanvas& picture, UIOverlayRegion region, uint32_t framebuffer, uint32_t width, uint32_t height);
}
