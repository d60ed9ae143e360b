// Feeds arbitrary bytes to the player on a copy of the hostile-callbacks bundle (see
// SceneFuzzHarness.h) as a plan of script actions: its fuzz scene holds every kind of component
// that sends script messages (3D and 2D bodies, colliders and triggers, a breaking joint, a
// character controller, animators with root motion, particles colliding with the world, renderers
// and a camera, a network view taking an RPC every frame, a canvas of UI controls pressed and
// dragged by a pointer standing in for fingers), each object with an agent that, in
// every callback it gets, takes the plan's next two bytes: an action (load the scene again, add or
// remove a component, disable itself, deactivate, destroy later or at once, send a message, start
// a coroutine and an Invoke) and the object it is done to. The scene runs for a few frames per
// input, then the bundle's first scene unloads what it left. The build names the scene's files from
// its place in the bundle's list.
#include <cstdlib>
#include <fstream>
#include <string>

#include "Classes/Fuzz/SceneFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static scenefuzz::Harness harness(ZOLVA_SCENE_FUZZ_BUNDLE, ZOLVA_SCENE_FUZZ_NAME, ZOLVA_SCENE_FUZZ_FRAMES);
    // The agents read the plan from the file the variable names when their scene starts.
    static const std::string plan = harness.GetScratchFolder() + "/actions.bin";
    static const bool named = setenv("ZOLVA_SCRIPT_ACTIONS", plan.c_str(), 1) == 0;
    if (!named)
        abort();
    {
        std::ofstream file(plan, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        if (!file)
            abort();
    }
    harness.RunBundleScene(ZOLVA_SCRIPT_ACTION_SCENE, ZOLVA_SCRIPT_ACTION_ASSETS);
    harness.UnloadToFirstScene();
    return 0;
}
