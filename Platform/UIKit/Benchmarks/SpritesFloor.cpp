// The floor of the sprites workload: the player's way of drawing the bunnies (trimmed quads in
// runs into a BGRA target) with plain OpenGL ES calls, each frame shown as the player's window
// shows it (read back into a shared-memory image while the next frame is moved), counted as the
// anchors' protocol counts the player's frames, and reported in the anchors' line.
//
//   ANCHOR_WORKLOAD=sprites ANCHOR_N=5000 xvfb-run -a build/bin/SpritesFloor
#include <GLES3/gl3.h>
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/UIKit/Benchmarks/BunnyFill.h"
#include "Platform/UIKit/SharedMemoryPresenter.h"

namespace
{
using Clock = std::chrono::steady_clock;

bool ReadNumber(const char* name, double fallback, double lowest, double highest, double& value)
{
    const char* text = getenv(name);
    value = fallback;
    if (text == nullptr || *text == '\0')
        return true;
    char* end = nullptr;
    value = strtod(text, &end);
    if (*end == '\0' && value >= lowest && value <= highest)
        return true;
    fprintf(stderr, "SpritesFloor: %s must be a number from %g to %g, not \"%s\"\n", name, lowest, highest, text);
    return false;
}

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}
} // namespace

int main(int, char**)
{
    const char* workload = getenv("ANCHOR_WORKLOAD");
    if (workload != nullptr && strcmp(workload, "sprites") != 0)
    {
        fprintf(stderr, "SpritesFloor: only the sprites workload is measured here, not \"%s\"\n", workload);
        return 2;
    }
    double count = 0, warmup = 0, seconds = 0;
    if (!ReadNumber("ANCHOR_N", 1000, 1, 1000000, count) || !ReadNumber("ANCHOR_WARMUP", 1, 0, 3600, warmup) ||
        !ReadNumber("ANCHOR_SECONDS", 5, 0, 3600, seconds) || count != double(int(count)))
        return 2;

    BunnyFill fill;
    if (!fill.Open(BunnyWay::kAsTheEngine, int(count)))
    {
        fprintf(stderr, "SpritesFloor: %s\n", fill.Error().c_str());
        return 1;
    }
    SharedMemoryPresenter presenter;
    presenter.Start(fill.Window());
    bool held = false;
    // The frame drawn last is shown once the next one is moved, as the player's window does.
    auto showHeld = [&] {
        if (!held)
            return;
        held = false;
        if (!presenter.Present(fill.Target(), BunnyFill::kWidth, BunnyFill::kHeight))
            fill.Swap();
    };
    bool quit = false;
    auto frame = [&] {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            quit = quit || event.type == SDL_QUIT;
        fill.Move();
        showHeld();
        fill.Draw();
        glFlush();
        held = true;
    };

    const Clock::time_point start = Clock::now();
    while (!quit && SecondsSince(start) < warmup)
        frame();
    const Clock::time_point measureStart = Clock::now();
    long frames = 0;
    while (!quit && SecondsSince(measureStart) < seconds)
    {
        frame();
        ++frames;
    }
    showHeld();
    presenter.Sync();
    const double elapsed = SecondsSince(measureStart);
    printf("ANCHOR workload=sprites engine=floor n=%d frames=%ld seconds=%.3f fps=%.2f\n", int(count), frames, elapsed,
           elapsed > 0.0 ? double(frames) / elapsed : 0.0);
    fflush(stdout);
    return quit ? 1 : 0;
}
