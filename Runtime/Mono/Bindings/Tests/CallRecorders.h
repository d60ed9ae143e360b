#pragma once

#include <string>
#include <vector>

// Recorders bound in place of the internal calls whose arguments tests inspect: each records the
// call's name and its numeric arguments, then runs the engine function it replaces, so scripts see
// the engine's answer.
namespace BindingsTest
{
struct RecordedCall
{
    std::string name;
    std::vector<float> arguments;
};

// Adds the recorders' registration after every other; call before the runtime starts.
void BindCallRecorders();
// The calls recorded since the last clear, oldest first.
const std::vector<RecordedCall>& RecordedCalls();
void ClearRecordedCalls();
}
