/*
 * Converts between the orientation numbers 1 to 4 and quarter-turn transforms, and turns and
 * resizes a view to fit an orientation. RotationForOrientation is the base table that
 * RotationBetweenOrientations combines, and OrientationAfterTransform goes the opposite way with
 * tables that must agree with it.
 */
#include "Classes/UI/OrientationSupport.h"

#include <cmath>

#include "Classes/ShellFlags.h"
#include "Platform/UIKit/PlatformAssert.h"
#include "Platform/UIKit/UIView.h"
#include "Platform/UIKit/UIViewController.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"

int32_t SanitizeScreenOrientation(int32_t orientation)
{
    return orientation > 4 ? 1 : orientation;
}

int64_t SanitizeInterfaceOrientation(int64_t orientation)
{
    return orientation > 4 ? 1 : orientation;
}

CGAffineTransform RotationForOrientation(int64_t orientation)
{
    switch (orientation)
    {
        case 2:
            return CGAffineTransformMakeRotation(M_PI);
        case 3:
            return CGAffineTransformMakeRotation(M_PI / 2);
        case 4:
            return CGAffineTransformMakeRotation(-M_PI / 2);
        default:
            return CGAffineTransform{};
    }
}

CGAffineTransform RotationBetweenOrientations(int64_t from, int64_t to)
{
    // Undoes the first rotation, then applies the second: from 3 to 2 is -90 + 180 = 90 degrees.
    return CGAffineTransformConcat(CGAffineTransformInvert(RotationForOrientation(from)), RotationForOrientation(to));
}

int64_t OrientationAfterTransform(int64_t orientation, CGAffineTransform transform)
{
    const float angle = atan2f(static_cast<float>(transform.b), static_cast<float>(transform.a));
    // Rounding absorbs float error before the exact comparisons. An all-zero transform gives angle
    // 0 and so leaves the orientation unchanged.
    const int rotDeg = static_cast<int>(std::lround(angle * 57.29577951308232));
    if (!(rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180))
        PlatformAssertionFailure("Classes/UI/OrientationSupport",
                                 "rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180");
    if (rotDeg == 0)
        return orientation;
    if (orientation < 1 || orientation > 4)
    {
        ConsolePrintf("rotation unhandled: %d\n", rotDeg);
        return orientation;
    }
    // Indexed by orientation, with slot 0 unused: 90 degrees takes 1 to 3 and 3 to 2.
    static const int64_t kAfter90[5] = {0, 3, 4, 2, 1};
    static const int64_t kAfterMinus90[5] = {0, 4, 3, 1, 2};
    static const int64_t kAfter180[5] = {0, 2, 1, 4, 3};
    if (rotDeg == 90)
        return kAfter90[orientation];
    if (rotDeg == -90)
        return kAfterMinus90[orientation];
    return kAfter180[orientation];
}

void ApplyOrientationToView(UIViewController* controller, UIView* view, int64_t orientation)
{
    // From iOS 8 the window turns with the interface, so only the difference is applied; earlier
    // the view carries the whole rotation.
    const CGAffineTransform next =
        osAtLeast8_0 ? RotationBetweenOrientations(SanitizeInterfaceOrientation(controller->interfaceOrientation()), orientation)
                     : RotationForOrientation(orientation);
    const CGSize size = view->bounds().size;
    // The step from the old transform to the new one. A quarter turn makes 320x480 into 480x320;
    // applying the same transform again keeps the size.
    const CGAffineTransform m = CGAffineTransformConcat(CGAffineTransformInvert(view->transform()), next);
    view->setTransform(next);
    view->setBounds({{0, 0}, {std::fabs(size.width * m.a + size.height * m.c), std::fabs(size.width * m.b + size.height * m.d)}});
}
