/*
 * Turns pictures into terrain data. DecodeHeightPicture gives samples from 0 to 1,
 * ComputeTerrainSource quantises them and works out height ranges and errors for a quadtree of
 * patches, and ApplyTerrainSource passes the result to the heightmap. ApplyDetailSource cuts
 * density pictures into patches and reads the heightmap back for their bounds, so the heights have
 * to be applied first. Samples are stored row by row, but source.heights is indexed x * side + z.
 */
#include "Tools/BundleBuilder/TerrainSource.h"

#include <algorithm>
#include <cmath>
#include <png.h>

#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
// The largest gap between the full samples of patch (x, z, level) and the surface of its own
// 17 x 17 vertices, whose cells are split along the diagonal as the rendered triangles are.
float PatchSurfaceGap(const TerrainSource& source, int x, int z, int level)
{
    // The spacing of vertices doubles with each level: at level 2 they are 4 samples apart and a
    // patch spans 64 samples.
    const int step = 1 << level;
    const int x0 = x * Heightmap::kPatchSize * step, z0 = z * Heightmap::kPatchSize * step;
    const auto height = [&](int sx, int sz) { return float(source.heights[size_t(sx) * size_t(source.side) + size_t(sz)]); };
    float gap = 0.0f;
    for (int i = 0; i <= Heightmap::kPatchSize * step; ++i)
    {
        for (int j = 0; j <= Heightmap::kPatchSize * step; ++j)
        {
            // The last sample belongs to the last cell, not to one beyond it. With step 2, i = 32
            // gives cell 15 and fx = 1; without the limit, ax + step would reach past the patch
            // and, at the border, past the grid.
            const int cx = std::min(i / step, Heightmap::kPatchSize - 1), cz = std::min(j / step, Heightmap::kPatchSize - 1);
            const float fx = float(i - cx * step) / float(step), fz = float(j - cz * step) / float(step);
            const int ax = x0 + cx * step, az = z0 + cz * step;
            const float h00 = height(ax, az), h11 = height(ax + step, az + step);
            // Each branch is the plane through one triangle, and both share the edge from h00 to
            // h11. At the cell's centre the other corner cancels out, leaving the average of h00
            // and h11.
            const float surface = fx > fz ? h00 + fx * (height(ax + step, az) - h00) + fz * (h11 - height(ax + step, az))
                                          : h00 + fx * (h11 - height(ax, az + step)) + fz * (height(ax, az + step) - h00);
            gap = std::max(gap, std::fabs(surface - height(x0 + i, z0 + j)));
        }
    }
    // Converts the gap from stored sample units to the terrain's height units.
    return gap * source.scale[1] / Heightmap::kMaxSampleValue;
}

// Holds a reference, so the string has to outlive the reading. ReadPngBytes keeps offset from
// passing its size.
struct PngBytes
{
    const std::string& bytes;
    size_t offset = 0;
};

void ReadPngBytes(png_structp png, png_bytep data, size_t length)
{
    PngBytes& source = *static_cast<PngBytes*>(png_get_io_ptr(png));
    // Subtracting can't wrap because offset never exceeds the size, while offset + length might.
    // png_error doesn't return; it jumps back to the setjmp in ReadPngRows.
    if (length > source.bytes.size() - source.offset)
        png_error(png, "the picture ends early");
    std::copy_n(source.bytes.data() + source.offset, length, data);
    source.offset += length;
}

// Leaves the decoded rows to libpng, which frees them with its structures; nothing of ours lives
// across the jump back from an error.
bool ReadPngRows(png_structp png, png_infop info, PngBytes& source)
{
    // Returns 0 when first called and nonzero after a jump from a libpng error. The decoding has
    // to run inside this function, since the jump needs its frame to be alive.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &source, &ReadPngBytes);
    // A bad checksum in either a critical or an ancillary chunk stops the reading.
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    // Expanding turns palettes into RGB and grey below 8 bits into 8, so the caller can address
    // whole bytes.
    png_read_png(png, info, PNG_TRANSFORM_EXPAND, nullptr);
    return true;
}

// Patches are stored level by level, finest first, and row by row within a level. With levels = 2
// the levels hold 16, 4 and 1 patches, so patch (1, 1) of level 1 is 16 + 1 + 2 = 19.
int PatchIndex(int levels, int x, int z, int level)
{
    int index = 0;
    for (int i = 0; i < level; ++i)
        index += 1 << (2 * (levels - i));
    return index + x + z * (1 << (levels - level));
}
} // namespace

