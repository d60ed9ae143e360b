/*
 * Maintains the view tree and answers questions about it: size changes flow down from parent to
 * child, while window lookup and point conversion climb the superview links. Parents own children
 * through shared pointers and children point back without owning, so each change to the list must
 * also update m_Superview. Layout is only marked when something changes and runs later in
 * layoutIfNeeded.
 */
#include "Platform/UIKit/UIView.h"

#include <algorithm>

#include "Platform/UIKit/UIWindow.h"

bool UIView::s_AnimationsEnabled = true;

UIView::UIView(CGRect frame) : m_Frame(frame) {}

UIView::~UIView()
{
    // Subviews held elsewhere outlive this view, so their back pointers are cleared.
    for (auto& sub : m_Subviews)
        sub->m_Superview = nullptr;
}

void UIView::setFrame(CGRect frame)
{
    const CGSize old = m_Frame.size;
    m_Frame = frame;
    // A pure move leaves subviews alone, as their frames are relative to this view.
    if (old.width == frame.size.width && old.height == frame.size.height)
        return;
    m_NeedsLayout = true;
    const double dw = frame.size.width - old.width;
    const double dh = frame.size.height - old.height;
    for (auto& sub : m_Subviews)
    {
        CGRect f = sub->frame();
        // Flexible sizes take the whole change: a parent going from 100 to 150 wide turns a
        // 40-wide subview into 90.
        if (sub->m_AutoresizingMask & UIViewAutoresizingFlexibleWidth)
            f.size.width += dw;
        if (sub->m_AutoresizingMask & UIViewAutoresizingFlexibleHeight)
            f.size.height += dh;
        sub->setFrame(f);
    }
}

void UIView::setBounds(CGRect bounds)
{
    setFrame({m_Frame.origin, bounds.size});
}

void UIView::addSubview(const std::shared_ptr<UIView>& view)
{
    if (!view || view.get() == this)
        return;
    // The argument may refer to an entry in the old parent's list, so a copy keeps the view alive
    // through the removal.
    std::shared_ptr<UIView> keep = view;
    keep->removeFromSuperview();
    keep->m_Superview = this;
    m_Subviews.push_back(keep);
    keep->m_NeedsLayout = true;
}

void UIView::removeFromSuperview()
{
    if (!m_Superview)
        return;
    auto& siblings = m_Superview->m_Subviews;
    UIView* self = this;
    m_Superview = nullptr;
    // The erase may drop the last reference to this view, so nothing touches it afterwards.
    std::erase_if(siblings, [self](const std::shared_ptr<UIView>& v) { return v.get() == self; });
}

void UIView::bringSubviewToFront(const UIView* view)
{
    auto it = std::find_if(m_Subviews.begin(), m_Subviews.end(),
                           [view](const std::shared_ptr<UIView>& v) { return v.get() == view; });
    if (it == m_Subviews.end())
        return;
    // Moves one entry to the end and keeps the order of the rest: A B C D becomes A C D B for B.
    std::rotate(it, it + 1, m_Subviews.end());
}

UIWindow* UIView::window() const
{
    const UIView* v = this;
    while (v->m_Superview)
        v = v->m_Superview;
    // The cast gives null when the root is not a window, as in a detached tree.
    return dynamic_cast<UIWindow*>(const_cast<UIView*>(v));
}

void UIView::layoutIfNeeded()
{
    if (m_NeedsLayout)
    {
        // Cleared before the call, so a setNeedsLayout made inside layoutSubviews survives for the
        // next pass.
        m_NeedsLayout = false;
        layoutSubviews();
    }
    // Layout may change the list, so iterate over a copy.
    const auto subviews = m_Subviews;
    for (auto& sub : subviews)
        sub->layoutIfNeeded();
}

std::shared_ptr<UIView> UIView::snapshotViewAfterScreenUpdates(bool)
{
    return std::make_shared<UIView>(m_Frame);
}

UIView* UIView::hitTest(CGPoint point)
{
    if (!userInteractionEnabled || !bounds().Contains(point))
        return nullptr;
    // Later subviews are in front, so they are tried first. A view that refuses the point also
    // hides its subviews from it, even those extending past its bounds.
    for (auto it = m_Subviews.rbegin(); it != m_Subviews.rend(); ++it)
    {
        const CGRect f = (*it)->frame();
        if (UIView* hit = (*it)->hitTest({point.x - f.origin.x, point.y - f.origin.y}))
            return hit;
    }
    return this;
}

CGPoint UIView::convertPointFromWindow(CGPoint point) const
{
    // Stops at the root without subtracting its origin, since window coordinates start there.
    // Offsets of (10, 20) and (5, 5) on the way turn (100, 100) into (85, 75).
    for (const UIView* v = this; v && v->m_Superview; v = v->m_Superview)
    {
        point.x -= v->m_Frame.origin.x;
        point.y -= v->m_Frame.origin.y;
    }
    return point;
}

CGPoint UITouch::locationInView(const UIView* view) const
{
    return view ? view->convertPointFromWindow(m_Location) : m_Location;
}

CGPoint UITouch::previousLocationInView(const UIView* view) const
{
    return view ? view->convertPointFromWindow(m_PreviousLocation) : m_PreviousLocation;
}
