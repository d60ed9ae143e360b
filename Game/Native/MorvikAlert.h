#pragma once

#include <string>

// Shows one of the game's store and share alerts: a title, a message and one cancel button whose
// text is the bundle's localized string for buttonKey ("Close" or "OK"), no delegate.
void MorvikShowAlert(const std::string& title, const std::string& message, const char* buttonKey);
