#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TerrainData;

// A terrain's height map computed from a square grey picture: the first channel of each pixel,
// the lower-left pixel being sample (0, 0).
struct TerrainSource
{
    size_t data = 0;
    int side = 0;
    int levels = 0;
    float scale[3] = {0.0f, 0.0f, 0.0f};
    std::vector<int16_t> heights;
    std::vector<float> errors;
    std::vector<float> minMaxHeights;
    // Per detail prototype its density picture (a byte per cell, rows from the bottom), all of
    // detailSide pixels a side; the project line that names them.
    std::vector<std::vector<uint8_t>> details;
    int detailSide = 0;
    int detailsLine = 0;
};

// Fills the source from side x side heights from 0 to 1 (rows from the bottom) under a terrain of
// size (x, height, z); false with a message when side is not 16 * 2^L + 1 or the size is not above 0.
bool ComputeTerrainSource(const std::vector<float>& samples, int side, const float* size, TerrainSource& source,
                          std::string& error);
// The first channel of a PNG picture's pixels from 0 to 1 at the picture's own depth (8 or 16
// bits, palettes expanded), rows from the bottom; false when the bytes are not a PNG picture.
bool DecodeHeightPicture(const std::string& bytes, std::vector<float>& samples, int& width, int& height);
void ApplyTerrainSource(const TerrainSource& source, TerrainData& data);
// The detail patches from the density pictures, over the data's detail prototypes and patch
// samples (both filled before); false with a message when the pictures do not fit them.
bool ApplyDetailSource(const TerrainSource& source, TerrainData& data, std::string& error);
