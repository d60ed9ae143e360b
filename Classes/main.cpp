#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "Classes/Display/DisplayManager.h"
#include "Classes/PlayerInterface/EngineCalls.h"
#include "Classes/PlayerInterface/PlayerShellEngine.h"
#include "Classes/PlayerInterface/StartupMarks.h"
#include "Classes/ShellFlags.h"
#include "Classes/ZolvaAppController.h"
#include "Platform/EGL/DriverPreload.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/SessionBus.h"
#include "Platform/Foundation/SystemLog.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UIKitBackend.h"
#include "Platform/UIKit/UISystemOverlay.h"
#include "Platform/UIKit/WindowBackend.h"
#include "Runtime/CoreServices/Files/PlatformFolders.h"
#include "Runtime/CoreServices/Threads/ProcessBarrier.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Mono/ScriptBindings/ScriptingCulture.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/ObjectModel/Modules/GlobalRandom.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/iOS/SensorInput.h"
#include "Runtime/Serialization/PreloadManager.h"
// kPlayerUsageText, the --help text, written from docs/player.md at build time.
#include "PlayerUsage.inc"

namespace
{
struct ScriptedTap
{
    uint64_t frame;
    double x, y;
};

// A finger put down at the start, moved in equal steps to the end over frames frames and lifted
// on the frame after.
struct ScriptedDrag
{
    uint64_t frame;
    double x1, y1, x2, y2;
    uint64_t frames;
};

// Text typed on the on-screen keyboard at the start of a frame.
struct ScriptedTyping
{
    uint64_t frame;
    std::string text;
};

// A key pressed at the start of a frame and let go at the start of the next, as a window's
// keyboard reports it. The input manager knows the key names once the engine has started, so the
// name is looked up on the first frame.
struct ScriptedKey
{
    uint64_t frame;
    std::string name;
    int code = 0;
    // Taken by an alert or sheet over the game, so the game never sees it.
    bool answeredBySystem = false;
};

// A screenshot of one chosen frame, written once the next frame starts (or at the end, when the
// chosen frame is the last).
struct FrameShot
{
    uint64_t frame;
    std::string file;
    bool written = false;
};

struct PlayerOptions
{
    std::string dataFolder;
    bool headless = false;
    uint64_t frames = 0;
    std::string screenshot;
    std::vector<FrameShot> frameShots;
    std::vector<ScriptedTap> taps;
    std::vector<ScriptedDrag> drags;
    std::vector<ScriptedTyping> typings;
    std::vector<ScriptedKey> keys;
    // The device client the graphics start-up puts in front of the real device: 0 none.
    int gfxClient = 0;
};

std::vector<ScriptedTap> s_Taps;
std::vector<ScriptedDrag> s_Drags;
std::vector<ScriptedTyping> s_Typings;
std::vector<ScriptedKey> s_Keys;
std::vector<FrameShot> s_FrameShots;
bool s_FrameShotFailed = false;
bool s_KeyFailed = false;
bool s_Headless = false;
// The headless backend's refreshes per second.
const int kHeadlessFrameRate = 60;
// Held here rather than in main: the engine may end the process with exit() from inside a frame
// (a quit request, a failed start-up), and the back end is freed then too.
std::unique_ptr<UIKitBackend> s_Backend;
const char kConstantData[] = "zolva";
volatile sig_atomic_t s_QuitSignal = 0;

// A window shows a failed start-up in an error box before the process ends.
void ShowStartupFailure(const char* text)
{
    if (s_Backend)
        s_Backend->ShowFatalError("Zolva", text);
}

// Only async-signal-safe calls: the handler may interrupt anything.
void RequestQuit(int signalNumber)
{
    if (s_QuitSignal != 0)
    {
        // A second signal: the frame that keeps the first from being honoured is not waited for.
        signal(signalNumber, SIG_DFL);
        raise(signalNumber);
        return;
    }
    s_QuitSignal = signalNumber;
    const char message[] = "zolva-player: quit requested; quitting after this frame, a second signal quits at once\n";
    ssize_t written = write(STDERR_FILENO, message, sizeof(message) - 1);
    (void)written;
}

// A termination, interrupt or hang-up asks the player to quit: the run loop ends after its turn
// and shutdown runs in order (the delegate's termination, preferences saved), as for a closed
// window. A second one ends the process at once by the signal's default action.
void InstallQuitSignals()
{
    struct sigaction action = {};
    action.sa_handler = RequestQuit;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signalNumber, &action, nullptr);
}

