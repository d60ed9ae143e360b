#include "Classes/PlayerInterface/AnchorWorkloads.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "Classes/PlayerInterface/StartupMarks.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIKitBackend.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialization/PreloadManager.h"

namespace
{
using Clock = std::chrono::steady_clock;

// The protocol's scene is drawn in pixels of a 640x960 box with y downwards; the physics bundle
// builds it in metres at 30 pixels each, y upwards.
constexpr float kPixelsPerMeter = 30.0f;
constexpr float kBoxHeightPixels = 960.0f;
// The frames workload's frame clock.
constexpr int kFramesClockRate = 60;

int EnvironmentCount(const char* name, int fallback)
{
    const char* text = getenv(name);
    if (text == nullptr || *text == '\0')
        return fallback;
    char* end = nullptr;
    const long value = strtol(text, &end, 10);
    if (*end != '\0' || value < 1 || value > 1000000)
    {
        fprintf(stderr, "zolva-player: %s must be a whole number from 1, not \"%s\"; using %d\n", name, text, fallback);
        return fallback;
    }
    return int(value);
}

double EnvironmentSeconds(const char* name, double fallback)
{
    const char* text = getenv(name);
    if (text == nullptr || *text == '\0')
        return fallback;
    char* end = nullptr;
    const double value = strtod(text, &end);
    if (*end != '\0' || !(value >= 0.0 && value <= 3600.0))
    {
        fprintf(stderr, "zolva-player: %s must be seconds from 0 to 3600, not \"%s\"; using %g\n", name, text, fallback);
        return fallback;
    }
    return value;
}

void RequestQuit()
{
    if (InputManager* input = GetInputManager())
        input->SetQuitRequested(true);
}

// The physics workload's measurements, kept from installation to the printed line.
struct PhysicsRun
{
    PlayerLoopCallbacks::Callback step = nullptr;
    int stepsWanted = 300;
    std::vector<double> stepMilliseconds;
    std::vector<double> frameMilliseconds;
    Clock::time_point frameStart;
    bool finished = false;
};

PhysicsRun s_Physics;

// The sprites and frames workloads' frame count: frames after the warm-up (in seconds or in
// frames), until the measured time is over.
struct FrameCount
{
    Clock::time_point start;
    double warmup = 1.0;
    long warmupFrames = 0;
    long framesSeen = 0;
    double seconds = 5.0;
    bool measuring = false;
    Clock::time_point measureStart;
    double measureStartThreadSeconds = 0.0;
    long frames = 0;
    bool finished = false;
};

FrameCount s_Count;

double SecondsSince(Clock::time_point start, Clock::time_point now)
{
    return std::chrono::duration<double>(now - start).count();
}

// CPU time of the calling (main) thread: with a threaded device the driver's work moves to the
// render thread, and this is the part the game's own loop still pays.
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A window may still hold the frame back (it shows it while the next frame is prepared): a
// result about frames on the screen is taken once it is there.
void FinishPresent()
{
    if (UIKitBackend* backend = UIApplication::shared().backend())
        backend->FinishPresent();
}

// True once the measured time is over, with the frames and seconds in s_Count.
bool CountFrame()
{
    if (s_Count.finished)
        return false;
    const Clock::time_point now = Clock::now();
    if (!s_Count.measuring)
    {
        ++s_Count.framesSeen;
        if (SecondsSince(s_Count.start, now) < s_Count.warmup || s_Count.framesSeen <= s_Count.warmupFrames)
            return false;
        s_Count.measuring = true;
        s_Count.measureStart = now;
        s_Count.measureStartThreadSeconds = ThreadCpuSeconds();
        return false;
    }
    ++s_Count.frames;
    if (SecondsSince(s_Count.measureStart, now) < s_Count.seconds)
        return false;
    FinishPresent();
    s_Count.finished = true;
    return true;
}

void PrintFramesLine(const char* workload, const char* extra)
{
    const double elapsed = SecondsSince(s_Count.measureStart, Clock::now());
    const double mainCpu = ThreadCpuSeconds() - s_Count.measureStartThreadSeconds;
    printf("ANCHOR workload=%s engine=zolva%s frames=%ld seconds=%.3f fps=%.2f main_cpu_ms=%.3f\n", workload, extra,
           s_Count.frames, elapsed, elapsed > 0.0 ? double(s_Count.frames) / elapsed : 0.0,
           s_Count.frames > 0 ? 1000.0 * mainCpu / double(s_Count.frames) : 0.0);
    fflush(stdout);
    RequestQuit();
}

void TimedPhysicsStep()
{
    const Clock::time_point start = Clock::now();
    s_Physics.step();
    s_Physics.stepMilliseconds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
}

double Mean(const std::vector<double>& values)
{
    double total = 0.0;
    for (double value : values)
        total += value;
    return values.empty() ? 0.0 : total / double(values.size());
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + long(middle), values.end());
    return values[middle];
}

