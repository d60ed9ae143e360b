// The sprites anchor's floor: N bunnies moved as the anchors' protocol moves them and drawn in a
// 640x960 window through SDL's EGL on X11, with plain OpenGL ES calls and no engine in between,
// so the frame rate is what the driver (Mesa's llvmpipe under Xvfb here) gives for the fill and
// the present alone. Three ways, one row each per N:
//   AsThePeers: whole 32x32 quads in one indexed list a draw (up to 16,383 quads), into the
//     window's buffer, the texture uploaded as RGBA (what an engine that batches does);
//   AsTheEngine: the quads trimmed to the opaque texels' bounds, drawn in runs of 1,020 indices
//     into a BGRA texture, then copied to the window (the player's path);
//   Floor: the same quads and runs straight into the window's buffer (no copy).
// frames/s is the rate; cpu_ms is the process's CPU time a frame, every thread of the driver
// included, which varies less than the rate on a loaded machine. Needs an X display (xvfb-run).
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace
{
const int kWidth = 640;
const int kHeight = 960;

enum Way
{
    kAsThePeers,
    kAsTheEngine,
    kFloor,
};

struct Bunny
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // the opaque texels' bounds, x1 and y1 past the last
};

bool LoadBunny(Bunny& bunny)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, ZOLVA_BUNNY_PNG))
        return false;
    image.format = PNG_FORMAT_RGBA;
    bunny.width = int(image.width);
    bunny.height = int(image.height);
    bunny.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bunny.rgba.data(), 0, nullptr))
        return false;
    bunny.x0 = bunny.width;
    bunny.y0 = bunny.height;
    for (int y = 0; y < bunny.height; ++y)
    {
        for (int x = 0; x < bunny.width; ++x)
        {
            if (bunny.rgba[size_t(y * bunny.width + x) * 4 + 3] == 0)
                continue;
            bunny.x0 = std::min(bunny.x0, x);
            bunny.y0 = std::min(bunny.y0, y);
            bunny.x1 = std::max(bunny.x1, x + 1);
            bunny.y1 = std::max(bunny.y1, y + 1);
        }
    }
    return bunny.x1 > bunny.x0;
}

GLuint Compile(GLenum type, const char* source)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

const char* const kVertexShader = "#version 300 es\n"
                                  "in vec2 position; in mediump vec2 uv; in lowp vec4 colour;\n"
                                  "out mediump vec2 v_uv; out lowp vec4 v_colour; uniform vec2 scale;\n"
                                  "void main() { gl_Position = vec4(position.x * scale.x - 1.0, 1.0 - position.y * scale.y, 0.0, 1.0);\n"
                                  "  v_uv = uv; v_colour = colour; }\n";
const char* const kFragmentShader = "#version 300 es\n"
                                    "precision mediump float; uniform lowp sampler2D tex;\n"
                                    "in mediump vec2 v_uv; in lowp vec4 v_colour; out vec4 colour;\n"
                                    "void main() { colour = texture(tex, v_uv) * v_colour; }\n";

struct Vertex
{
    float x, y, u, v;
    uint32_t colour;
};

rusage Usage()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage;
}

double Seconds(const timeval& t)
{
    return double(t.tv_sec) + double(t.tv_usec) * 1e-6;
}

