#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UIKit/UIView.h"

enum : int64_t
{
    UIButtonTypeCustom = 0,
    UIButtonTypeRoundedRect = 1,
};

enum : uint32_t
{
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1u << 0,
    UIControlStateDisabled = 1u << 1,
    UIControlStateSelected = 1u << 2,
};

enum : uint32_t
{
    UIControlEventTouchDown = 1u << 0,
    UIControlEventTouchUpInside = 1u << 6,
};

// A button: its type, a title per control state and the actions its control events send. Not
// drawn; touches reach it as control events through sendActionsForControlEvents. Main thread only.
class UIButton : public UIView
{
public:
    static std::shared_ptr<UIButton> buttonWithType(int64_t type);
    explicit UIButton(int64_t type) : m_Type(type) {}

    int64_t buttonType() const { return m_Type; }
    void setTitle(const std::string& title, uint32_t state) { m_Titles[state] = title; }
    // The state's title, else the normal one; empty without either.
    std::string titleForState(uint32_t state) const;

    // The action runs for every event of the mask; target (not owned) only names the pair for
    // removeTarget.
    void addTarget(const void* target, std::function<void()> action, uint32_t events);
    void removeTarget(const void* target);
    void sendActionsForControlEvents(uint32_t events);

private:
    struct Target
    {
        const void* target;
        std::function<void()> action;
        uint32_t events;
    };

    int64_t m_Type;
    std::map<uint32_t, std::string> m_Titles;
    std::vector<Target> m_Targets;
};
