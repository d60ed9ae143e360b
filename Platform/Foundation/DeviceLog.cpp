/*
 * Formats a message into one line and, under a single mutex, gives it either to the observer or to
 * standard error and the system log.
 */
#include "Platform/Foundation/DeviceLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "Platform/Foundation/SystemLog.h"

namespace
{
std::mutex s_Mutex;
DeviceLogObserver s_Observer = nullptr;
}

void SetDeviceLogObserver(DeviceLogObserver observer)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_Observer = observer;
}

void DeviceLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring uses up an argument list, so the first vsnprintf gets a copy and the second the
    // original.
    va_copy(copy, args);
    const int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line(length > 0 ? size_t(length) : 0, '\0');
    if (length > 0)
        vsnprintf(line.data(), line.size() + 1, format, args);
    va_end(args);
    if (!line.empty() && line.back() == '\n')
        line.pop_back();

    std::lock_guard<std::mutex> lock(s_Mutex);
    if (s_Observer != nullptr)
    {
        s_Observer(line);
        return;
    }
    fprintf(stderr, "%s\n", line.c_str());
    // Passed as an argument, so percent signs in the text are not read as a format.
    SystemLog("%s", line.c_str());
}
