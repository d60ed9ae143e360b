#include "Platform/UIKit/UIAlertView.h"

#include "Platform/Foundation/DeviceLog.h"

UIAlertView::UIAlertView(std::string title, std::string message, std::string cancelButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : m_Title(std::move(title))
    , m_Message(std::move(message))
    , m_CancelButtonTitle(std::move(cancelButtonTitle))
    , m_OtherButtonTitles(std::move(otherButtonTitles))
{
}

void UIAlertView::show()
{
    std::string buttons = "[" + m_CancelButtonTitle + "]";
    for (const std::string& title : m_OtherButtonTitles)
        buttons += " [" + title + "]";
    DeviceLog("Alert \"%s\": \"%s\" %s", m_Title.c_str(), m_Message.c_str(), buttons.c_str());
}
