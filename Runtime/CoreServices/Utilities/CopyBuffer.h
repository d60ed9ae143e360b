#pragma once

#include <string>

// The in-process copy buffer behind the immediate-mode GUI; not the system pasteboard.
// Main thread only.
const std::string& GetSystemCopyBuffer();
void SetSystemCopyBuffer(const std::string& text);
