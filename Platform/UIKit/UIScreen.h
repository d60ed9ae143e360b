#pragma once

#include "Platform/UIKit/UIGeometry.h"

// The main screen. The back end sets its portrait size in points and its scale; bounds follow
// the interface orientation (landscape swaps width and height).
class UIScreen
{
public:
    static UIScreen& mainScreen();

    void Configure(CGSize portraitSize, double scale);
    CGSize portraitSize() const { return m_PortraitSize; }
    double scale() const { return m_Scale; }
    CGRect bounds() const;
    CGRect boundsForOrientation(int64_t orientation) const;

private:
    CGSize m_PortraitSize{768, 1024};
    double m_Scale = 1.0;
};
