#pragma once

#include <cstdint>

#include "Platform/UIKit/UIView.h"

// A spinning activity indicator of a style (0 large white, 1 white, 2 gray). Not drawn on this
// platform: it only knows whether it spins.
class UIActivityIndicatorView : public UIView
{
public:
    // Sized as the style's indicator: 37 points square for the large one, else 20.
    explicit UIActivityIndicatorView(int64_t style);

    int64_t activityIndicatorViewStyle() const { return m_Style; }
    void startAnimating() { m_Animating = true; }
    void stopAnimating() { m_Animating = false; }
    bool isAnimating() const { return m_Animating; }

private:
    int64_t m_Style;
    bool m_Animating = false;
};
