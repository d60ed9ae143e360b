/*
 * Keeps one wall-clock time per start-up stage in a static array indexed by StartupStage;
 * MarkStartupStage fills it, AppendStartupMarks prints it, and zero stands for a stage not
 * reached.
 */
#include "Classes/PlayerInterface/StartupMarks.h"

#include <cstdio>
#include <ctime>

namespace
{
// Indexed by the enum value, so the names must follow the order of StartupStage; the assertion
// checks their number but not their order.
const char* const kStageNames[] = {"main", "runtime", "window", "managed", "engine", "display", "graphics", "scene"};
static_assert(sizeof(kStageNames) / sizeof(kStageNames[0]) == static_cast<size_t>(StartupStage::kCount));

long long s_Marks[static_cast<size_t>(StartupStage::kCount)] = {};

long long EpochMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000LL + now.tv_nsec / 1000;
}
} // namespace

void MarkStartupStage(StartupStage stage)
{
    long long& mark = s_Marks[static_cast<size_t>(stage)];
    // The first time counts: a relaunch after a failed window keeps the original marks.
    if (mark == 0)
        mark = EpochMicroseconds();
}

void AppendStartupMarks(char* text, unsigned long capacity)
{
    size_t used = 0;
    text[0] = '\0';
    for (size_t i = 0; i < static_cast<size_t>(StartupStage::kCount) && used < capacity; ++i)
    {
        if (s_Marks[i] == 0)
            continue;
        const int written = snprintf(text + used, capacity - used, " %s_epoch_us=%lld", kStageNames[i], s_Marks[i]);
        if (written < 0)
            break;
        // snprintf returns the untruncated length, so after a cut-off entry used is at least
        // capacity and the loop ends before capacity - used can wrap.
        used += static_cast<size_t>(written);
    }
}
