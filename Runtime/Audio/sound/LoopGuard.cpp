/*
 * Times a loop from the guard's construction and ends the process once a Check finds the limit
 * passed.
 */
#include "Runtime/Audio/sound/LoopGuard.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"

namespace
{
double NowSeconds()
{
    // A steady clock never runs backwards, so a change of the system time can neither trip nor
    // delay the limit.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

LoopGuard::LoopGuard(const char* source) : m_Source(source),
                                           m_Start(NowSeconds())
{
}

void LoopGuard::Check(int line) const
{
    if (NowSeconds() - m_Start <= 15.0)
        return;
    std::string text = Format("Stuck in loop at %s line %d", m_Source, line);
    std::printf("%s\n", text.c_str());
    ErrorString(text.c_str());
    std::exit(1);
}