// A crash before the managed runtime installs its own report says where it happened on stderr,
// then ends the process by the signal's default action.
void ReportFatalSignal(int signalNumber)
{
    // Only what a signal handler may call: the number is written digit by digit.
    char line[] = "zolva-player: fatal signal 00\n";
    const size_t digits = sizeof(line) - 4;
    line[digits] = char('0' + (signalNumber / 10) % 10);
    line[digits + 1] = char('0' + signalNumber % 10);
    if (write(STDERR_FILENO, line, sizeof(line) - 1) < 0)
        _exit(128 + signalNumber);
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
    raise(signalNumber);
}

void InstallFatalSignalReport()
{
    // The unwinder loads on its first use, which a signal handler must not do.
    void* frame = nullptr;
    backtrace(&frame, 1);
    struct sigaction action = {};
    action.sa_handler = ReportFatalSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        sigaction(signalNumber, &action, nullptr);
}

void PrintUsage(const char* program)
{
    printf("Usage: %s [options]\n", program);
    fputs(kPlayerUsageText, stdout);
}

bool ParseUnsigned(const char* text, uint64_t& value)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long parsed = strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-')
        return false;
    value = parsed;
    return true;
}

// "N:FILE" names a frame; anything else is the file for the last frame.
bool ParseFrameShot(const char* text, FrameShot& shot)
{
    const char* colon = strchr(text, ':');
    if (colon == nullptr || colon == text || colon[1] == '\0')
        return false;
    const std::string number(text, colon);
    if (number.find_first_not_of("0123456789") != std::string::npos || !ParseUnsigned(number.c_str(), shot.frame))
        return false;
    shot.file = colon + 1;
    return true;
}

// "FRAME:A:B..." with exactly count numbers after the frame.
bool ParseFrameAndNumbers(const char* text, uint64_t& frame, double* numbers, int count)
{
    char* end = nullptr;
    errno = 0;
    if (text[0] == '-')
        return false;
    frame = strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != ':')
        return false;
    for (int i = 0; i < count; ++i)
    {
        const char* rest = end + 1;
        numbers[i] = strtod(rest, &end);
        if (end == rest || *end != (i + 1 < count ? ':' : '\0'))
            return false;
    }
    return true;
}

bool ParseTap(const char* text, ScriptedTap& tap)
{
    double at[2];
    if (!ParseFrameAndNumbers(text, tap.frame, at, 2))
        return false;
    tap.x = at[0];
    tap.y = at[1];
    return true;
}

// FRAME:X1:Y1:X2:Y2:FRAMES, FRAMES a whole number of at least 1.
bool ParseDrag(const char* text, ScriptedDrag& drag)
{
    double numbers[5];
    if (!ParseFrameAndNumbers(text, drag.frame, numbers, 5) || !(numbers[4] >= 1.0 && numbers[4] <= 1e9) ||
        numbers[4] != static_cast<double>(static_cast<uint64_t>(numbers[4])))
        return false;
    drag.x1 = numbers[0];
    drag.y1 = numbers[1];
    drag.x2 = numbers[2];
    drag.y2 = numbers[3];
    drag.frames = static_cast<uint64_t>(numbers[4]);
    return true;
}

// FRAME:TEXT, TEXT not empty.
bool ParseTyping(const char* text, ScriptedTyping& typing)
{
    const char* colon = strchr(text, ':');
    if (colon == nullptr || colon == text || colon[1] == '\0')
        return false;
    const std::string frame(text, colon);
    if (!ParseUnsigned(frame.c_str(), typing.frame))
        return false;
    typing.text = colon + 1;
    return true;
}

// FRAME:NAME, NAME not empty.
bool ParseKey(const char* text, ScriptedKey& key)
{
    const char* colon = strchr(text, ':');
    if (colon == nullptr || colon == text || colon[1] == '\0')
        return false;
    const std::string frame(text, colon);
    if (frame.find_first_not_of("0123456789") != std::string::npos || !ParseUnsigned(frame.c_str(), key.frame))
        return false;
    key.name = colon + 1;
    return true;
}

