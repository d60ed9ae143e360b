#pragma once

#include <cstdint>

#include "Platform/UIKit/UIGeometry.h"

class UIView;
class UIViewController;

// Orientation values above 4 become 1 (portrait); others are answered unchanged.
int32_t SanitizeScreenOrientation(int32_t orientation);
int64_t SanitizeInterfaceOrientation(int64_t orientation);
CGAffineTransform RotationForOrientation(int64_t orientation);
CGAffineTransform RotationBetweenOrientations(int64_t from, int64_t to);
// The orientation reached from n by the transform's rotation (a multiple of 90 degrees; any
// other angle is a programming error that stops the program).
int64_t OrientationAfterTransform(int64_t orientation, CGAffineTransform transform);
void ApplyOrientationToView(UIViewController* controller, UIView* view, int64_t orientation);
