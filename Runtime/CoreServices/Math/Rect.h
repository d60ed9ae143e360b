/*
 * Holds an axis-aligned rectangle as a minimum corner and a size, so the far edges are computed on
 * each call and changing x or y moves the whole rectangle.
 */
#pragma once

#include "Runtime/CoreServices/Math/ValueTransfer.h"

struct Rectf
{
    float x, y, width, height;

    Rectf() = default;
    constexpr Rectf(float inX, float inY, float inWidth, float inHeight) : x(inX),
                                                                           y(inY),
                                                                           width(inWidth),
                                                                           height(inHeight) {}

    float GetXMax() const { return x + width; }
    float GetYMax() const { return y + height; }
    /* Half-open: with x = 0 and width = 10, px = 0 is inside and px = 10 is not, so rectangles
       meeting at an edge do not both claim it. A zero or negative size contains nothing. */
    bool Contains(float px, float py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    bool operator==(const Rectf& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }

    static const char* GetTypeString() { return "Rectf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
};

static_assert(sizeof(Rectf) == 16, "Rectf is serialized and passed to scripts by layout");
