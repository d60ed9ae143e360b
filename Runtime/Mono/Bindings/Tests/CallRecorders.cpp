/*
 * Replaces two Display internal calls with recorders that note their arguments and then run the
 * engine's own function. BindCallRecorders queues the registration before the runtime starts; from
 * then on script calls append to one shared list, which tests read and clear.
 */
#include "Runtime/Mono/Bindings/Tests/CallRecorders.h"

#include <cstring>

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Mono/Bindings/InternalCallBindings.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace BindingsTest
{
namespace
{
std::vector<RecordedCall> s_Recorded;

// Looks in the engine's binding table, not in what the runtime has registered. The runtime holds
// the recorder under that name, so asking it would make the recorder call itself.
const void* EngineFunction(const char* name)
{
    for (const InternalCallBinding& binding : GetAllInternalCallBindings())
    {
        if (strcmp(binding.name, name) == 0)
            return binding.function;
    }
    return nullptr;
}

// Runs the engine's function for the call named; the recorder has its signature.
template<class Result, class... Args>
Result Forward(const char* name, Args... arguments)
{
    // The cast is unchecked: the argument and result types deduced here must equal the engine
    // function's exactly.
    return reinterpret_cast<Result (*)(Args...)>(EngineFunction(name))(arguments...);
}

void Record(const char* name, std::vector<float> arguments)
{
    s_Recorded.push_back(RecordedCall { name, std::move(arguments) });
}

const char* const kRelativeMouseAt = "ZolvaEngine.Display::RelativeMouseAtImpl";
const char* const kActivateDisplay = "ZolvaEngine.Display::ActivateDisplayImpl";

int RelativeMouseAtRecorder(int x, int y, int* relativeX, int* relativeY)
{
    // Recorded before forwarding, so the call is listed even if the engine function raises.
    Record(kRelativeMouseAt, { float(x), float(y) });
    return Forward<int>(kRelativeMouseAt, x, y, relativeX, relativeY);
}

void ActivateDisplayRecorder(void* display, int width, int height, int refreshRate)
{
    Record(kActivateDisplay, { float(reinterpret_cast<intptr_t>(display)), float(width), float(height), float(refreshRate) });
    Forward<void>(kActivateDisplay, display, width, height, refreshRate);
}

void RegisterRecorders()
{
    ScriptingRegisterInternalCall(kRelativeMouseAt, reinterpret_cast<const void*>(&RelativeMouseAtRecorder));
    ScriptingRegisterInternalCall(kActivateDisplay, reinterpret_cast<const void*>(&ActivateDisplayRecorder));
}
} // namespace

// Registered last, so the recorders replace the engine's entries of the same names.
void BindCallRecorders()
{
    AddInternalCallRegistration(&RegisterRecorders);
}

// Refers to the live list: later calls show up in it and a clear empties it, so copy it to keep a
// snapshot.
const std::vector<RecordedCall>& RecordedCalls()
{
    return s_Recorded;
}

void ClearRecordedCalls()
{
    s_Recorded.clear();
}
}
