#pragma once

#include <cstdint>

// Geometry of the view layer: points are doubles, y grows downwards.
struct CGPoint
{
    double x = 0, y = 0;
};

struct CGSize
{
    double width = 0, height = 0;
};

struct CGRect
{
    CGPoint origin;
    CGSize size;
    bool Contains(CGPoint p) const
    {
        return p.x >= origin.x && p.y >= origin.y && p.x < origin.x + size.width && p.y < origin.y + size.height;
    }
};

// [a b 0; c d 0; tx ty 1], row-vector convention: x' = a x + c y + tx, y' = b x + d y + ty.
struct CGAffineTransform
{
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

CGAffineTransform CGAffineTransformMakeRotation(double angle);
// t1 applied first, then t2.
CGAffineTransform CGAffineTransformConcat(CGAffineTransform t1, CGAffineTransform t2);
// A singular transform is answered unchanged.
CGAffineTransform CGAffineTransformInvert(CGAffineTransform t);

// Interface orientations and their masks (bit n for orientation n).
enum UIInterfaceOrientation : int64_t
{
    UIInterfaceOrientationUnknown = 0,
    UIInterfaceOrientationPortrait = 1,
    UIInterfaceOrientationPortraitUpsideDown = 2,
    UIInterfaceOrientationLandscapeRight = 3,
    UIInterfaceOrientationLandscapeLeft = 4,
};

enum : uint32_t
{
    UIInterfaceOrientationMaskPortrait = 1u << 1,
    UIInterfaceOrientationMaskPortraitUpsideDown = 1u << 2,
    UIInterfaceOrientationMaskLandscapeRight = 1u << 3,
    UIInterfaceOrientationMaskLandscapeLeft = 1u << 4,
    UIInterfaceOrientationMaskAll = 30,
};

inline bool UIInterfaceOrientationIsLandscape(int64_t o)
{
    return o == UIInterfaceOrientationLandscapeLeft || o == UIInterfaceOrientationLandscapeRight;
}

// The rotation of the interface in orientation o relative to portrait, as the stand-in's
// transition coordinator reports it: 0 for portrait, pi upside down, pi/2 landscape right,
// -pi/2 landscape left; 0 for unknown values.
double UIInterfaceOrientationAngle(int64_t o);
