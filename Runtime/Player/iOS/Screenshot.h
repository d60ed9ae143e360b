#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Screenshot capture: a request names a PNG file; the capture reads the frame just rendered
// from the bound read framebuffer on the main thread, and a writer thread converts it to RGB
// and writes the PNG. At most one write runs at a time. A super-size factor n of 2 or more renders
// the scene n × n times into an image n times as wide and high; without cameras (no render hooks)
// the plain frame is captured instead.
void RequestScreenshot(const std::string& path, int superSize);
bool IsScreenshotPending();
// Reads the rectangle (origin bottom left, GL rows) and hands it to the writer; logs "Failed to
// capture screen shot" when the read fails. Clears the request either way. The render manager's
// window rectangle, when the render hooks have one, takes the place of the given rectangle.
void CaptureScreenshotIfRequested(int x, int y, int width, int height);

// What the capture needs of the cameras and render loops, which sit above the player and
// install these while they exist. An entry left empty is a missing service.
struct ScreenshotRenderHooks
{
    // The render manager's window rectangle: x, y, width, height.
    void (*getWindowRect)(float rect[4]) = nullptr;
    // Renders factor × factor jittered tiles of the rectangle and interleaves them into rgba, an
    // image (width · factor) × (height · factor) of 4-byte pixels, bottom row first; false when a
    // tile could not be read back.
    bool (*captureSuperSize)(int factor, int x, int y, int width, int height, uint8_t* rgba) = nullptr;
};
// The table is copied; an empty one removes it.
void SetScreenshotRenderHooks(const ScreenshotRenderHooks& hooks);
// Waits for the running write to finish; true when the last requested screenshot was captured
// and its file written (false when none was requested).
bool StopScreenshotWriter();

// Encodes top-down RGB rows (3 bytes a pixel) as a PNG file; false when it cannot be written.
bool WritePNG(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
// Reads a PNG file into top-down RGBA rows; false when it is not a readable PNG.
bool ReadPNG(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba);
