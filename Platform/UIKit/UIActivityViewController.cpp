#include "Platform/UIKit/UIActivityViewController.h"

#include "Platform/Foundation/DeviceLog.h"
#include "Platform/UIKit/UIDevice.h"

const char* const UIActivityTypeAssignToContact = "AssignToContact";
const char* const UIActivityTypePrint = "Print";
const char* const UIActivityTypeCopyToPasteboard = "CopyToPasteboard";

namespace
{
bool s_CompletesSharing = true;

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

void UIActivityViewController::SetScriptedCompletion(bool completed)
{
    s_CompletesSharing = completed;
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
    performLater([this] { Complete(); });
}

void UIActivityViewController::Complete()
{
    // The handler may be replaced or this sheet released by what runs below: both are held here.
    const CompletionWithItemsHandler handler = m_Completion;
    const bool completed = s_CompletesSharing;
    dismissViewControllerAnimated(true, nullptr);
    if (handler)
        handler(completed ? UIActivityTypeCopyToPasteboard : "", completed, {}, nullptr);
}
