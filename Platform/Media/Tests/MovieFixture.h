#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Small movie files made by the tests themselves: lossless FFV1 video in Matroska, so decoded
// pixels equal the encoded ones, with an optional silent 16-bit PCM audio track.
struct MovieFixture
{
    int width = 4;
    int height = 2;
    int framesPerSecond = 10;
    int frameCount = 5;
    bool withAudio = false;
};

// Frame n's BGRA pixels, top row first: every pixel differs within a frame and across frames.
std::vector<uint8_t> MovieFixturePixels(const MovieFixture& fixture, int frame);
// Writes the movie to path; false (with the reason on stderr) when the encoder fails.
bool WriteMovieFixture(const std::string& path, const MovieFixture& fixture);
// A fresh path in the temporary folder ending in name.
std::string MovieFixturePath(const std::string& name);
