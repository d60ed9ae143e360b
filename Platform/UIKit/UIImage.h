#pragma once

#include <cstdint>
#include <vector>

#include "Platform/UIKit/UIGeometry.h"

// An image as services hand it out: its size in points and its PNG encoding.
struct UIImage
{
    CGSize size;
    std::vector<uint8_t> png;
};

inline const std::vector<uint8_t>& UIImagePNGRepresentation(const UIImage& image)
{
    return image.png;
}
