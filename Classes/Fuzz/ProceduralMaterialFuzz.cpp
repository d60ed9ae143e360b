// Feeds arbitrary bytes to the player on a copy of the procedural-quad bundle (see
// SceneFuzzHarness.h), whose first scene renders a procedural material that keeps its outputs in
// the cache. A first byte with bit 0 clear makes the rest a whole serialized file (procedural
// materials, their textures and substance archives) loaded, awoken and rendered for two frames;
// with bit 0 set the rest replaces every cache file the first scene wrote, and the first scene is
// loaded again, reading its outputs from them, and run for two frames.
#include <filesystem>
#include <fstream>

#include "Classes/Fuzz/SceneFuzzHarness.h"

namespace
{
void ReplaceCacheFiles(const std::string& folder, const uint8_t* data, size_t size)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
    {
        if (entry.path().extension() != ".cache")
            continue;
        std::ofstream file(entry.path(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
}

scenefuzz::Harness* g_Harness = nullptr;
} // namespace

// The engine starts here, before any input is timed.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static scenefuzz::Harness harness(ZOLVA_SCENE_FUZZ_BUNDLE, ZOLVA_SCENE_FUZZ_NAME, ZOLVA_SCENE_FUZZ_FRAMES);
    g_Harness = &harness;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if ((data[0] & 1) == 0)
        g_Harness->Run(data + 1, size - 1);
    else
    {
        ReplaceCacheFiles(g_Harness->GetScratchFolder(), data + 1, size - 1);
        g_Harness->RunFirstScene();
    }
    return 0;
}