void PrintPhysicsAnchor()
{
    std::vector<Object*> bodies;
    Object::FindObjectsOfType(kRigidbody2DClassID, &bodies, false);
    int inside = 0;
    int sleeping = 0;
    for (Object* object : bodies)
    {
        Rigidbody2D& body = static_cast<Rigidbody2D&>(*object);
        const Vector3f position = body.GetGameObject().GetTransform()->GetPosition();
        const float x = position.x * kPixelsPerMeter;
        const float y = kBoxHeightPixels - position.y * kPixelsPerMeter;
        if (x > 20.0f && x < 620.0f && y > -200.0f && y < 940.0f)
            ++inside;
        if (body.IsSleeping())
            ++sleeping;
    }
    const size_t steps = s_Physics.stepMilliseconds.size();
    const double stepMean = Mean(s_Physics.stepMilliseconds);
    const double frameMean = Mean(s_Physics.frameMilliseconds);
    printf("ANCHOR workload=physics engine=zolva bodies=%zu steps=%zu step_ms_mean=%.4f step_ms_median=%.4f "
           "steps_per_s=%.1f frame_ms_mean=%.4f frames_per_s=%.1f inside=%d sleeping=%d\n",
           bodies.size(), steps, stepMean, Median(s_Physics.stepMilliseconds), stepMean > 0.0 ? 1000.0 / stepMean : 0.0,
           frameMean, frameMean > 0.0 ? 1000.0 / frameMean : 0.0, inside, sleeping);
    fflush(stdout);
}

// The 3D workload's line: the boxes above the ground's top (y = 0) and asleep.
void PrintPhysics3DAnchor()
{
    std::vector<Object*> bodies;
    Object::FindObjectsOfType(kRigidbodyClassID, &bodies, false);
    int above = 0;
    int sleeping = 0;
    for (Object* object : bodies)
    {
        Rigidbody& body = static_cast<Rigidbody&>(*object);
        above += body.GetGameObject().GetTransform()->GetPosition().y > 0.0f;
        sleeping += body.IsSleeping();
    }
    const double stepMean = Mean(s_Physics.stepMilliseconds);
    const double frameMean = Mean(s_Physics.frameMilliseconds);
    printf("ANCHOR workload=physics3d engine=zolva bodies=%zu steps=%zu step_ms_mean=%.4f step_ms_median=%.4f "
           "steps_per_s=%.1f frame_ms_mean=%.4f frames_per_s=%.1f above=%d sleeping=%d\n",
           bodies.size(), s_Physics.stepMilliseconds.size(), stepMean, Median(s_Physics.stepMilliseconds),
           stepMean > 0.0 ? 1000.0 / stepMean : 0.0, frameMean, frameMean > 0.0 ? 1000.0 / frameMean : 0.0, above,
           sleeping);
    fflush(stdout);
}

// The home workload: set once a frame ended with a scene after the start scene loaded.
bool s_NextSceneLoaded = false;

void PrintStartupAnchor(const char* workload)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long micros = static_cast<long long>(now.tv_sec) * 1000000LL + now.tv_nsec / 1000;
    char marks[512];
    AppendStartupMarks(marks, sizeof(marks));
    printf("ANCHOR workload=%s engine=zolva first_frame_epoch_us=%lld%s\n", workload, micros, marks);
    fflush(stdout);
}
} // namespace

AnchorWorkload RequestedAnchorWorkload()
{
    const char* workload = getenv("ANCHOR_WORKLOAD");
    if (workload == nullptr)
        return AnchorWorkload::kNone;
    if (strcmp(workload, "startup") == 0)
        return AnchorWorkload::kStartup;
    if (strcmp(workload, "home") == 0)
        return AnchorWorkload::kHome;
    if (strcmp(workload, "sprites") == 0)
        return AnchorWorkload::kSprites;
    if (strcmp(workload, "frames") == 0)
        return AnchorWorkload::kFrames;
    if (strcmp(workload, "physics") == 0)
        return AnchorWorkload::kPhysics;
    if (strcmp(workload, "physics3d") == 0)
        return AnchorWorkload::kPhysics3D;
    return AnchorWorkload::kNone;
}

