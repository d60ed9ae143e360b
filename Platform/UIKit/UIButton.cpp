/*
 * Resolves a title per control state, falling back to the normal one, and keeps actions as a flat
 * list that control events filter by mask, in the order added.
 */
#include "Platform/UIKit/UIButton.h"

std::shared_ptr<UIButton> UIButton::buttonWithType(int64_t type)
{
    return std::make_shared<UIButton>(type);
}

std::string UIButton::titleForState(uint32_t state) const
{
    auto found = m_Titles.find(state);
    if (found == m_Titles.end())
        found = m_Titles.find(UIControlStateNormal);
    return found != m_Titles.end() ? found->second : std::string();
}

void UIButton::addTarget(const void* target, std::function<void()> action, uint32_t events)
{
    m_Targets.push_back({target, std::move(action), events});
}

void UIButton::removeTarget(const void* target)
{
    // Every entry with this pointer goes, whatever its event mask, so a target added several times
    // is dropped in one call.
    std::erase_if(m_Targets, [target](const Target& entry) { return entry.target == target; });
}

void UIButton::sendActionsForControlEvents(uint32_t events)
{
    // An action may change the targets: it runs from a copy.
    const std::vector<Target> targets = m_Targets;
    for (const Target& entry : targets)
    {
        if ((entry.events & events) != 0)
            entry.action();
    }
}