// A key name the input manager does not know fails the run, like a screenshot never written.
void LookUpKeyCodes()
{
    for (ScriptedKey& key : s_Keys)
    {
        if (key.code != 0)
            continue;
        key.code = ZolvaKeyCodeFromName(key.name.c_str());
        if (key.code == 0)
        {
            fprintf(stderr, "zolva-player: --key names no key the input manager knows: \"%s\"\n", key.name.c_str());
            s_KeyFailed = true;
            key.code = -1;
        }
    }
}

// 0: parsed; 1: asked for help; 2: bad arguments.
int ParseOptions(int argc, char** argv, PlayerOptions& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const char* arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0)
            return 1;
        if (strcmp(arg, "--headless") == 0)
            options.headless = true;
        else if (strcmp(arg, "--data") == 0 && hasValue)
            options.dataFolder = argv[++i];
        else if (strcmp(arg, "--frames") == 0 && hasValue)
        {
            if (!ParseUnsigned(argv[++i], options.frames))
            {
                fprintf(stderr, "zolva-player: --frames needs a whole number, not \"%s\"\n", argv[i]);
                return 2;
            }
        }
        else if (strcmp(arg, "--screenshot") == 0 && hasValue)
        {
            FrameShot shot;
            if (ParseFrameShot(argv[++i], shot))
                options.frameShots.push_back(shot);
            else
                options.screenshot = argv[i];
        }
        else if (strcmp(arg, "--gfx-client") == 0 && hasValue)
        {
            const char* client = argv[++i];
            if (strcmp(client, "threaded") == 0)
                options.gfxClient = 1;
            else if (strcmp(client, "unthreaded") == 0)
                options.gfxClient = 2;
            else
            {
                fprintf(stderr, "zolva-player: --gfx-client needs threaded or unthreaded, not \"%s\"\n", client);
                return 2;
            }
        }
        else if (strcmp(arg, "--tap") == 0 && hasValue)
        {
            ScriptedTap tap;
            if (!ParseTap(argv[++i], tap))
            {
                fprintf(stderr, "zolva-player: --tap needs FRAME:X:Y, not \"%s\"\n", argv[i]);
                return 2;
            }
            options.taps.push_back(tap);
        }
        else if (strcmp(arg, "--drag") == 0 && hasValue)
        {
            ScriptedDrag drag;
            if (!ParseDrag(argv[++i], drag))
            {
                fprintf(stderr, "zolva-player: --drag needs FRAME:X1:Y1:X2:Y2:FRAMES, FRAMES at least 1, not \"%s\"\n", argv[i]);
                return 2;
            }
            options.drags.push_back(drag);
        }
        else if (strcmp(arg, "--type") == 0 && hasValue)
        {
            ScriptedTyping typing;
            if (!ParseTyping(argv[++i], typing))
            {
                fprintf(stderr, "zolva-player: --type needs FRAME:TEXT, not \"%s\"\n", argv[i]);
                return 2;
            }
            options.typings.push_back(typing);
        }
        else if (strcmp(arg, "--key") == 0 && hasValue)
        {
            ScriptedKey key;
            if (!ParseKey(argv[++i], key))
            {
                fprintf(stderr, "zolva-player: --key needs FRAME:NAME, not \"%s\"\n", argv[i]);
                return 2;
            }
            options.keys.push_back(key);
        }
        else if (strncmp(arg, "--", 2) == 0)
        {
            fprintf(stderr, "zolva-player: unknown option \"%s\"\n", arg);
            return 2;
        }
        // Single-dash switches belong to the engine's command line.
    }
    return 0;
}

// --data names the data folder itself, whatever its name; the bundle is the folder holding it.
// Without --data, the bundle built beside the player and its "Data" folder.
std::string DataFolder(const PlayerOptions& options)
{
    std::string data = options.dataFolder;
    if (data.empty())
    {
        char exe[PATH_MAX] = {};
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
        std::string dir = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string(".");
        dir = dir.substr(0, dir.find_last_of('/'));
        return dir + "/../Bundle/Data";
    }
    // The engine makes the data folder its working directory, so a relative path would no longer
    // name the same folder afterwards.
    if (data.front() != '/')
    {
        char cwd[PATH_MAX] = {};
        if (getcwd(cwd, sizeof(cwd)) != nullptr)
            data = std::string(cwd) + "/" + data;
    }
    while (data.size() > 1 && data.back() == '/')
        data.pop_back();
    return data;
}

