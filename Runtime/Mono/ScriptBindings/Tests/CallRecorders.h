#pragma once

#include <string>
#include <vector>

#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

// Recorders bound in place of the internal calls whose arguments tests inspect: each records the
// call's name and its arguments, then runs the engine function it replaces, so scripts see the
// engine's answer. GameObject.SendMessage is recorded as "<game object>.<message>".
namespace BindingsTest
{
struct RecordedCall
{
    std::string name;
    std::vector<float> arguments;
    std::string text;
};

// The bindings of every family in the libraries that hold the engine API's internal calls.
const InternalCallBindingList& EngineInternalCallBindings();

// Adds the recorders' registration after every other; call before the runtime starts.
void BindCallRecorders();
// The calls recorded since the last clear, oldest first.
const std::vector<RecordedCall>& RecordedCalls();
void ClearRecordedCalls();
}