bool ComputeTerrainSource(const std::vector<float>& samples, int side, const float* size, TerrainSource& source,
                          std::string& error)
{
    // Finds the smallest level count whose grid reaches side: 65 gives 2, while 100 stops at 3
    // (129 samples) and is rejected below. The limit of 12 keeps the shift small.
    int levels = 0;
    while (levels < 12 && Heightmap::kPatchSize * (1 << levels) + 1 < side)
        ++levels;
    if (side != Heightmap::kPatchSize * (1 << levels) + 1 || size_t(side) * size_t(side) != samples.size())
    {
        error = "a terrain's height map is 16 * 2^L + 1 pixels square (17, 33, 65, ...), not " + std::to_string(side) +
                " pixels a side";
        return false;
    }
    // Written as !(x > 0) so that NaN fails too; the sum catches infinity.
    if (!(size[0] > 0.0f) || !(size[1] > 0.0f) || !(size[2] > 0.0f) || !std::isfinite(size[0] + size[1] + size[2]))
    {
        error = "a terrain's size is (x, height, z), each above 0";
        return false;
    }
    source.side = side;
    source.levels = levels;
    // A side of 65 samples has 64 intervals, hence the division by side - 1.
    source.scale[0] = size[0] / float(side - 1);
    source.scale[1] = size[1];
    source.scale[2] = size[2] / float(side - 1);
    source.heights.assign(size_t(side) * size_t(side), 0);
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column)
        {
            const float value = std::clamp(samples[size_t(row) * size_t(side) + size_t(column)], 0.0f, 1.0f);
            // The axes swap here: columns become x and rows become z. With side 17, the sample at
            // row 2, column 3 lands at 3 * 17 + 2 = 53.
            source.heights[size_t(column) * size_t(side) + size_t(row)] = int16_t(std::lround(value * Heightmap::kMaxSampleValue));
        }
    const size_t patches = size_t(Heightmap::GetTotalPatchCount(levels));
    source.errors.assign(patches, 0.0f);
    source.minMaxHeights.assign(2 * patches, 0.0f);
    // The levels have to go from fine to coarse, because each patch reads the finished errors of
    // its four children.
    for (int level = 0; level <= levels; ++level)
    {
        const int count = 1 << (levels - level), span = Heightmap::kPatchSize << level;
        for (int z = 0; z < count; ++z)
            for (int x = 0; x < count; ++x)
            {
                const size_t index = size_t(PatchIndex(levels, x, z, level));
                float low = 1.0f, high = 0.0f;
                // Both ends are included, so neighbouring patches share the samples along their
                // common edge.
                for (int i = x * span; i <= (x + 1) * span; ++i)
                    for (int j = z * span; j <= (z + 1) * span; ++j)
                    {
                        const float value = float(source.heights[size_t(i) * size_t(side) + size_t(j)]) / Heightmap::kMaxSampleValue;
                        low = std::min(low, value);
                        high = std::max(high, value);
                    }
                source.minMaxHeights[2 * index] = low;
                source.minMaxHeights[2 * index + 1] = high;
                // At level 0 the vertices are the samples themselves, so there is no gap.
                float patchError = level == 0 ? 0.0f : PatchSurfaceGap(source, x, z, level);
                // The low bit of child steps in x and the high bit in z. Taking the largest value
                // means a patch's error is never below that of a patch under it.
                for (int child = 0; level > 0 && child < 4; ++child)
                    patchError = std::max(patchError,
                                          source.errors[size_t(PatchIndex(levels, 2 * x + (child & 1), 2 * z + (child >> 1), level - 1))]);
                source.errors[index] = patchError;
            }
    }
    return true;
}

// The outputs are written only once the picture has decoded and passed the checks, so a failure
// leaves them unchanged.
bool DecodeHeightPicture(const std::string& bytes, std::vector<float>& samples, int& width, int& height)
{
    // Warnings are swallowed by the empty handler. The null error handler selects libpng's
    // default, which jumps to the setjmp in ReadPngRows.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, [](png_structp, png_const_charp) {});
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    PngBytes source{bytes};
    bool read = info != nullptr && ReadPngRows(png, info, source);
    if (read)
    {
        const png_uint_32 columns = png_get_image_width(png, info), rows = png_get_image_height(png, info);
        const int depth = png_get_bit_depth(png, info), channels = png_get_channels(png, info);
        // These rows belong to the libpng structures, so the samples have to be copied before
        // those are destroyed.
        png_bytepp pixels = png_get_rows(png, info);
        read = columns > 0 && rows > 0 && columns <= 65536 && rows <= 65536 && (depth == 8 || depth == 16) && pixels != nullptr;
        if (read)
        {
            width = int(columns);
            height = int(rows);
            samples.assign(size_t(columns) * size_t(rows), 0.0f);
            const size_t stride = size_t(channels) * size_t(depth / 8);
            for (png_uint_32 row = 0; row < rows; ++row)
                for (png_uint_32 column = 0; column < columns; ++column)
                {
                    // PNG stores the top row first; the flip makes row 0 of samples the bottom of
                    // the picture. Only the first channel is read, so a colour picture gives its
                    // red.
                    const png_bytep pixel = pixels[rows - 1 - row] + stride * column;
                    // 16-bit PNG samples have the high byte first: 0x80, 0x00 is 32768, or about
                    // 0.5.
                    samples[size_t(row) * columns + column] =
                        depth == 16 ? float((pixel[0] << 8) | pixel[1]) / 65535.0f : float(pixel[0]) / 255.0f;
                }
        }
    }
    // Reached after failures as well, including when only one of the two structures was created.
    png_destroy_read_struct(png != nullptr ? &png : nullptr, info != nullptr ? &info : nullptr, nullptr);
    return read;
}

