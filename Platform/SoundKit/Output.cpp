/*
 * Finds an output in one constant table, by type or by exact name. An autodetect request goes
 * through the preferred name to a concrete type, and DestroyOutput frees with the same memory kind
 * that the factories allocate with.
 */
#include "Platform/SoundKit/Output.h"

#include <cstring>

#include "Platform/SoundKit/KitObjects.h"

namespace SoundKit
{
namespace
{
// The null output is the last resort of autodetection and is otherwise used only on request.
const OutputEntry kOutputs[] = {
    {"sdl", kOutputTypeSDL, &CreateSDLOutput},
    {"null", kOutputTypeNoSound, &CreateNullOutput},
    {"capture", kOutputTypeCapture, &CreateCaptureOutput},
};
} // namespace

const OutputEntry* FindOutput(OutputType type)
{
    for (const OutputEntry& entry : kOutputs)
        if (entry.type == type)
            return &entry;
    return nullptr;
}

const OutputEntry* FindOutputByName(const char* name)
{
    for (const OutputEntry& entry : kOutputs)
        if (std::strcmp(entry.name, name) == 0)
            return &entry;
    return nullptr;
}

OutputType ResolveOutputType(OutputType requested)
{
    if (requested != kOutputTypeAutoDetect)
        return requested;
    // Relies on the preferred name being one of the names in kOutputs.
    return FindOutputByName(GetPreferredOutputName())->type;
}

void DestroyOutput(OutputBackend* output)
{
    KitDelete(output, kMemoryNormal);
}
} // namespace SoundKit
