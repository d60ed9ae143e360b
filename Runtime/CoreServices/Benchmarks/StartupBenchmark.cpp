// Runtime start-up and shutdown, timed over fresh processes: the runtime boots once per
// process, so each iteration starts this program in a child mode that initialises the runtime,
// cleans it up and exits. A child that exits at once gives the cost of the process itself; the
// difference is the runtime's.
#include <benchmark/benchmark.h>

#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

#include "Runtime/CoreServices/Startup/RuntimeInitialize.h"

extern char** environ;

namespace
{
const char kExitAtOnce[] = "--child-exit-at-once";
const char kStartRuntime[] = "--child-start-runtime";

bool RunChild(const char* mode)
{
    char self[] = "/proc/self/exe";
    char* argv[] = {self, const_cast<char*>(mode), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void RunChildren(benchmark::State& state, const char* mode)
{
    for (auto _ : state)
    {
        if (!RunChild(mode))
        {
            state.SkipWithError("the child process failed");
            break;
        }
    }
}

void BM_ProcessThatExitsAtOnce(benchmark::State& state)
{
    RunChildren(state, kExitAtOnce);
}
BENCHMARK(BM_ProcessThatExitsAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProcessThatStartsAndStopsTheRuntime(benchmark::State& state)
{
    RunChildren(state, kStartRuntime);
}
BENCHMARK(BM_ProcessThatStartsAndStopsTheRuntime)->Unit(benchmark::kMillisecond)->UseRealTime();
}

int main(int argc, char** argv)
{
    if (argc == 2 && strcmp(argv[1], kExitAtOnce) == 0)
        return 0;
    if (argc == 2 && strcmp(argv[1], kStartRuntime) == 0)
    {
        InitializeRuntime();
        CleanupRuntime();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
