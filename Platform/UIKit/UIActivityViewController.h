#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UIKit/UIDialogPanel.h"
#include "Platform/UIKit/UIViewController.h"

struct PlatformError;

// Activity types a share sheet can offer or exclude.
extern const char* const UIActivityTypeAssignToContact;
extern const char* const UIActivityTypePrint;
extern const char* const UIActivityTypeCopyToPasteboard;

enum : uint64_t
{
    UIPopoverArrowDirectionAny = 15,
};

// Where a sheet shown as a popover points: a rectangle of a source view (borrowed, not owned).
class UIPopoverPresentationController
{
public:
    UIView* sourceView() const { return m_SourceView; }
    void setSourceView(UIView* view) { m_SourceView = view; }
    CGRect sourceRect() const { return m_SourceRect; }
    void setSourceRect(CGRect rect) { m_SourceRect = rect; }
    uint64_t permittedArrowDirections() const { return m_ArrowDirections; }
    void setPermittedArrowDirections(uint64_t directions) { m_ArrowDirections = directions; }

private:
    UIView* m_SourceView = nullptr;
    CGRect m_SourceRect;
    uint64_t m_ArrowDirections = UIPopoverArrowDirectionAny;
};

// The share sheet for text items. Once shown, the sheet logs its items and excluded types on one
// line and stands over the game as a small panel (UISystemOverlay) until the user picks: Copy
// takes it down and completes with the copy activity, Cancel (or Return) with no activity and not
// completed. Either way the completion handler is called after the sheet was dismissed.
class UIActivityViewController : public UIViewController
{
public:
    using CompletionWithItemsHandler = std::function<void(const std::string& activityType, bool completed,
                                                          const std::vector<std::string>& returnedItems,
                                                          const PlatformError* error)>;

    explicit UIActivityViewController(std::vector<std::string> activityItems);

    const std::vector<std::string>& activityItems() const { return m_Items; }
    const std::vector<std::string>& excludedActivityTypes() const { return m_Excluded; }
    void setExcludedActivityTypes(std::vector<std::string> types) { m_Excluded = std::move(types); }
    // The popover the sheet is shown in: only on a tablet (UIDevice's idiom), null elsewhere.
    UIPopoverPresentationController* popoverPresentationController() { return m_Popover.get(); }
    // Read when the sheet completes, so a handler installed after presenting is the one called.
    void setCompletionWithItemsHandler(CompletionWithItemsHandler handler) { m_Completion = std::move(handler); }

    ~UIActivityViewController() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // The panel while the sheet is up (null otherwise).
    UIDialogPanel* panel() const { return m_Panel.get(); }

private:
    void Complete(bool completed);

    std::vector<std::string> m_Items;
    std::vector<std::string> m_Excluded;
    std::unique_ptr<UIPopoverPresentationController> m_Popover;
    CompletionWithItemsHandler m_Completion;
    std::shared_ptr<UIDialogPanel> m_Panel;
};
