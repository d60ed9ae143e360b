#include "Runtime/CoreServices/System/SystemInfo.h"

#include <unistd.h>

int GetPhysicalCPUCount()
{
    static const int s_Count = [] {
        long count = sysconf(_SC_NPROCESSORS_ONLN);
        return count > 0 ? int(count) : 1;
    }();
    return s_Count;
}
