#pragma once

#include <memory>

// One node of the atlas packing tree: a free or used leaf, or a rectangle split in two children.
// Children are owned by their parent.
struct AtlasNode
{
    std::unique_ptr<AtlasNode> left;
    std::unique_ptr<AtlasNode> right;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    bool used = false;

    // Places a width x height rectangle with padding in the first free leaf, depth first and left
    // before right, splitting leaves as needed; with multipleOf4 split positions are whole blocks
    // of 4 pixels. Returns the leaf that now holds it, or null when nothing fits.
    AtlasNode* Insert(bool multipleOf4, float rectWidth, float rectHeight, float padding);
};
