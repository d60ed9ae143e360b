// Runs the player for a short and for a long scripted run and checks that its resident memory
// levels off: the long run's peak resident set must lie within the tolerance of the short run's.
//
//   ResidentMemoryTest FOLDER SHORT_FRAMES LONG_FRAMES PERCENT -- PLAYER [ARG...]
//
// Both runs are the same command with --frames SHORT_FRAMES or --frames LONG_FRAMES added, one
// after the other (two windows on one display would take the focus from each other, and a player
// without it pauses), each with a fresh data folder of its own under FOLDER (XDG_DATA_HOME), so
// that the long run starts as the short one did; each must end with exit 0. The peaks are the system's own count for each process
// (its largest resident set), so nothing is read from the player while it runs: a read-back of its
// frames would hand them to the driver, which is what a player that never does it must do itself.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace
{
struct Run
{
    unsigned long frames = 0;
    pid_t pid = 0;
    long peakKB = -1;
};

int Usage()
{
    fprintf(stderr, "usage: ResidentMemoryTest FOLDER SHORT_FRAMES LONG_FRAMES PERCENT -- PLAYER [ARG...]\n");
    return 2;
}

bool Start(Run& run, const fs::path& folder, const std::vector<std::string>& command)
{
    const fs::path data = folder / std::to_string(run.frames);
    std::error_code error;
    fs::remove_all(data, error);
    if (!fs::create_directories(data, error))
    {
        fprintf(stderr, "ResidentMemoryTest: cannot make %s: %s\n", data.c_str(), error.message().c_str());
        return false;
    }
    std::vector<std::string> arguments = {"env", "XDG_DATA_HOME=" + data.string()};
    arguments.insert(arguments.end(), command.begin(), command.end());
    arguments.push_back("--frames");
    arguments.push_back(std::to_string(run.frames));
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&run.pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (spawned != 0)
    {
        fprintf(stderr, "ResidentMemoryTest: cannot start %s: %s\n", argv[0], strerror(spawned));
        return false;
    }
    return true;
}

// Waits for the run to end; false unless it ended with exit 0.
bool Finish(Run& run)
{
    int status = 0;
    rusage usage{};
    pid_t ended = 0;
    do
        ended = wait4(run.pid, &status, 0, &usage);
    while (ended < 0 && errno == EINTR);
    if (ended != run.pid)
    {
        fprintf(stderr, "ResidentMemoryTest: lost the run of %lu frames: %s\n", run.frames, strerror(errno));
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        fprintf(stderr, "ResidentMemoryTest: the run of %lu frames ended with %s %d\n", run.frames, WIFEXITED(status) ? "exit" : "signal",
                WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
        return false;
    }
    run.peakKB = usage.ru_maxrss;
    printf("%lu frames: %.1f MB resident at the peak\n", run.frames, run.peakKB / 1024.0);
    return true;
}

bool ParseCount(const char* text, double& value)
{
    char* end = nullptr;
    value = strtod(text, &end);
    return end != text && *end == '\0' && value >= 0.0;
}
} // namespace

int main(int argc, char** argv)
{
    double shortFrames = 0.0, longFrames = 0.0, percent = 0.0;
    if (argc < 7 || strcmp(argv[5], "--") != 0 || !ParseCount(argv[2], shortFrames) || !ParseCount(argv[3], longFrames) ||
        !ParseCount(argv[4], percent) || shortFrames < 1.0 || longFrames <= shortFrames)
        return Usage();
    const fs::path folder = argv[1];
    const std::vector<std::string> command(argv + 6, argv + argc);
    Run runs[2];
    runs[0].frames = static_cast<unsigned long>(shortFrames);
    runs[1].frames = static_cast<unsigned long>(longFrames);
    for (Run& run : runs)
    {
        if (!Start(run, folder, command) || !Finish(run))
            return 1;
    }
    const double grown = (static_cast<double>(runs[1].peakKB) - static_cast<double>(runs[0].peakKB)) / static_cast<double>(runs[0].peakKB) * 100.0;
    printf("%lu frames against %lu: %+.1f %% (at most %+.1f %%)\n", runs[1].frames, runs[0].frames, grown, percent);
    if (grown > percent)
    {
        fprintf(stderr, "ResidentMemoryTest: resident memory grew by %.1f %% from %lu to %lu frames\n", grown, runs[0].frames,
                runs[1].frames);
        return 1;
    }
    return 0;
}
