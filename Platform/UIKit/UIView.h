#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/UIKit/UIGeometry.h"
#include "Platform/UIKit/UITouch.h"

class UIWindow;

enum : uint32_t
{
    UIViewAutoresizingFlexibleWidth = 1u << 1,
    UIViewAutoresizingFlexibleHeight = 1u << 4,
};

enum : uint64_t
{
    UIAccessibilityTraitAllowsDirectInteraction = 1ull << 13,
};

// A rectangle of the screen that lays out subviews and receives touches. Views are shared:
// a superview keeps its subviews alive; a view knows its superview without owning it.
// Implemented: frame, bounds and transform (the transform is stored and reported, not applied
// to hit-testing), flexible-size autoresizing, deferred layout, hit-testing and touch delivery.
class UIView : public std::enable_shared_from_this<UIView>
{
public:
    explicit UIView(CGRect frame = {});
    virtual ~UIView();
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    CGRect frame() const { return m_Frame; }
    void setFrame(CGRect frame);
    CGRect bounds() const { return {{0, 0}, m_Frame.size}; }
    // Only the size of the bounds is kept; the origin is always (0, 0).
    void setBounds(CGRect bounds);
    // The frame's middle; setting it moves the frame.
    CGPoint center() const { return {m_Frame.origin.x + m_Frame.size.width / 2, m_Frame.origin.y + m_Frame.size.height / 2}; }
    void setCenter(CGPoint center)
    {
        setFrame({{center.x - m_Frame.size.width / 2, center.y - m_Frame.size.height / 2}, m_Frame.size});
    }
    CGAffineTransform transform() const { return m_Transform; }
    void setTransform(CGAffineTransform t) { m_Transform = t; }
    double contentScaleFactor() const { return m_ContentScaleFactor; }
    void setContentScaleFactor(double scale) { m_ContentScaleFactor = scale; }
    uint32_t autoresizingMask() const { return m_AutoresizingMask; }
    void setAutoresizingMask(uint32_t mask) { m_AutoresizingMask = mask; }

    bool multipleTouchEnabled = false;
    bool exclusiveTouch = false;
    bool userInteractionEnabled = true;
    bool isAccessibilityElement = false;
    // Stored only: this platform composes no view images, and a hidden view keeps its place.
    bool hidden = false;
    // Stored only: this platform lays views out by frame alone.
    bool translatesAutoresizingMaskIntoConstraints = true;
    bool autoresizesSubviews = true;
    uint64_t accessibilityTraits = 0;

    UIView* superview() const { return m_Superview; }
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return m_Subviews; }
    // Moves the view from its old superview (if any) to the end of this one's subviews.
    void addSubview(const std::shared_ptr<UIView>& view);
    void removeFromSuperview();
    void bringSubviewToFront(const UIView* view);
    // The window at the root of the view's superview chain, or null.
    UIWindow* window() const;

    void setNeedsLayout() { m_NeedsLayout = true; }
    bool needsLayout() const { return m_NeedsLayout; }
    // Runs layoutSubviews on this view when marked, then on every subview, depth first.
    void layoutIfNeeded();
    virtual void layoutSubviews() {}

    // A plain view of the same frame standing for this one's current image.
    virtual std::shared_ptr<UIView> snapshotViewAfterScreenUpdates(bool afterUpdates);

    // The deepest view under the point (in this view's coordinates) that takes touches.
    UIView* hitTest(CGPoint point);
    // From window coordinates into this view's coordinates.
    CGPoint convertPointFromWindow(CGPoint point) const;

    virtual void touchesBegan(const UITouchSet& touches, UIEvent* event) {}
    virtual void touchesMoved(const UITouchSet& touches, UIEvent* event) {}
    virtual void touchesEnded(const UITouchSet& touches, UIEvent* event) {}
    virtual void touchesCancelled(const UITouchSet& touches, UIEvent* event) {}

    static void setAnimationsEnabled(bool enabled) { s_AnimationsEnabled = enabled; }
    static bool areAnimationsEnabled() { return s_AnimationsEnabled; }

private:
    CGRect m_Frame;
    CGAffineTransform m_Transform;
    double m_ContentScaleFactor = 1.0;
    uint32_t m_AutoresizingMask = 0;
    bool m_NeedsLayout = true;
    UIView* m_Superview = nullptr;
    std::vector<std::shared_ptr<UIView>> m_Subviews;
    static bool s_AnimationsEnabled;
};
