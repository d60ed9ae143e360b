/*
 * Keeps one process-wide block of test and configuration state that the kit consults while it
 * runs. Kit calls pass through EnterCall, which can log them and hand back an injected result in
 * place of success. Other functions here store the output choice, capture data, driver and
 * speaker-mode settings and a device-change flag for the rest of the kit to read. An atomic flag
 * lets EnterCall skip the mutex while neither a log nor an injection is installed, so whatever
 * changes those two must refresh it.
 */
#include "Platform/SoundKit/SoundKitHooks.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>

#include "Platform/SoundKit/KitObjects.h"
#include "Platform/SoundKit/Output.h"

namespace SoundKit
{
namespace
{
struct Injection
{
    Result result;
    // Calls that still get the result; the entry is erased when this reaches zero.
    int remaining;
};

struct HookState
{
    std::mutex mutex;
    std::map<std::string, Injection> injections;
    // Borrowed from the caller of SetCallLog, so it must stay alive until the log is replaced or
    // the hooks are reset.
    std::vector<std::string>* callLog = nullptr;
    std::string preferredOutput = "sdl";
    std::string captureFile;
    std::vector<float> captured;
    int capturedChannels = 0;
    int capturedRate = 0;
    int driverCountOverride = -1;
    SpeakerMode deviceSpeakerMode = kSpeakerModeStereo;
    bool deviceListChanged = false;
    bool holdNonBlockingOpens = false;
};

HookState& Hooks()
{
    // Built on first use, so it is ready even for calls made during static initialization
    // elsewhere.
    static HookState state;
    return state;
}

// Checked without the lock on every call: nothing to do unless a test installed something.
std::atomic<bool> g_CallHooksActive{false};

// Call with the mutex held, after any change to injections or callLog. The relaxed store is enough
// because the flag only steers callers to the slow path, which reads the data itself under the
// mutex.
void UpdateCallHooksActive(HookState& hooks)
{
    g_CallHooksActive.store(!hooks.injections.empty() || hooks.callLog != nullptr, std::memory_order_relaxed);
}
} // namespace

namespace
{
// Logging comes before the injection lookup, so a call that is made to fail is still recorded.
// With an injection of 2, the first call returns the result and leaves 1, the second returns it
// and erases the entry, and the third gets kResultOK.
Result EnterCallWithArguments(const char* call, const char* arguments)
{
    HookState& hooks = Hooks();
    std::lock_guard<std::mutex> guard(hooks.mutex);
    if (hooks.callLog != nullptr)
        hooks.callLog->push_back(std::string(call) + "(" + arguments + ")");
    auto found = hooks.injections.find(call);
    if (found == hooks.injections.end())
        return kResultOK;
    Result result = found->second.result;
    if (--found->second.remaining <= 0)
    {
        hooks.injections.erase(found);
        UpdateCallHooksActive(hooks);
    }
    return result;
}
} // namespace

Result EnterCall(const char* call)
{
    if (!g_CallHooksActive.load(std::memory_order_relaxed))
        return kResultOK;
    return EnterCallWithArguments(call, "");
}

Result EnterCall(const char* call, const char* format, ...)
{
    if (!g_CallHooksActive.load(std::memory_order_relaxed))
        return kResultOK;
    // Longer argument text is cut to 255 characters by vsnprintf.
    char arguments[256];
    va_list args;
    va_start(args, format);
    vsnprintf(arguments, sizeof(arguments), format, args);
    va_end(args);
    return EnterCallWithArguments(call, arguments);
}

bool SetPreferredOutput(const char* name)
{
    // Unknown names are refused here, which is what lets GetPreferredOutputName use its lookup
    // without a null check.
    if (name == nullptr || FindOutputByName(name) == nullptr)
        return false;
    std::lock_guard<std::mutex> guard(Hooks().mutex);
    Hooks().preferredOutput = name;
    return true;
}

const char* GetPreferredOutputName()
{
    std::lock_guard<std::mutex> guard(Hooks().mutex);
    return FindOutputByName(Hooks().preferredOutput.c_str())->name;
}

const char* GetOutputName(OutputType type)
{
    const OutputEntry* entry = FindOutput(ResolveOutputType(type));
    return entry != nullptr ? entry->name : "";
}

void SetCaptureFile(const char* path)
{
    std::lock_guard<std::mutex> guard(Hooks().mutex);
    Hooks().captureFile = path != nullptr ? path : "";
}

const char* GetCaptureFile()
{
    // Points into the stored string, so it holds only until the path is next set or reset.
    return Hooks().captureFile.c_str();
}

std::vector<float>& CapturedSamples()
{
    return Hooks().captured;
}

void SetCaptureFormat(int channels, int sampleRate)
{
    Hooks().capturedChannels = channels;
    Hooks().capturedRate = sampleRate;
}

void SetDriverCountOverride(int count)
{
    Hooks().driverCountOverride = count;
}

int GetDriverCountOverride()
{
    return Hooks().driverCountOverride;
}

void SetDeviceSpeakerMode(SpeakerMode mode)
{
    Hooks().deviceSpeakerMode = mode;
}

SpeakerMode GetDeviceSpeakerMode()
{
    return Hooks().deviceSpeakerMode;
}

void SignalDeviceListChanged()
{
    std::lock_guard<std::mutex> guard(Hooks().mutex);
    Hooks().deviceListChanged = true;
}

bool TakeDeviceListChanged()
{
    std::lock_guard<std::mutex> guard(Hooks().mutex);
    // Read and cleared under one lock, so several signals before a take are reported once.
    bool changed = Hooks().deviceListChanged;
    Hooks().deviceListChanged = false;
    return changed;
}

// A repeated injection for the same call replaces the earlier result and count instead of adding
// to them.
void InjectResult(const char* call, Result result, int times)
{
    HookState& hooks = Hooks();
    std::lock_guard<std::mutex> guard(hooks.mutex);
    if (times <= 0)
        hooks.injections.erase(call);
    else
        hooks.injections[call] = Injection{result, times};
    UpdateCallHooksActive(hooks);
}

void SetCallLog(std::vector<std::string>* log)
{
    HookState& hooks = Hooks();
    std::lock_guard<std::mutex> guard(hooks.mutex);
    hooks.callLog = log;
    UpdateCallHooksActive(hooks);
}

void HoldNonBlockingOpens(bool hold)
{
    Hooks().holdNonBlockingOpens = hold;
}

bool AreNonBlockingOpensHeld()
{
    return Hooks().holdNonBlockingOpens;
}

Result RenderFrames(System* system, unsigned frames)
{
    if (system == nullptr)
        return kResultInvalidHandle;
    SystemObject& object = *static_cast<SystemObject*>(system);
    if (!object.initialized || object.output == nullptr)
        return kResultUninitialized;
    return object.output->Render(frames);
}

const std::vector<float>& GetCapturedSamples(int* channels, int* sampleRate)
{
    if (channels != nullptr)
        *channels = Hooks().capturedChannels;
    if (sampleRate != nullptr)
        *sampleRate = Hooks().capturedRate;
    // A reference to the live buffer that CapturedSamples exposes, not a copy, so later changes to
    // it show through.
    return Hooks().captured;
}

Result GetLastReadResult(DSP* dsp)
{
    if (dsp == nullptr)
        return kResultInvalidHandle;
    return static_cast<DSPUnit*>(dsp)->lastReadResult.load(std::memory_order_relaxed);
}

// Captured samples and their format are left as they were, so they can still be read after a
// reset.
void ResetHooks()
{
    HookState& hooks = Hooks();
    std::lock_guard<std::mutex> guard(hooks.mutex);
    hooks.injections.clear();
    hooks.callLog = nullptr;
    hooks.preferredOutput = "sdl";
    hooks.captureFile.clear();
    hooks.driverCountOverride = -1;
    hooks.deviceSpeakerMode = kSpeakerModeStereo;
    hooks.deviceListChanged = false;
    hooks.holdNonBlockingOpens = false;
    UpdateCallHooksActive(hooks);
}
} // namespace SoundKit