std::string ParentFolder(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Scripted taps enter through the platform like real ones: began before their frame, ended
// before the next. Headless, every frame is one refresh of the backend's fixed clock in game time
// too, so a scripted run plays alike on a fast machine and on a loaded one.
void WriteFrameShot(FrameShot& shot)
{
    shot.written = true;
    if (!ZolvaWriteLastFrame(shot.file.c_str()))
    {
        fprintf(stderr, "zolva-player: frame %llu not written to %s\n", static_cast<unsigned long long>(shot.frame), shot.file.c_str());
        s_FrameShotFailed = true;
    }
}

// A chosen frame the run never reached is an error, like a last frame that could not be written.
void WriteRemainingFrameShots()
{
    const uint64_t framesRun = ZolvaFrameCount();
    for (FrameShot& shot : s_FrameShots)
    {
        if (shot.written)
            continue;
        if (framesRun != 0 && shot.frame == framesRun - 1)
            WriteFrameShot(shot);
        else
        {
            fprintf(stderr, "zolva-player: frame %llu was never drawn (the run had %llu), so %s was not written\n",
                    static_cast<unsigned long long>(shot.frame), static_cast<unsigned long long>(framesRun), shot.file.c_str());
            s_FrameShotFailed = true;
        }
    }
}

// The seed comes from the environment rather than the command line: scripted checks that run the
// player through wrappers set it once for every run.
bool SeedRandomFromEnvironment()
{
    const char* text = getenv("ZOLVA_RANDOM_SEED");
    if (text == nullptr || text[0] == '\0')
        return true;
    uint64_t seed = 0;
    if (!ParseUnsigned(text, seed) || seed > UINT32_MAX)
    {
        fprintf(stderr, "zolva-player: ZOLVA_RANDOM_SEED needs a whole number below 2^32, not \"%s\"\n", text);
        return false;
    }
    GetGlobalRandom().SetSeed(static_cast<uint32_t>(seed));
    return true;
}

void BeforeFrame(uint64_t frame)
{
    // The last frame drawn is frame - 1; it is still in the back buffer the screenshot reads.
    for (FrameShot& shot : s_FrameShots)
    {
        if (!shot.written && shot.frame + 1 == frame)
            WriteFrameShot(shot);
    }
    if (s_Headless)
    {
        // A workload that paces the frames itself keeps its rate.
        TimeManager* time = GetTimeManager();
        if (time != nullptr && time->GetCaptureFramerate() == 0)
            time->SetCaptureFramerate(kHeadlessFrameRate);
        // Background loads follow the frame clock too, or a loaded machine would finish a scene
        // load frames later than a quiet one and scripted taps would meet another screen.
        GetPreloadManager().SetFrameLockstep(true);
    }
    std::vector<UITouchInput> inputs;
    for (size_t i = 0; i < s_Taps.size(); ++i)
    {
        const ScriptedTap& tap = s_Taps[i];
        const int id = static_cast<int>(100 + i);
        if (tap.frame == frame)
            inputs.push_back({id, UITouchPhaseBegan, {tap.x, tap.y}});
        else if (tap.frame + 1 == frame)
            inputs.push_back({id, UITouchPhaseEnded, {tap.x, tap.y}});
    }
    for (size_t i = 0; i < s_Drags.size(); ++i)
    {
        const ScriptedDrag& drag = s_Drags[i];
        const int id = static_cast<int>(100 + s_Taps.size() + i);
        if (frame < drag.frame || frame > drag.frame + drag.frames + 1)
            continue;
        const uint64_t step = frame - drag.frame;
        const double t = step > drag.frames ? 1.0 : static_cast<double>(step) / static_cast<double>(drag.frames);
        const UITouchPhase phase = step == 0 ? UITouchPhaseBegan : step > drag.frames ? UITouchPhaseEnded
                                                                                      : UITouchPhaseMoved;
        inputs.push_back({id, phase, {drag.x1 + (drag.x2 - drag.x1) * t, drag.y1 + (drag.y2 - drag.y1) * t}});
    }
    if (!inputs.empty())
        UIApplication::shared().SendTouches(inputs);
    LookUpKeyCodes();
    for (ScriptedKey& key : s_Keys)
    {
        if (key.code <= 0)
            continue;
        // Return answers an alert or sheet over the game first, as a window's keyboard does.
        if (key.frame == frame && key.name == "return" && UISystemOverlay::Shared().PressReturn())
            key.answeredBySystem = true;
        if (key.answeredBySystem)
            continue;
        if (key.frame == frame)
            ZolvaSetKeyState(key.code, true);
        else if (key.frame + 1 == frame)
            ZolvaSetKeyState(key.code, false);
    }
    // Typing with the keyboard down reaches no text input, as on the device.
    for (const ScriptedTyping& typing : s_Typings)
    {
        if (typing.frame == frame)
            UISystemKeyboard::shared().typeText(typing.text);
    }
}
}

