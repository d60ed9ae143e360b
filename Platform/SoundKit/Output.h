#pragma once

// The outputs behind System::setOutput, listed in one table and chosen by name.

#include "Platform/SoundKit/SoundKit.h"

namespace SoundKit
{
class SystemObject;

class OutputBackend
{
public:
    virtual ~OutputBackend() = default;
    // Devices the output can play on; 0 when it has none.
    virtual int GetDriverCount() = 0;
    // Starts pulling mixed blocks from the system. The system's lock is not held.
    virtual Result Start(SystemObject& system, int sampleRate, int channels, unsigned blockLength) = 0;
    // Stops pulling; returns once no mix is running. The system's lock is not held.
    virtual void Stop() = 0;
    // Capture output only: mixes frames now.
    virtual Result Render(unsigned frames) { return kResultUninitialized; }
};

struct OutputEntry
{
    const char* name;
    OutputType type;
    OutputBackend* (*create)();
};

OutputBackend* CreateSDLOutput();
OutputBackend* CreateNullOutput();
OutputBackend* CreateCaptureOutput();

// The table; autodetection resolves to the preferred name's type.
const OutputEntry* FindOutput(OutputType type);
const OutputEntry* FindOutputByName(const char* name);
OutputType ResolveOutputType(OutputType requested);
void DestroyOutput(OutputBackend* output);
} // namespace SoundKit