void InstallAnchorWorkload(AnchorWorkload workload)
{
    if (workload == AnchorWorkload::kSprites || workload == AnchorWorkload::kFrames)
    {
        const bool sprites = workload == AnchorWorkload::kSprites;
        s_Count.warmup = sprites ? EnvironmentSeconds("ANCHOR_WARMUP", 1.0) : 0.0;
        s_Count.warmupFrames = sprites ? 0 : EnvironmentCount("ANCHOR_WARMUP_FRAMES", 120);
        s_Count.seconds = EnvironmentSeconds("ANCHOR_SECONDS", 5.0);
        s_Count.start = Clock::now();
    }
    // On a frame clock a game meets its scripted taps on the same screen and in the same state
    // however fast the machine draws: every frame advances 1/60 s, and background scene loads
    // take a fixed number of frames.
    if (workload == AnchorWorkload::kFrames)
    {
        if (TimeManager* time = GetTimeManager())
            time->SetCaptureFramerate(kFramesClockRate);
        GetPreloadManager().SetFrameLockstep(true);
    }
    if (workload != AnchorWorkload::kPhysics && workload != AnchorWorkload::kPhysics3D)
        return;
    // The 2D world's fixed step, or the 3D physics manager's.
    const bool flat = workload == AnchorWorkload::kPhysics;
    PlayerLoopCallbacks::Callback PlayerLoopCallbacks::*slot =
        flat ? &PlayerLoopCallbacks::physics2DFixedUpdate : &PlayerLoopCallbacks::physicsSimulate;
    PlayerLoopCallbacks loop = GetPlayerLoopCallbacks();
    if (loop.*slot == &TimedPhysicsStep)
        return;
    // Without a physics world no step would ever be timed: say so and end the run instead of waiting.
    if (!GetPlayerLoopCallbacksTable().IsSet(slot))
    {
        fprintf(stderr, "zolva-player: the %s workload needs the %s, which this run does not have\n", flat ? "physics" : "physics3d",
                flat ? "2D physics world" : "3D physics manager");
        RequestQuit();
        return;
    }
    s_Physics.step = loop.*slot;
    loop.*slot = &TimedPhysicsStep;
    SetPlayerLoopCallbacks(loop);
    s_Physics.stepsWanted = EnvironmentCount("ANCHOR_STEPS", 300);
    s_Physics.stepMilliseconds.reserve(size_t(s_Physics.stepsWanted) + 8);
    s_Physics.frameMilliseconds.reserve(size_t(s_Physics.stepsWanted) + 8);
    // Every frame advances one fixed timestep, so each frame takes one step, as the peers' loops do.
    if (TimeManager* time = GetTimeManager())
        time->SetCaptureFramerate(int(1.0f / time->GetFixedDeltaTime() + 0.5f));
    s_Physics.frameStart = Clock::now();
}

void AnchorWorkloadAfterFrame(AnchorWorkload workload, bool firstPresent)
{
    if (workload == AnchorWorkload::kStartup && firstPresent)
    {
        PrintStartupAnchor("startup");
        RequestQuit();
    }
    if (workload == AnchorWorkload::kHome)
    {
        // The frame that loads the next scene still draws the old one; the one after shows it.
        if (s_NextSceneLoaded && WasFramePresentedOnce())
        {
            FinishPresent();
            PrintStartupAnchor("home");
            RequestQuit();
        }
        s_NextSceneLoaded = GetPlayerLevelState().levelIndex > 0;
    }
    if (workload == AnchorWorkload::kSprites && CountFrame())
    {
        char bunnies[32];
        snprintf(bunnies, sizeof(bunnies), " n=%d", EnvironmentCount("ANCHOR_N", 1000));
        PrintFramesLine("sprites", bunnies);
    }
    if (workload == AnchorWorkload::kFrames && CountFrame())
        PrintFramesLine("frames", "");
    if ((workload != AnchorWorkload::kPhysics && workload != AnchorWorkload::kPhysics3D) || s_Physics.finished ||
        s_Physics.step == nullptr)
        return;
    const Clock::time_point now = Clock::now();
    s_Physics.frameMilliseconds.push_back(std::chrono::duration<double, std::milli>(now - s_Physics.frameStart).count());
    s_Physics.frameStart = now;
    if (s_Physics.stepMilliseconds.size() < size_t(s_Physics.stepsWanted))
        return;
    s_Physics.finished = true;
    if (workload == AnchorWorkload::kPhysics)
        PrintPhysicsAnchor();
    else
        PrintPhysics3DAnchor();
    RequestQuit();
}
