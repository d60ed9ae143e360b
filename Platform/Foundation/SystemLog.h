#pragma once

#include <cstdarg>

// The platform's system log (syslog on this platform, facility user, level notice).
void SystemLogV(const char* format, va_list args);
void SystemLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Numeric comparison of dotted version texts ("8.0" < "8.1" < "10.0"): -1, 0 or 1.
// Missing components count as 0; non-digit characters end a component.
int CompareVersionStrings(const char* a, const char* b);
