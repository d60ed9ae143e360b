/*
 * Holds the shell's process-wide flags; ResetShellFlags clears the version flags with the rest, so
 * ComputeOSVersionFlags has to run again before they are read.
 */
#include "Classes/ShellFlags.h"

#include "Platform/Foundation/SystemLog.h"
#include "Platform/UIKit/UIDevice.h"

bool gyroscopeEnabled = false;
bool osAtLeast7_0 = false;
bool osAtLeast8_0 = false;
bool osAtLeast8_1 = false;
bool graphicsReady = false;
bool engineReady = false;
bool presentSuppressed = false;
bool resignedActive = false;
bool startScheduled = false;

void ComputeOSVersionFlags()
{
    const char* version = UIDevice::current().systemVersion().c_str();
    // An equal version counts: "8.0" sets the first two flags but not osAtLeast8_1.
    osAtLeast7_0 = CompareVersionStrings(version, "7.0") >= 0;
    osAtLeast8_0 = CompareVersionStrings(version, "8.0") >= 0;
    osAtLeast8_1 = CompareVersionStrings(version, "8.1") >= 0;
}

void ResetShellFlags()
{
    gyroscopeEnabled = osAtLeast7_0 = osAtLeast8_0 = osAtLeast8_1 = false;
    graphicsReady = engineReady = presentSuppressed = resignedActive = startScheduled = false;
}
