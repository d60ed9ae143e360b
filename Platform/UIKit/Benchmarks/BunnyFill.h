#pragma once

// The sprites anchor's bunnies, moved as the anchors' protocol moves them and drawn in a 640x960
// window through SDL's EGL on X11 with plain OpenGL ES calls, no engine in between. Shared by the
// fill benchmark and the sprites floor program.
#include <GLES3/gl3.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

struct SDL_Window;

enum class BunnyWay
{
    // Whole 32x32 quads in one indexed list a draw (up to 16,383 quads), into the window's buffer,
    // the texture uploaded as RGBA (what an engine that batches does).
    kAsThePeers,
    // The quads trimmed to the opaque texels' bounds, drawn in runs of 1,020 indices into a BGRA
    // texture that is then shown on the window (the player's path).
    kAsTheEngine,
    // The same quads and runs straight into the window's buffer.
    kFloor,
};

class BunnyFill
{
public:
    static const int kWidth = 640;
    static const int kHeight = 960;

    BunnyFill() = default;
    ~BunnyFill();
    BunnyFill(const BunnyFill&) = delete;
    BunnyFill& operator=(const BunnyFill&) = delete;

    // Opens the window and everything the frames draw with; false with the reason in Error().
    bool Open(BunnyWay way, int count);
    // Moves every bunny one frame and writes its quad.
    void Move();
    // Clears the way's target and draws the bunnies into it.
    void Draw();
    // Copies an offscreen target onto the window's buffer, then swaps.
    void Swap();

    SDL_Window* Window() const { return m_Window; }
    // The framebuffer the bunnies are drawn into (0 for the window's own).
    GLuint Target() const { return m_Framebuffer; }
    const std::string& Error() const { return m_Error; }

private:
    struct Vertex
    {
        float x, y, u, v;
        uint32_t colour;
    };

    bool Fail(const char* reason);
    void Close();

    int m_Count = 0;
    int m_PerDraw = 0;
    SDL_Window* m_Window = nullptr;
    void* m_Context = nullptr;
    bool m_VideoStarted = false;
    GLuint m_Program = 0, m_Texture = 0, m_TargetTexture = 0, m_Framebuffer = 0, m_VertexArray = 0;
    GLuint m_Buffers[2] = {};
    std::mt19937 m_Random{12345};
    std::vector<float> m_X, m_Y, m_VX, m_VY;
    int m_QuadX0 = 0, m_QuadY0 = 0, m_QuadX1 = 0, m_QuadY1 = 0;
    float m_U0 = 0, m_U1 = 0, m_V0 = 0, m_V1 = 0;
    std::vector<Vertex> m_Vertices;
    std::string m_Error;
};
