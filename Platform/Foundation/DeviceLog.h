#pragma once

#include <string>

// The developer log of the device (what its console shows): one line per call, a newline added
// when the text has none. Lines go to standard error and the system log, or only to the installed
// observer while there is one (tests read the lines there). Any thread; lines never interleave.
void DeviceLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives every line (without its newline) in place of the normal outputs; null restores them.
// The observer is called under the log's lock: it must not log itself.
using DeviceLogObserver = void (*)(const std::string& line);
void SetDeviceLogObserver(DeviceLogObserver observer);
