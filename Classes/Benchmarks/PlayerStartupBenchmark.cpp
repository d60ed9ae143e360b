// The player's start-up to its first presented frame, over fresh processes: on the start-up
// anchor bundle (a camera alone), and on the game's bundle to the first frame of its home screen,
// which its loading scene loads (to compare in one run: the game may take up to twice as long).
// Each run prints the anchor line with the wall clock of every start-up stage, and the stages are
// reported as the time each took after the one before (the first from the spawn). With a display
// the player opens its window, as the anchors measure; without one it runs headless. Beside them,
// the game's frame rate on its home screen and in a run, counted by the frames workload once
// scripted taps have taken the game there.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
const char* const kStages[] = {"main", "runtime", "window", "managed", "engine", "display", "graphics", "scene", "first_frame"};

long long EpochMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000LL + now.tv_nsec / 1000;
}

// The "name_epoch_us=value" pairs of the start-up anchor line, or empty when there is none.
std::map<std::string, long long> ParseAnchorLine(const std::string& output, const std::string& workload)
{
    std::map<std::string, long long> marks;
    const size_t line = output.find("ANCHOR workload=" + workload + " ");
    if (line == std::string::npos)
        return marks;
    const std::string text = output.substr(line, output.find('\n', line) - line);
    for (const char* stage : kStages)
    {
        const std::string key = std::string(" ") + stage + "_epoch_us=";
        const size_t at = text.find(key);
        if (at != std::string::npos)
            marks[stage] = atoll(text.c_str() + at + key.size());
    }
    return marks;
}

// Runs the player once with the workload, the extra environment and the extra arguments; its
// standard output, or false when it could not run or failed.
bool RunPlayer(const char* bundle, const std::string& workload, const std::vector<std::string>& extraEnvironment,
               const std::vector<std::string>& extra, std::string& output)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> arguments = {ZOLVA_PLAYER_PATH, "--data", bundle};
    if (getenv("DISPLAY") == nullptr)
        arguments.push_back("--headless");
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = extraEnvironment;
    environment.push_back("ANCHOR_WORKLOAD=" + workload);
    for (char** variable = environ; *variable != nullptr; ++variable)
    {
        if (strncmp(*variable, "ANCHOR_", 7) != 0)
            environment.push_back(*variable);
    }
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0)
    {
        close(pipeEnds[0]);
        return false;
    }
    char buffer[4096];
    ssize_t count;
    while ((count = read(pipeEnds[0], buffer, sizeof(buffer))) > 0)
        output.append(buffer, static_cast<size_t>(count));
    close(pipeEnds[0]);
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void MeasureStartup(benchmark::State& state, const char* bundle, const std::string& workload)
{
    std::map<std::string, double> stageTotals;
    for (auto _ : state)
    {
        std::string output;
        const long long spawned = EpochMicroseconds();
        const bool ran = RunPlayer(bundle, workload, {}, {}, output);
        const std::map<std::string, long long> marks = ParseAnchorLine(output, workload);
        if (!ran || marks.size() != sizeof(kStages) / sizeof(kStages[0]))
        {
            state.SkipWithError("the player failed or printed no complete start-up line");
            break;
        }
        long long previous = spawned;
        for (const char* stage : kStages)
        {
            stageTotals[stage] += static_cast<double>(marks.at(stage) - previous) / 1000.0;
            previous = marks.at(stage);
        }
        state.SetIterationTime(static_cast<double>(marks.at("first_frame") - spawned) / 1e6);
    }
    for (const auto& [stage, total] : stageTotals)
        state.counters[stage + "_ms"] = benchmark::Counter(total / static_cast<double>(state.iterations()));
}
void BM_PlayerStartupToFirstPresent(benchmark::State& state)
{
    MeasureStartup(state, ZOLVA_STARTUP_BUNDLE, "startup");
}
BENCHMARK(BM_PlayerStartupToFirstPresent)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);

void BM_PlayerStartupToGameHomeScreen(benchmark::State& state)
{
    MeasureStartup(state, ZOLVA_GAME_BUNDLE, "home");
}
BENCHMARK(BM_PlayerStartupToGameHomeScreen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);

// The frames workload's count, from its line; 0 when there is none.
double FramesLineValue(const std::string& output, const char* key)
{
    const size_t line = output.find("ANCHOR workload=frames ");
    if (line == std::string::npos)
        return 0.0;
    const size_t at = output.find(std::string(" ") + key + "=", line);
    return at == std::string::npos ? 0.0 : atof(output.c_str() + at + strlen(key) + 2);
}

// The game's frames over fresh processes, from its 130th frame for 1.2 s, with the scripted taps
// of a first start; each iteration's time is its mean frame time, and the counters give the
// median and lowest rates. The run's taps are those of the whole-game test (GO, the tutorial,
// then five jumps that pass two score lines): on the frames workload's frame clock the run climbs
// the same course in every process, and the count ends before the player falls out of the view
// (about frame 300, after which the game-over screens come).
// The taps are in the screen's points: the anchors' 640x960 window, or the headless 768x1024.
void MeasureGameFrames(benchmark::State& state, bool run)
{
    const bool window = getenv("DISPLAY") != nullptr;
    const std::string centre = window ? ":320:480" : ":384:512";
    std::vector<std::string> extra;
    if (run)
    {
        extra = {"--tap", window ? "60:320:822" : "60:384:878", "--tap", "90" + centre};
        for (int frame = 140; frame <= 204; frame += 16)
            extra.insert(extra.end(), {"--tap", std::to_string(frame) + centre});
    }
    std::vector<double> rates;
    for (auto _ : state)
    {
        std::string output;
        char home[] = "/tmp/zolva-game-frames-XXXXXX";
        if (mkdtemp(home) == nullptr)
        {
            state.SkipWithError("no scratch folder for the save");
            break;
        }
        // The environment's entries come first, so they win over the same names inherited.
        const bool ran = RunPlayer(ZOLVA_GAME_BUNDLE, "frames",
                                   {std::string("XDG_DATA_HOME=") + home, "ZOLVA_RANDOM_SEED=20261218", "ANCHOR_WARMUP_FRAMES=130",
                                    "ANCHOR_SECONDS=1.2"},
                                   extra, output);
        std::filesystem::remove_all(home);
        const double fps = FramesLineValue(output, "fps");
        if (!ran || fps <= 0.0 || (run && output.find("Main:StartRun") == std::string::npos))
        {
            state.SkipWithError("the player failed, printed no frames line, or the run did not start");
            break;
        }
        rates.push_back(fps);
        state.SetIterationTime(1.0 / fps);
    }
    if (rates.empty())
        return;
    std::sort(rates.begin(), rates.end());
    state.counters["fps_median"] = benchmark::Counter(rates[rates.size() / 2]);
    state.counters["fps_min"] = benchmark::Counter(rates.front());
}

void BM_GameHomeScreenFrames(benchmark::State& state)
{
    MeasureGameFrames(state, false);
}
BENCHMARK(BM_GameHomeScreenFrames)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_GameRunFrames(benchmark::State& state)
{
    MeasureGameFrames(state, true);
}
BENCHMARK(BM_GameRunFrames)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
} // namespace