void ApplyTerrainSource(const TerrainSource& source, TerrainData& data)
{
    data.GetHeightmap().SetGrid(source.side, source.side, source.levels,
                                Vector3f(source.scale[0], source.scale[1], source.scale[2]), source.heights.data(),
                                source.errors.data(), source.minMaxHeights.data());
}

bool ApplyDetailSource(const TerrainSource& source, TerrainData& data, std::string& error)
{
    // Without density pictures the existing detail data stays as it is.
    if (source.details.empty())
        return true;
    DetailDatabase& details = data.GetDetailDatabase();
    const int samples = details.GetPatchSamples();
    // The test for a positive count has to come first, since it keeps the remainder from dividing
    // by zero.
    if (samples <= 0 || samples > 255 || source.detailSide % samples != 0)
    {
        error = "a density picture is a multiple of m_PatchSamples (" + std::to_string(samples) + ") pixels a side, not " +
                std::to_string(source.detailSide);
        return false;
    }
    if (source.details.size() != details.GetDetailPrototypes().size())
    {
        error = std::to_string(source.details.size()) + " density pictures for " + std::to_string(details.GetDetailPrototypes().size()) +
                " detail prototypes: one picture per prototype";
        return false;
    }
    const int patchCount = source.detailSide / samples;
    const Heightmap& heightmap = data.GetHeightmap();
    const Vector3f size = heightmap.GetSize();
    std::vector<DetailPatch> patches(size_t(patchCount) * size_t(patchCount));
    for (int pz = 0; pz < patchCount; ++pz)
        for (int px = 0; px < patchCount; ++px)
        {
            DetailPatch& patch = patches[size_t(px) + size_t(pz) * size_t(patchCount)];
            for (size_t layer = 0; layer < source.details.size(); ++layer)
            {
                std::vector<uint8_t> cells(size_t(samples) * size_t(samples));
                for (int y = 0; y < samples; ++y)
                    for (int x = 0; x < samples; ++x)
                        cells[size_t(y) * size_t(samples) + size_t(x)] =
                            source.details[layer][size_t(pz * samples + y) * size_t(source.detailSide) + size_t(px * samples + x)];
                // Layers with nothing in this patch are left out. The k-th block of samples *
                // samples counts belongs to layerIndices[k]: with 8 samples and only layers 0 and
                // 2 in use, layer 2's counts start at 64.
                if (std::all_of(cells.begin(), cells.end(), [](uint8_t cell) { return cell == 0; }))
                    continue;
                patch.layerIndices.push_back(uint8_t(layer));
                patch.numberOfObjects.insert(patch.numberOfObjects.end(), cells.begin(), cells.end());
            }
            // The patch's square on the ground between the lowest and highest height samples under it.
            const auto sampleRange = [&](int patch, int count) {
                // Rounding outwards takes in samples that straddle the patch's edges. For patch 1
                // of 3 over 33 samples, 10.67 and 21.33 become 10 and 22; the last patch ends
                // exactly at count - 1.
                return std::make_pair(int(std::floor(float(patch) / float(patchCount) * float(count - 1))),
                                      int(std::ceil(float(patch + 1) / float(patchCount) * float(count - 1))));
            };
            const auto [x0, x1] = sampleRange(px, heightmap.GetWidth());
            const auto [z0, z1] = sampleRange(pz, heightmap.GetHeight());
            float low = size.y, high = 0.0f;
            for (int x = x0; x <= x1; ++x)
                for (int z = z0; z <= z1; ++z)
                {
                    low = std::min(low, heightmap.GetSampleHeight(x, z));
                    high = std::max(high, heightmap.GetSampleHeight(x, z));
                }
            const float width = size.x / float(patchCount), depth = size.z / float(patchCount);
            // The box is given as centre and half size: heights from 2 to 6 give a centre of 4 and
            // a half height of 2.
            patch.bounds = AABB(Vector3f((float(px) + 0.5f) * width, (low + high) / 2.0f, (float(pz) + 0.5f) * depth),
                                Vector3f(width / 2.0f, (high - low) / 2.0f, depth / 2.0f));
        }
    // The grid and patches are replaced only here, so a rejected picture leaves the old ones in
    // place.
    details.SetPatchGrid(patchCount, samples);
    details.GetPatches() = std::move(patches);
    return true;
}
