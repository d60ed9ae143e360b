/*
 * Builds, combines and inverts plain transform values in the row-vector convention, and maps
 * interface orientations to angles, without any shared state.
 */
#include "Platform/UIKit/UIGeometry.h"

#include <cmath>

CGAffineTransform CGAffineTransformMakeRotation(double angle)
{
    const double c = cos(angle);
    const double s = sin(angle);
    // A quarter turn sends (1, 0) to (0, 1), which is clockwise on screen because y grows
    // downwards.
    return {c, s, -s, c, 0, 0};
}

CGAffineTransform CGAffineTransformConcat(CGAffineTransform t1, CGAffineTransform t2)
{
    return {t1.a * t2.a + t1.b * t2.c,
            t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c,
            t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx,
            t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

CGAffineTransform CGAffineTransformInvert(CGAffineTransform t)
{
    const double det = t.a * t.d - t.b * t.c;
    if (det == 0)
        return t;
    const double a = t.d / det;
    const double b = -t.b / det;
    const double c = -t.c / det;
    const double d = t.a / det;
    // The translation is undone through the inverted linear part: scale 2 with tx 10 inverts to
    // scale 0.5 with tx -5.
    return {a, b, c, d, -(t.tx * a + t.ty * c), -(t.tx * b + t.ty * d)};
}

double UIInterfaceOrientationAngle(int64_t o)
{
    switch (o)
    {
        case UIInterfaceOrientationPortraitUpsideDown:
            return M_PI;
        case UIInterfaceOrientationLandscapeRight:
            return M_PI / 2;
        case UIInterfaceOrientationLandscapeLeft:
            return -M_PI / 2;
        default:
            return 0;
    }
}
