#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/UIKit/UIView.h"

enum : int64_t
{
    UIBarButtonSystemItemDone = 0,
    UIBarButtonSystemItemCancel = 1,
};

// An item of a toolbar: a system button that sends its action to its target when pressed, or
// an item showing a custom view. The target is an identity only (the action already knows its
// receiver); the action is copied.
class UIBarButtonItem
{
public:
    UIBarButtonItem(int64_t systemItem, const void* target, std::function<void()> action)
        : m_SystemItem(systemItem),
          m_Target(target),
          m_Action(std::move(action))
    {
    }
    explicit UIBarButtonItem(std::shared_ptr<UIView> customView) : m_CustomView(std::move(customView)) {}

    // -1 for a custom-view item.
    int64_t systemItem() const { return m_SystemItem; }
    const void* target() const { return m_Target; }
    UIView* customView() const { return m_CustomView.get(); }
    // A tap on the item: its action, when it has one.
    void press() const
    {
        if (m_Action)
            m_Action();
    }

private:
    int64_t m_SystemItem = -1;
    const void* m_Target = nullptr;
    std::function<void()> m_Action;
    std::shared_ptr<UIView> m_CustomView;
};

// A bar of items. Items are shared: the same item may sit in several lists.
class UIToolbar : public UIView
{
public:
    explicit UIToolbar(CGRect frame) : UIView(frame) {}

    const std::vector<std::shared_ptr<UIBarButtonItem>>& items() const { return m_Items; }
    // The custom views of the old items leave the bar; those of the new ones become subviews.
    void setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items);

private:
    std::vector<std::shared_ptr<UIBarButtonItem>> m_Items;
};