int main(int argc, char** argv)
{
    MarkStartupStage(StartupStage::kMain);
    // Before any thread starts, while registering costs the kernel nothing.
    RegisterProcessBarrier();
    InstallFatalSignalReport();
    InstallQuitSignals();
    PlayerOptions options;
    const int parsed = ParseOptions(argc, argv, options);
    if (parsed != 0)
    {
        PrintUsage(argv[0]);
        return parsed == 1 ? 0 : 2;
    }

    if (!SeedRandomFromEnvironment())
        return 2;
    SetForcedGfxThreading(options.gfxClient);
    ZolvaInitShell();
    // The driver's libraries read the environment while they load on the helper thread, so what
    // the managed runtime and the window's start set is set before it starts and stays until it ends.
    SetScriptingRuntimeEnvironment();
    UseInvariantCultureForScripts();
    std::optional<NoSessionBusLaunch> noBusWhilePreloading(std::in_place);
    // Window or headless, the start opens an EGL display: its driver loads meanwhile.
    StartDriverPreload();
    InstallPlayerShellEngine();
    ZolvaStartRuntime(argc, argv);
    MarkStartupStage(StartupStage::kRuntime);
    SystemLog("Zolva: modules registered, constant data at %p", static_cast<const void*>(kConstantData));
    gyroscopeEnabled = false;
    signal(SIGPIPE, SIG_IGN);

    const std::string dataFolder = DataFolder(options);
    Bundle::Main().Open(ParentFolder(dataFolder));
    SetPlatformFolder(kPlatformFolderBundle, Bundle::Main().GetPath());
    SetPlatformFolder(kPlatformFolderData, dataFolder);
    s_Taps = options.taps;
    s_Drags = options.drags;
    s_Typings = options.typings;
    s_Keys = options.keys;
    s_FrameShots = options.frameShots;
    s_Headless = options.headless;
    ZolvaSetFrameObserver(BeforeFrame);
    ZolvaSetFrameLimit(options.frames);

    // The anchors' protocol measures a 640x960 portrait window with no frame cap.
    if (RequestedAnchorWorkload() != AnchorWorkload::kNone)
        SetWindowScreenSettings({{640, 960}, true, false});
    s_Backend = CreateUIKitBackend(options.headless ? "headless" : DefaultUIKitBackendName());
    SetStartupFailureReporter(&ShowStartupFailure);
    UIApplication& app = UIApplication::shared();
    bool launched = app.Launch(std::make_unique<ZolvaAppController>(), s_Backend.get());
    if (!launched && !options.headless)
    {
        fprintf(stderr, "zolva-player: no window; running headless\n");
        s_Headless = true;
        s_Backend = CreateUIKitBackend("headless");
        launched = app.Launch(std::make_unique<ZolvaAppController>(), s_Backend.get());
    }
    FinishDriverPreload();
    noBusWhilePreloading.reset();
    if (!launched)
        return 1;
    while (s_QuitSignal == 0 && app.RunOneRefresh())
    {
    }
    if (s_QuitSignal != 0)
        fprintf(stderr, "zolva-player: quitting on signal %d\n", static_cast<int>(s_QuitSignal));
    WriteRemainingFrameShots();
    int status = s_FrameShotFailed || s_KeyFailed ? 1 : 0;
    if (!options.screenshot.empty() && !ZolvaWriteLastFrame(options.screenshot.c_str()))
    {
        fprintf(stderr, "zolva-player: no frame written to %s\n", options.screenshot.c_str());
        status = 1;
    }
    app.Terminate();
    return status;
}