void DrawBunnies(benchmark::State& state, Way way)
{
    const int count = int(state.range(0));
    Bunny bunny;
    if (!LoadBunny(bunny))
    {
        state.SkipWithError("cannot read the bunny");
        return;
    }
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        state.SkipWithError("no video (run under xvfb-run)");
        return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_Window* window = SDL_CreateWindow("SpriteFillBenchmark", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr)
    {
        state.SkipWithError("no OpenGL ES 3 window");
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    SDL_GL_SetSwapInterval(0);

    const GLuint program = glCreateProgram();
    glAttachShader(program, Compile(GL_VERTEX_SHADER, kVertexShader));
    glAttachShader(program, Compile(GL_FRAGMENT_SHADER, kFragmentShader));
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "uv");
    glBindAttribLocation(program, 2, "colour");
    glLinkProgram(program);
    glUseProgram(program);
    glUniform2f(glGetUniformLocation(program, "scale"), 2.0f / kWidth, 2.0f / kHeight);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, bunny.width, bunny.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, bunny.rgba.data());

    GLuint target = 0, framebuffer = 0;
    if (way == kAsTheEngine)
    {
        glGenTextures(1, &target);
        glBindTexture(GL_TEXTURE_2D, target);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, kWidth, kHeight, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        glBindTexture(GL_TEXTURE_2D, texture);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            state.SkipWithError("no BGRA target");
    }

    // Quads a draw: the peers' one 16-bit list, or runs of 170 quads (1,020 indices).
    const int perDraw = way == kAsThePeers ? 16383 : 170;
    std::vector<uint16_t> indices;
    for (int i = 0; i < std::min(count, 16383); ++i)
    {
        const uint16_t b = uint16_t(i * 4);
        for (uint16_t k : {0, 1, 2, 0, 2, 3})
            indices.push_back(uint16_t(b + k));
    }
    GLuint vertexArray = 0, buffers[2] = {};
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    for (GLuint attribute = 0; attribute < 3; ++attribute)
        glEnableVertexAttribArray(attribute);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    std::mt19937 random(12345);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const size_t bunnies = size_t(count);
    std::vector<float> x(bunnies), y(bunnies), vx(bunnies), vy(bunnies);
    for (int i = 0; i < count; ++i)
    {
        x[size_t(i)] = unit(random) * 608.0f;
        y[size_t(i)] = unit(random) * 928.0f;
        vx[size_t(i)] = unit(random) * 10.0f - 5.0f;
        vy[size_t(i)] = unit(random) * 10.0f - 5.0f;
    }
    const bool trimmed = way != kAsThePeers;
    const int qx0 = trimmed ? bunny.x0 : 0, qy0 = trimmed ? bunny.y0 : 0;
    const int qx1 = trimmed ? bunny.x1 : bunny.width, qy1 = trimmed ? bunny.y1 : bunny.height;
    const float u0 = float(qx0) / float(bunny.width), u1 = float(qx1) / float(bunny.width);
    const float v0 = float(qy0) / float(bunny.height), v1 = float(qy1) / float(bunny.height);
    std::vector<Vertex> vertices(bunnies * 4);

    auto frame = [&] {
        for (size_t i = 0; i < bunnies; ++i)
        {
            float px = x[i] + vx[i];
            float py = y[i] + vy[i];
            vy[i] += 0.5f;
            if (px > 608.0f || px < 0.0f)
            {
                px = std::clamp(px, 0.0f, 608.0f);
                vx[i] = -vx[i];
            }
            if (py > 928.0f)
            {
                py = 928.0f;
                vy[i] *= -0.85f;
                if (unit(random) < 0.5f)
                    vy[i] -= unit(random) * 6.0f;
            }
            else if (py < 0.0f)
            {
                py = 0.0f;
                vy[i] = 0.0f;
            }
            x[i] = px;
            y[i] = py;
            const float ax = px + float(qx0), ay = py + float(qy0), bx = px + float(qx1), by = py + float(qy1);
            Vertex* quad = &vertices[i * 4];
            quad[0] = {ax, ay, u0, v0, 0xffffffffu};
            quad[1] = {bx, ay, u1, v0, 0xffffffffu};
            quad[2] = {bx, by, u1, v1, 0xffffffffu};
            quad[3] = {ax, by, u0, v1, 0xffffffffu};
        }
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0.1f, 0.1f, 0.12f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STREAM_DRAW);
        for (int first = 0; first < count; first += 16383)
        {
            const uintptr_t base = uintptr_t(first) * 4 * sizeof(Vertex);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(base));
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(base + 8));
            glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<const void*>(base + 16));
            const int quads = std::min(16383, count - first);
            for (int run = 0; run < quads; run += perDraw)
                glDrawElements(GL_TRIANGLES, std::min(perDraw, quads - run) * 6, GL_UNSIGNED_SHORT,
                               reinterpret_cast<const void*>(uintptr_t(run) * 12));
        }
        if (framebuffer != 0)
        {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        SDL_GL_SwapWindow(window);
    };

    // A second of frames first, as the anchors' warm-up does.
    const uint32_t warmupEnd = SDL_GetTicks() + 1000;
    while (SDL_GetTicks() < warmupEnd)
        frame();
    const rusage before = Usage();
    for (auto _ : state)
        frame();
    const rusage after = Usage();
    const double cpu = Seconds(after.ru_utime) + Seconds(after.ru_stime) - Seconds(before.ru_utime) - Seconds(before.ru_stime);
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cpu_ms"] = 1000.0 * cpu / double(std::max<benchmark::IterationCount>(state.iterations(), 1));

    glDeleteBuffers(2, buffers);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteTextures(1, &texture);
    if (framebuffer != 0)
    {
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &target);
    }
    glDeleteProgram(program);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void AsThePeers(benchmark::State& state)
{
    DrawBunnies(state, kAsThePeers);
}

void AsTheEngine(benchmark::State& state)
{
    DrawBunnies(state, kAsTheEngine);
}

void Floor(benchmark::State& state)
{
    DrawBunnies(state, kFloor);
}
} // namespace

BENCHMARK(AsThePeers)->Arg(2000)->Arg(4000)->Arg(8000)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(AsTheEngine)->Arg(2000)->Arg(4000)->Arg(8000)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(Floor)->Arg(2000)->Arg(4000)->Arg(8000)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

BENCHMARK_MAIN();
