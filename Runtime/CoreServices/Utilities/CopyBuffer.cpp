/*
 * One function-local string, built on first use, backs both calls; returned references see later
 * sets.
 */
#include "Runtime/CoreServices/Utilities/CopyBuffer.h"

namespace
{
std::string& CopyBufferText()
{
    static std::string text;
    return text;
}
}

const std::string& GetSystemCopyBuffer()
{
    return CopyBufferText();
}

void SetSystemCopyBuffer(const std::string& text)
{
    CopyBufferText() = text;
}
