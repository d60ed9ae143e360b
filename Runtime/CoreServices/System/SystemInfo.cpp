#include "Runtime/CoreServices/System/SystemInfo.h"

#include <sched.h>
#include <unistd.h>

int GetPhysicalCPUCount()
{
    // The processors this process may run on: a process confined to some of the machine's cores
    // (a container, taskset) would otherwise start more workers than it can run at once, and
    // they would take turns on its cores.
    static const int s_Count = [] {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0 && CPU_COUNT(&allowed) > 0)
            return CPU_COUNT(&allowed);
        long count = sysconf(_SC_NPROCESSORS_ONLN);
        return count > 0 ? int(count) : 1;
    }();
    return s_Count;
}
