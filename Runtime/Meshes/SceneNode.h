#pragma once

#include <cstdint>

class BaseRenderer;

// The culling record kept per renderer, by the renderer scene and beside every list of
// intermediate renderers; culling reads these arrays directly, so the layout is fixed at 32 bytes.
struct SceneNode
{
    SceneNode() = default;
    SceneNode(BaseRenderer* renderer_, int32_t layer_) : renderer(renderer_),
                                                         layer(layer_) {}

    // Null in a placeholder node of the renderer scene's static range.
    BaseRenderer* renderer = nullptr;
    int32_t layer = 0;
    // Object number in the baked occlusion data; -1 when the node is not part of it.
    int32_t occlusionIndex = -1;
    uint16_t lodDataIndex = 0;
    uint16_t lodGroupIndex = 0;
    // LOD levels the renderer belongs to; 0 outside a LOD group.
    uint32_t lodMask = 0;
    // A script on the game object receives "OnWillRenderObject".
    uint8_t needsWillRenderCallback = 0;
    // The handle is queued in the scene's dirty-bounds list.
    uint8_t boundsDirty = 0;
    // Removal was asked for while the scene was locked; culling skips the node.
    uint8_t pendingRemoval = 0;
};

static_assert(sizeof(void*) != 8 || sizeof(SceneNode) == 32, "culling reads scene nodes as 32-byte records");
