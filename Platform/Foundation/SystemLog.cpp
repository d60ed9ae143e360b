/*
 * Passes printf-style messages to syslog at notice level and compares dotted version numbers.
 */
#include "Platform/Foundation/SystemLog.h"

#include <cstdlib>
#include <syslog.h>

void SystemLogV(const char* format, va_list args)
{
    vsyslog(LOG_USER | LOG_NOTICE, format, args);
}

void SystemLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    SystemLogV(format, args);
    va_end(args);
}

// Compares part by part as numbers, so "1.10" is above "1.9"; an absent part counts as 0, making
// "1.2" equal to "1.2.0". Text after a part's digits is skipped up to the next dot.
int CompareVersionStrings(const char* a, const char* b)
{
    while (*a || *b)
    {
        char* endA = nullptr;
        char* endB = nullptr;
        const unsigned long partA = *a ? strtoul(a, &endA, 10) : 0;
        const unsigned long partB = *b ? strtoul(b, &endB, 10) : 0;
        if (partA != partB)
            return partA < partB ? -1 : 1;
        a = endA ? endA : a;
        b = endB ? endB : b;
        while (*a && *a != '.')
            ++a;
        while (*b && *b != '.')
            ++b;
        if (*a == '.')
            ++a;
        if (*b == '.')
            ++b;
    }
    return 0;
}
