/*
 * Turns failing kit results into error log entries that name the call and its place, and passes
 * each result back unchanged, so a check can wrap a call inside an expression.
 */
#include "Runtime/Audio/SoundKitReport.h"

#include <string>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"

const char* GetSoundKitErrorText(SoundKit::Result result)
{
    return SoundKit::ErrorText(result);
}

SoundKit::Result ReportSoundKitResult(SoundKit::Result result, const char* source, int line, const char* call)
{
    if (result == SoundKit::kResultOK)
        return result;
    std::string text = Format("%s(%d) : Error executing %s (%s)", source, line, call, GetSoundKitErrorText(result));
    LogMessage(text.c_str(), 0, "", 16, kLogModeError, 0);
    return result;
}
