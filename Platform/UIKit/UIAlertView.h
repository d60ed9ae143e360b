#pragma once

#include <string>
#include <vector>

// An alert with a title, a message and buttons, without a delegate. show() logs the alert on one
// line (title, message, buttons) and puts it over the game (UISystemOverlay), where the system
// keeps it until the user taps one of its buttons (or presses Return, the cancel button); then it
// goes, with a log line naming the button. The alert object itself may go at once after show().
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
