#pragma once

#include <string>
#include <vector>

// An alert with a title, a message and buttons, without a delegate. This platform has nobody to
// tap a button: show() logs the alert on one line (title, message, buttons) and the alert takes
// itself down at once, as if its cancel button was tapped. Nothing is kept after show().
class UIAlertView
{
public:
    UIAlertView(std::string title, std::string message, std::string cancelButtonTitle,
                std::vector<std::string> otherButtonTitles = {});

    void show();

private:
    std::string m_Title;
    std::string m_Message;
    std::string m_CancelButtonTitle;
    std::vector<std::string> m_OtherButtonTitles;
};
