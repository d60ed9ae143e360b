/*
 * Presents the share sheet as a dialog panel on the system overlay. Appearing logs the sheet and
 * shows the panel, a button leads to Complete(), and disappearing takes the panel down. The
 * panel's handler holds a bare pointer to the controller, so the two must be parted before the
 * controller goes.
 */
#include "Platform/UIKit/UIActivityViewController.h"

#include "Platform/Foundation/DeviceLog.h"
#include "Platform/UIKit/UIDevice.h"

const char* const UIActivityTypeAssignToContact = "AssignToContact";
const char* const UIActivityTypePrint = "Print";
const char* const UIActivityTypeCopyToPasteboard = "CopyToPasteboard";

namespace
{
// The texts a and b become "a", "b" with their quotes; an empty list gives an empty string.
std::string JoinQuoted(const std::vector<std::string>& texts)
{
    std::string joined;
    for (const std::string& text : texts)
        joined += (joined.empty() ? "\"" : ", \"") + text + "\"";
    return joined;
}
}

UIActivityViewController::UIActivityViewController(std::vector<std::string> activityItems) : m_Items(std::move(activityItems))
{
    if (UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiomPad)
        m_Popover = std::make_unique<UIPopoverPresentationController>();
}

UIActivityViewController::~UIActivityViewController()
{
    // Cuts the panel's handler off from this object if the sheet is still up. In a destructor the
    // call runs this class's own version.
    viewDidDisappear(false);
}

void UIActivityViewController::viewDidAppear(bool animated)
{
    std::string place;
    if (m_Popover)
    {
        const CGRect rect = m_Popover->sourceRect();
        char text[128];
        snprintf(text, sizeof(text), " in a popover at (%g, %g, %g, %g)", rect.origin.x, rect.origin.y, rect.size.width,
                 rect.size.height);
        place = text;
    }
    DeviceLog("Share sheet for %s excluding %s%s", JoinQuoted(m_Items).c_str(), JoinQuoted(m_Excluded).c_str(), place.c_str());
    std::string text;
    for (const std::string& item : m_Items)
        text += (text.empty() ? "" : " ") + item;
    // Cancel is button 0 and Copy button 1, so the comparison makes Copy the one that completes.
    m_Panel = std::make_shared<UIDialogPanel>("Share", text, std::vector<std::string>{"Cancel", "Copy"},
                                              [this](UIDialogPanel&, size_t button) { Complete(button == 1); });
    UISystemOverlay::Shared().Show(m_Panel);
}

void UIActivityViewController::viewDidDisappear(bool animated)
{
    // Already taken down or never shown: a dismissal followed by the destructor comes here twice.
    if (!m_Panel)
        return;
    m_Panel->ClearHandler();
    UISystemOverlay::Shared().Dismiss(m_Panel.get());
    m_Panel.reset();
}

void UIActivityViewController::Complete(bool completed)
{
    // The handler may be replaced or this sheet released by what runs below: both are held here.
    const CompletionWithItemsHandler handler = m_Completion;
    // Members are not touched from here on, as the sheet may be gone.
    dismissViewControllerAnimated(true, nullptr);
    if (handler)
        handler(completed ? UIActivityTypeCopyToPasteboard : "", completed, {}, nullptr);
}
