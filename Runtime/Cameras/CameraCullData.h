#pragma once

class Shader;

// One camera's cull record, built on the stack for each cull and read by the render that follows.
// Owned by whoever runs the cull; a record that was never culled renders nothing.
struct CameraCullData
{
    // Set once the camera's cull has run to its end.
    bool culled = false;
    // The rendering path the cull prepared for.
    int renderingPath = 1;
    // Replacement rendering: the shader (null for none) and the tag ID keying its subshaders, -1 none.
    Shader* replacementShader = nullptr;
    int replacementTag = -1;
};
