/*
 * Paints an emissive colour into a small four-byte-per-texel texture through an instance's
 * rectangles and checks the result byte by byte; a second, plain check covers two entries of the
 * falloff table. The fixture lays the rectangle list out as a workspace block, and one helper
 * supplies the fixed arguments of UpdateEmissiveColor. The record of past updates is reached
 * through free functions and not through an object, so the test resets it before counting calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/GIKit/GIKitInputs.h"
#include "Platform/GIKit/GIKitRecords.h"

namespace
{
// An albedo workspace whose material section lists the rectangles; the section is owned by the test.
struct WorkspaceWithRectangles
{
    // The block points into the member vector and not into the argument, so the fixture must stay
    // where it was built while its workspace is in use. The block's length is in bytes, not in
    // rectangles.
    explicit WorkspaceWithRectangles(const std::vector<GIKit::InstanceRectangle>& list) : rectangles(list)
    {
        workspace.blocks[1].length = int32_t(rectangles.size() * sizeof(GIKit::InstanceRectangle));
        workspace.blocks[1].data = rectangles.data();
    }
    std::vector<GIKit::InstanceRectangle> rectangles;
    GIKit::AlbedoWorkspace workspace;
};

GIKit::InstanceRectangle Rectangle(uint64_t id, int32_t x, int32_t y, int32_t width, int32_t height)
{
    GIKit::InstanceRectangle rectangle;
    rectangle.instance = GIKit::Guid{id, 0};
    rectangle.x = x;
    rectangle.y = y;
    rectangle.width = width;
    rectangle.height = height;
    return rectangle;
}

// The size travels apart from the texture so that a case can pass one that does not match the
// buffer.
bool Update(const GIKit::AlbedoWorkspace* workspace, std::vector<uint8_t>& texture, GIKit::AlbedoTextureSize size, uint64_t id,
            void* scratch)
{
    const GIKit::Vector4 colour{1.0f, 0.5f, 0.0f, 2.0f};
    const GIKit::Vector4 none{};
    return GIKit::UpdateEmissiveColor(workspace, nullptr, texture.data(), size, GIKit::Guid{id, 0}, GIKit::Mask128(),
                                      GIKit::Mask128(), none, none, colour, none, &none, scratch);
}
} // namespace

TEST(GIKitInputs, TheFalloffTableStartsWithTheKitsCurve)
{
    const GIKit::FalloffTable table;
    EXPECT_FLOAT_EQ(1.0f, table.values[0]);
    EXPECT_FLOAT_EQ(1.0f / 26.0f, table.values[15]);
}

TEST(GIKitInputs, AnEmissiveColourFillsTheInstancesRectanglesClippedToTheTexture)
{
    GIKit::ResetLastEmissiveColorUpdate();
    // Instance 7 has a rectangle inside and one hanging over the right and bottom edges.
    WorkspaceWithRectangles fixture({Rectangle(7, 0, 0, 1, 1), Rectangle(9, 1, 0, 1, 1), Rectangle(7, 2, 1, 5, 5)});
    // Texels are numbered row by row. Instance 7 owns texel 0 and, from the 5 × 5 rectangle at (2,
    // 1), only texel 1 * 3 + 2 = 5 after clipping. Texel 1 belongs to instance 9 and must stay
    // zero.
    const GIKit::AlbedoTextureSize size{3, 2};
    std::vector<uint8_t> texture(3 * 2 * 4, 0);
    uint8_t scratch[64];
    // The size asked for must equal the 64 bytes that scratch holds.
    EXPECT_EQ(size_t(4 * 16), GIKit::GetEmissiveColorWorkspaceSize(fixture.workspace));
    ASSERT_TRUE(Update(&fixture.workspace, texture, size, 7, scratch));
    // The half-lit channel rounds up: 0.5 * 255 = 127.5 becomes 128.
    const uint8_t lit[4] = {255, 128, 0, 255};
    const bool expected[6] = {true, false, false, false, false, true};
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ(expected[t], memcmp(texture.data() + t * 4, lit, 4) == 0) << t;
    EXPECT_EQ(1, GIKit::GetLastEmissiveColorUpdate().callCount);

    // Refused: an unlisted instance, no scratch, an empty size, no workspace; each is recorded.
    const std::vector<uint8_t> before = texture;
    EXPECT_FALSE(Update(&fixture.workspace, texture, size, 8, scratch));
    EXPECT_FALSE(Update(&fixture.workspace, texture, size, 7, nullptr));
    EXPECT_FALSE(Update(&fixture.workspace, texture, GIKit::AlbedoTextureSize{0, 2}, 7, scratch));
    EXPECT_FALSE(Update(nullptr, texture, size, 7, scratch));
    EXPECT_EQ(before, texture);
    // One accepted call and four refused ones.
    EXPECT_EQ(5, GIKit::GetLastEmissiveColorUpdate().callCount);
    GIKit::ResetLastEmissiveColorUpdate();
    EXPECT_EQ(0, GIKit::GetLastEmissiveColorUpdate().callCount);
}
