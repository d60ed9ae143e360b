// The floor of the start-up workload: a bare SDL2 program that opens the player's window (640 x 960,
// OpenGL ES 3.0 through SDL's EGL path), clears it, presents one frame and prints the anchors'
// start-up line with the wall-clock time right after that first swap, as the player does.
//
//   ANCHOR_WORKLOAD=startup build/bin/StartupFloor
#include <GLES3/gl3.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <ctime>

int main(int, char**)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        fprintf(stderr, "StartupFloor: no video: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* window = SDL_CreateWindow("StartupFloor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 960,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr)
    {
        fprintf(stderr, "StartupFloor: no window or context: %s\n", SDL_GetError());
        return 1;
    }
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);

    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    printf("ANCHOR workload=startup engine=floor first_frame_epoch_us=%lld\n",
           static_cast<long long>(now.tv_sec) * 1000000LL + now.tv_nsec / 1000);
    fflush(stdout);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
