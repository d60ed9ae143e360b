#include <cstdio>
#include <cstring>

namespace
{
void PrintUsage(const char* program)
{
    printf("Usage: %s [options]\n"
           "  --data DIR           data folder of the game bundle\n"
           "  --headless           render without a window\n"
           "  --frames N           stop after N frames\n"
           "  --screenshot FILE    write the last frame to FILE as PNG\n"
           "  --tap FRAME:X:Y      touch the screen at (X, Y) on frame FRAME\n"
           "  -batchmode, -automated, -no-extensions\n",
           program);
}
}

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0)
        {
            PrintUsage(argv[0]);
            return 0;
        }
    }
    PrintUsage(argv[0]);
    fprintf(stderr, "zolva-player: the engine start-up is not available in this build yet.\n");
    return 0;
}
