/*
 * Builds a UIAlertView on the stack and shows it, keeping no handle to it afterwards.
 */
#include "Game/Native/MorvikAlert.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/UIKit/UIAlertView.h"

void MorvikShowAlert(const std::string& title, const std::string& message, const char* buttonKey)
{
    UIAlertView alert(title, message, Bundle::Main().localizedStringForKey(buttonKey, "", ""));
    alert.show();
}
