// The entry of the whole-engine targets that only load their inputs (see SceneFuzzHarness.h): each
// is built from this file with its bundle (ZOLVA_SCENE_FUZZ_BUNDLE), its name
// (ZOLVA_SCENE_FUZZ_NAME) and the frames it runs on each input (ZOLVA_SCENE_FUZZ_FRAMES).
#include "Classes/Fuzz/SceneFuzzHarness.h"

namespace
{
scenefuzz::Harness* g_Harness = nullptr;
}

// The engine starts here, before any input is timed.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static scenefuzz::Harness harness(ZOLVA_SCENE_FUZZ_BUNDLE, ZOLVA_SCENE_FUZZ_NAME, ZOLVA_SCENE_FUZZ_FRAMES);
    g_Harness = &harness;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_Harness->Run(data, size);
    return 0;
}
