/*
 * Turns an alert into a log line and a dialog panel that the system overlay keeps. The button
 * handler works from the panel it is handed and captures nothing of the alert, which is why the
 * alert may be destroyed while its panel is still up.
 */
#include "Platform/UIKit/UIAlertView.h"

#include "Platform/Foundation/DeviceLog.h"
#include "Platform/UIKit/UIDialogPanel.h"

UIAlertView::UIAlertView(std::string title, std::string message, std::string cancelButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : m_Title(std::move(title)),
      m_Message(std::move(message)),
      m_CancelButtonTitle(std::move(cancelButtonTitle)),
      m_OtherButtonTitles(std::move(otherButtonTitles))
{
}

void UIAlertView::show()
{
    std::string buttons = "[" + m_CancelButtonTitle + "]";
    for (const std::string& title : m_OtherButtonTitles)
        buttons += " [" + title + "]";
    DeviceLog("Alert \"%s\": \"%s\" %s", m_Title.c_str(), m_Message.c_str(), buttons.c_str());
    // The cancel button goes first and so has index 0; the others follow in their given order.
    std::vector<std::string> titles{m_CancelButtonTitle};
    titles.insert(titles.end(), m_OtherButtonTitles.begin(), m_OtherButtonTitles.end());
    // Kept by the overlay until a button is tapped; nobody is told which (no delegate).
    UISystemOverlay::Shared().Show(std::make_shared<UIDialogPanel>(m_Title, m_Message, std::move(titles), [](UIDialogPanel& panel, size_t button) {
        // Logged before Dismiss(), which may release the panel that the title and button text are
        // read from.
        DeviceLog("Alert \"%s\" closed with [%s]", panel.title().c_str(), panel.buttons()[button].c_str());
        UISystemOverlay::Shared().Dismiss(&panel);
    }));
}
