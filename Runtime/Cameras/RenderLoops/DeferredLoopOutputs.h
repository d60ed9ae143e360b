#pragma once

class RenderTexture;

// What a deferred loop hands the rest of the camera render: the texture whose depth the later
// stages and the forward leftovers use, the depth-normals texture when the camera asked for it,
// and whether the depth source is a depth texture of its own rather than one sharing the camera
// target's depth. The textures live in the render loop's slots until its clean-up.
struct DeferredLoopOutputs
{
    RenderTexture* depthSource = nullptr;
    RenderTexture* depthNormals = nullptr;
    bool depthIsSeparate = false;
};
