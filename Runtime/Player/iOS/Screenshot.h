#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Screenshot capture: a request names a PNG file; the capture reads the frame just rendered
// from the bound read framebuffer on the main thread, and a writer thread converts it to RGB
// and writes the PNG. At most one write runs at a time. Super-size factors above 1 need the
// render loops and are taken as 1 until those exist.
void RequestScreenshot(const std::string& path, int superSize);
bool IsScreenshotPending();
// Reads the rectangle (origin bottom left, GL rows) and hands it to the writer; logs "Failed to
// capture screen shot" when the read fails. Clears the request either way.
void CaptureScreenshotIfRequested(int x, int y, int width, int height);
// Waits for the running write to finish.
void StopScreenshotWriter();

// Encodes top-down RGB rows (3 bytes a pixel) as a PNG file; false when it cannot be written.
bool WritePNG(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
// Reads a PNG file into top-down RGBA rows; false when it is not a readable PNG.
bool ReadPNG(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba);
