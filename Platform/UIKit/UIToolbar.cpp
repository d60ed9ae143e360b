/*
 * Swaps the bar's items, detaching an old custom view only while it still sits in this bar, since
 * another may have taken it.
 */
#include "Platform/UIKit/UIToolbar.h"

void UIToolbar::setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items)
{
    for (const auto& item : m_Items)
    {
        if (item->customView() != nullptr && item->customView()->superview() == this)
            item->customView()->removeFromSuperview();
    }
    m_Items = std::move(items);
    for (const auto& item : m_Items)
    {
        if (UIView* view = item->customView())
            addSubview(view->shared_from_this());
    }
}
