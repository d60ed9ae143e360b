/*
 * Checks enlarged screenshots, which are made by rendering the scene factor x factor times with
 * slightly shifted projections and interleaving the results. The first test covers the projection
 * arithmetic alone. The others run the real request, capture and PNG writing against a fake render
 * manager on a Mesa device. The fake works out from the camera projections which tile is wanted
 * and paints that tile's number as a colour, so the final image shows where each pixel came from.
 * The fake is reached through the global s_Fake, which the fixture sets and clears.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Runtime/Player/iOS/Screenshot.h"
#include "Runtime/Textures/RenderManagerServices.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/SuperSizeScreenshot.h"
#include "Runtime/Textures/Tests/MesaTextureDevice.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
struct OffsetCase
{
    bool orthographic;
    int column, row, factor;
    // Equal to (column / factor - 0.5) pixels, and likewise for rows. Column 3 of 4 gives 0.25
    // pixel, and a pixel is 2 / 200 = 0.01 wide, so the shift is 0.0025.
    float expectedX, expectedY; // the shift in normalized device units
};

TEST(SuperSizeScreenshotTest, TileOffsetsMoveTheRightProjectionTerms)
{
    // 200 × 100 pixels: half a pixel is 1/200 in x and 1/100 in y.
    const Rectf target(0.0f, 0.0f, 200.0f, 100.0f);
    const OffsetCase cases[] = {
        {false, 0, 0, 2, -0.005f, -0.01f},
        {false, 1, 0, 2, 0.0f, -0.01f},
        {false, 2, 3, 4, 0.0f, 0.005f},
        {true, 0, 0, 2, -0.005f, -0.01f},
        {true, 1, 1, 2, 0.0f, 0.0f},
        {true, 3, 1, 4, 0.0025f, -0.005f},
    };
    for (const OffsetCase& c : cases)
    {
        // Each element gets its own value, so a shift applied to the wrong row or column can't go
        // unnoticed.
        Matrix4x4f original;
        for (int i = 0; i < 16; ++i)
            original[i] = float(i + 1) * 0.25f;
        Matrix4x4f shifted = original;
        OffsetProjectionForScreenshotTile(shifted, c.orthographic, target, c.column, c.row, c.factor);
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 4; ++column)
            {
                // An orthographic shift is subtracted from the translation column. A perspective
                // one is added to the column that view z multiplies; dividing by w = -z turns its
                // sign, so both move the image the same way. The other elements must stay as they
                // were.
                float expected = original.Get(row, column);
                if (c.orthographic && column == 3 && row == 0)
                    expected -= c.expectedX;
                else if (c.orthographic && column == 3 && row == 1)
                    expected -= c.expectedY;
                else if (!c.orthographic && column == 2 && row == 0)
                    expected += c.expectedX;
                else if (!c.orthographic && column == 2 && row == 1)
                    expected += c.expectedY;
                EXPECT_NEAR(expected, shifted.Get(row, column), 1e-6f)
                    << (c.orthographic ? "ortho " : "perspective ") << c.column << "," << c.row << " of " << c.factor
                    << " at " << row << "," << column;
            }
        }
    }
}

// A render manager with two cameras over a render texture on the Mesa device. Each render clears
// the target to a colour naming the tile that the perspective camera's projection asks for, with
// the lower-left quarter marked, and records what the capture changed meanwhile.
constexpr int kWidth = 12;
// Differs from the width, so swapped dimensions show up.
constexpr int kHeight = 8;
constexpr InstanceID kPerspective = 1001;
constexpr InstanceID kOrthographic = 1003;
// Listed by getCameras but found in no FakeCamera, like a camera destroyed after the list was
// made. The capture has to carry on without it.
constexpr InstanceID kDestroyed = 1005;

// Keeps the default projection beside the current one. Their difference is the tile shift, and
// resetting copies the default back.
struct FakeCamera
{
    InstanceID id;
    bool orthographic;
    Rectf viewport;
    Matrix4x4f defaultProjection;
    Matrix4x4f projection;
};

struct FakeRenderManager
{
    // The order matters: RenderFakeCameras takes the first as perspective and the second as
    // orthographic.
    FakeCamera cameras[2];
    // Must equal the requested factor before a capture starts, because TileFromOffset scales by
    // it.
    int factor = 1;
    int renders = 0;
    int guiRepaints = 0;
    bool tilesAgree = true; // both cameras asked for the same tile every time
    std::vector<std::pair<int, int>> tiles;
    // The values below are sampled during a render, since the capture puts the settings back
    // before a test could look.
    float biasWhileRendering = 0.0f;
    float unmippedBiasWhileRendering = 0.0f;
    int minAnisoWhileRendering = 0;
    int maxAnisoWhileRendering = 0;
    Texture2D* mipmapped = nullptr;
    Texture2D* unmipped = nullptr;
    GfxDevice* device = nullptr;
};
// The service callbacks capture nothing, so this pointer is their only way to the fixture's state.
FakeRenderManager* s_Fake = nullptr;

FakeCamera* FindCamera(InstanceID id)
{
    for (FakeCamera& camera : s_Fake->cameras)
    {
        if (camera.id == id)
            return &camera;
    }
    return nullptr;
}

// Inverts the tile shift. With size 12 and factor 3, column 1 is shifted by (1/3 - 1/2) * 2/12,
// about -0.0278; times 6 plus 0.5 gives 1/3, and times 3 gives 1. Rounding absorbs the float
// error.
int TileFromOffset(float offset, float size)
{
    return int(std::lround((offset * 0.5f * size + 0.5f) * float(s_Fake->factor)));
}

// The tile's colour everywhere, blue in the lower-left quarter.
void DrawTile(int column, int row)
{
    // Steps of 50 from 40 keep tiles distinct: columns 0, 1 and 2 give red 40, 90 and 140. Values
    // stay within a byte up to index 4.
    const float tileColor[4] = {float(40 + 50 * column) / 255.0f, float(40 + 50 * row) / 255.0f, 0.0f, 1.0f};
    // A scissor left on would limit the full clear to part of the target.
    s_Fake->device->DisableScissor();
    s_Fake->device->Clear(kGfxClearColor, tileColor, 1.0f, 0);
    // A 6 x 4 corner. Marking one corner only makes a flipped or misplaced image visible.
    const int quarter[4] = {0, 0, kWidth / 2, kHeight / 2};
    s_Fake->device->SetScissorRect(quarter);
    const float marked[4] = {tileColor[0], tileColor[1], 1.0f, 1.0f};
    s_Fake->device->Clear(kGfxClearColor, marked, 1.0f, 0);
    s_Fake->device->DisableScissor();
}

void RenderFakeCameras()
{
    ++s_Fake->renders;
    const FakeCamera& perspective = s_Fake->cameras[0];
    const FakeCamera& orthographic = s_Fake->cameras[1];
    // The shift is added for the perspective camera and subtracted for the orthographic one, so
    // the operands are reversed two lines down.
    const int column = TileFromOffset(perspective.projection.Get(0, 2) - perspective.defaultProjection.Get(0, 2), kWidth);
    const int row = TileFromOffset(perspective.projection.Get(1, 2) - perspective.defaultProjection.Get(1, 2), kHeight);
    const int orthoColumn = TileFromOffset(orthographic.defaultProjection.Get(0, 3) - orthographic.projection.Get(0, 3), kWidth);
    const int orthoRow = TileFromOffset(orthographic.defaultProjection.Get(1, 3) - orthographic.projection.Get(1, 3), kHeight);
    // Once false it stays false, so one disagreement in any render is kept for the final check.
    s_Fake->tilesAgree = s_Fake->tilesAgree && column == orthoColumn && row == orthoRow;
    s_Fake->tiles.push_back({column, row});
    s_Fake->biasWhileRendering = s_Fake->mipmapped->GetSettings().m_MipBias;
    s_Fake->unmippedBiasWhileRendering = s_Fake->unmipped->GetSettings().m_MipBias;
    GetAnisoLimits(s_Fake->minAnisoWhileRendering, s_Fake->maxAnisoWhileRendering);
    DrawTile(column, row);
}

RenderManagerServices FakeServices()
{
    RenderManagerServices services;
    // Reports no camera target, and the back buffer below is empty, so the window rectangle is the
    // one that carries a size.
    services.getCurrentCameraTargetSize = [](int*, int*) { return false; };
    services.getBackBufferViewport = [](int rect[4]) { rect[0] = rect[1] = rect[2] = rect[3] = 0; };
    services.getWindowRect = [](float rect[4]) {
        rect[0] = 0.0f;
        rect[1] = 0.0f;
        rect[2] = float(kWidth);
        rect[3] = float(kHeight);
    };
    services.getCameras = [](std::vector<InstanceID>& cameras) { cameras = {kPerspective, kDestroyed, kOrthographic}; };
    // Returns false for an unknown id and leaves the output untouched. The setters below ignore
    // such an id.
    services.getCameraViewport = [](InstanceID id, Rectf& viewport) {
        const FakeCamera* camera = FindCamera(id);
        if (camera != nullptr)
            viewport = camera->viewport;
        return camera != nullptr;
    };
    services.setCameraViewport = [](InstanceID id, const Rectf& viewport) {
        if (FakeCamera* camera = FindCamera(id))
            camera->viewport = viewport;
    };
    services.resetCameraProjection = [](InstanceID id) {
        if (FakeCamera* camera = FindCamera(id))
            camera->projection = camera->defaultProjection;
    };
    services.getCameraProjection = [](InstanceID id, Rectf& target, Matrix4x4f& projection, bool& orthographic) {
        const FakeCamera* camera = FindCamera(id);
        if (camera == nullptr)
            return false;
        // The full window, whatever the camera's viewport; TileFromOffset relies on these same
        // sizes.
        target = Rectf(0.0f, 0.0f, float(kWidth), float(kHeight));
        projection = camera->projection;
        orthographic = camera->orthographic;
        return true;
    };
    services.setCameraProjection = [](InstanceID id, const Matrix4x4f& projection) {
        if (FakeCamera* camera = FindCamera(id))
            camera->projection = projection;
    };
    services.renderCameras = &RenderFakeCameras;
    services.repaintGUI = [] { ++s_Fake->guiRepaints; };
    return services;
}

// Sixteen different multiples of 0.125, which floats hold exactly. Seeds 1 and -2 give ranges that
// don't overlap, so the two cameras can't be confused.
Matrix4x4f TestProjection(float seed)
{
    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix[i] = seed + float(i) * 0.125f;
    return matrix;
}

// Compares without tolerance: a restored projection has to be the saved one, not one with the
// shift subtracted again.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
    {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

class SuperSizeMesaTest : public ::testing::Test
{
protected:
    // If Mesa can't start, m_Started stays false and the tests return at once. It is set last, so
    // a failed assertion on the way also leaves it false.
    void SetUp() override
    {
        if (!m_Mesa.Start())
            return;
        m_Target = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Target->SetWidth(kWidth);
        m_Target->SetHeight(kHeight);
        m_Target->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        // The captured pixels come from the active target, so this one stands in for the screen.
        ASSERT_TRUE(RenderTexture::SetActive(m_Target, 0, -1, 0));

        m_Fake.device = m_Mesa.device;
        m_Fake.mipmapped = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_TRUE(m_Fake.mipmapped->InitTexture(8, 8, kTexFormatARGB32, kTexInitMipMaps, 1));
        // Both textures get a bias other than zero. Only the one with mip levels should change
        // during a capture, and the test can tell a restored value from a cleared one.
        m_Fake.mipmapped->SetMipMapBias(0.25f);
        m_Fake.unmipped = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_TRUE(m_Fake.unmipped->InitTexture(8, 8, kTexFormatARGB32, 0, 1));
        m_Fake.unmipped->SetMipMapBias(0.5f);
        m_Fake.cameras[0] = {kPerspective, false, Rectf(0.0f, 0.0f, 1.0f, 1.0f), TestProjection(1.0f), TestProjection(1.0f)};
        m_Fake.cameras[1] = {kOrthographic, true, Rectf(0.25f, 0.5f, 0.5f, 0.5f), TestProjection(-2.0f), TestProjection(-2.0f)};
        GetAnisoLimits(m_SavedMinAniso, m_SavedMaxAniso);
        // Limits that differ from the 16 used while rendering, so both the raise and the restore
        // can be seen.
        SetAnisoLimits(1, 4);
        s_Fake = &m_Fake;
        m_Started = true;
    }

    void TearDown() override
    {
        // The services go first, because their callbacks dereference s_Fake, which is cleared
        // next.
        SetRenderManagerServices(RenderManagerServices());
        s_Fake = nullptr;
        // Without a device, SetUp returned before it created objects or saved the limits.
        if (m_Mesa.device == nullptr)
            return;
        SetAnisoLimits(m_SavedMinAniso, m_SavedMaxAniso);
        // Unbinds the target before it is destroyed below.
        RenderTexture::SetActive(nullptr, 0, -1, 0);
        if (m_Fake.mipmapped)
            DestroySingleObject(m_Fake.mipmapped);
        if (m_Fake.unmipped)
            DestroySingleObject(m_Fake.unmipped);
        if (m_Target)
            DestroySingleObject(m_Target);
    }

    // Captures through the player's request, and reads the written PNG (top row first).
    bool Capture(int factor, int& width, int& height, std::vector<uint8_t>& rgba)
    {
        m_Fake.factor = factor;
        std::string path = ScratchPath("zolva-supersize-XXXXXX.png");
        // The 4 is the length of ".png", which stays in place while the X characters are replaced.
        // The call also creates the file, and only its name is needed, so the descriptor is
        // closed.
        const int fd = mkstemps(path.data(), 4);
        if (fd < 0)
            return false;
        close(fd);
        RequestScreenshot(path, factor);
        // The rectangle passed here is 1 x 1, yet the tests get images of the window's size or a
        // multiple of it, so the size comes from the render manager services.
        CaptureScreenshotIfRequested(0, 0, 1, 1);
        // The file is read right after this call, so the writer must have finished by the time it
        // returns.
        StopScreenshotWriter();
        const bool read = ReadPNG(path, width, height, rgba);
        remove(path.c_str());
        return read;
    }

    MesaTextureDevice m_Mesa;
    FakeRenderManager m_Fake;
    RenderTexture* m_Target = nullptr;
    bool m_Started = false;
    int m_SavedMinAniso = 1;
    int m_SavedMaxAniso = 16;
};

TEST_F(SuperSizeMesaTest, LargeShotIsAssembledFromJitteredTilesInOrder)
{
    if (!m_Started)
        return;
    const RenderManagerServices services = FakeServices();
    SetRenderManagerServices(services);

    for (const int factor : {2, 3})
    {
        SCOPED_TRACE(factor);
        // Cleared for each factor, since the counts below are per capture.
        m_Fake.tiles.clear();
        m_Fake.renders = 0;
        m_Fake.guiRepaints = 0;
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(Capture(factor, width, height, rgba));
        ASSERT_EQ(kWidth * factor, width);
        ASSERT_EQ(kHeight * factor, height);
        // One render and one GUI repaint per tile: 4 for factor 2 and 9 for factor 3.
        EXPECT_EQ(factor * factor, m_Fake.renders);
        EXPECT_EQ(factor * factor, m_Fake.guiRepaints);
        EXPECT_TRUE(m_Fake.tilesAgree);
        // Rows of tiles from the bottom, columns left to right within a row.
        ASSERT_EQ(size_t(factor * factor), m_Fake.tiles.size());
        // For factor 3, render 4 must be column 1, row 1.
        for (int i = 0; i < factor * factor; ++i)
            EXPECT_EQ(std::make_pair(i % factor, i / factor), m_Fake.tiles[size_t(i)]) << i;

        for (int fileY = 0; fileY < height; ++fileY)
        {
            const int y = height - 1 - fileY; // the file's top row is the frame's last
            for (int x = 0; x < width; ++x)
            {
                const uint8_t* pixel = rgba.data() + (size_t(fileY) * width + x) * 4;
                // Neighbouring output pixels come from different tiles. With factor 2, output
                // pixel (5, 2) is pixel (2, 1) of tile (1, 0); it lies in the marked quarter, so
                // its colour is (90, 40, 255).
                const int column = x % factor;
                const int row = y % factor;
                const bool marked = x / factor < kWidth / 2 && y / factor < kHeight / 2;
                ASSERT_EQ(40 + 50 * column, pixel[0]) << x << "," << y;
                ASSERT_EQ(40 + 50 * row, pixel[1]) << x << "," << y;
                ASSERT_EQ(marked ? 255 : 0, pixel[2]) << x << "," << y;
            }
        }

        // Sharper mip levels and the highest anisotropy while rendering, all restored after.
        EXPECT_FLOAT_EQ(0.25f - 1.0f - std::log2(float(factor)), m_Fake.biasWhileRendering);
        EXPECT_FLOAT_EQ(0.5f, m_Fake.unmippedBiasWhileRendering);
        EXPECT_EQ(16, m_Fake.minAnisoWhileRendering);
        EXPECT_EQ(16, m_Fake.maxAnisoWhileRendering);
        // For factor 2 the bias above is 0.25 - 1 - 1 = -1.75 during rendering, and the original
        // has to be back here.
        EXPECT_FLOAT_EQ(0.25f, m_Fake.mipmapped->GetSettings().m_MipBias);
        EXPECT_FLOAT_EQ(0.5f, m_Fake.unmipped->GetSettings().m_MipBias);
        int minAniso = 0;
        int maxAniso = 0;
        GetAnisoLimits(minAniso, maxAniso);
        EXPECT_EQ(1, minAniso);
        EXPECT_EQ(4, maxAniso);
        for (const FakeCamera& camera : m_Fake.cameras)
            EXPECT_TRUE(SameMatrix(camera.defaultProjection, camera.projection)) << camera.id;
        // This camera's viewport doesn't fill the window, so it would show a viewport that was
        // changed and not put back.
        EXPECT_TRUE(m_Fake.cameras[1].viewport == Rectf(0.25f, 0.5f, 0.5f, 0.5f));
    }
}

// Asks for factor 2 but expects a plain 12 x 8 image and no renders, because without cameras there
// is nothing to render again.
TEST_F(SuperSizeMesaTest, WithoutCamerasThePlainWindowIsCaptured)
{
    if (!m_Started)
        return;
    // Window and back buffer the same: a table with no cameras still names the window.
    RenderManagerServices services = FakeServices();
    services.getCameras = nullptr;
    SetRenderManagerServices(services);
    DrawTile(0, 0);
    // The shell binds the frame it presents for reading before it captures.
    uint8_t probe[4];
    ASSERT_TRUE(m_Mesa.device->CaptureScreenshot(0, 0, 1, 1, probe));

    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(Capture(2, width, height, rgba));
    EXPECT_EQ(kWidth, width);
    EXPECT_EQ(kHeight, height);
    EXPECT_EQ(0, m_Fake.renders);
    EXPECT_EQ(40, rgba[0]);
    EXPECT_EQ(0, rgba[2]); // top-left: unmarked
    // The file's last row is the bottom of the frame, so its first pixel lies in the blue quarter,
    // at byte 7 * 12 * 4 + 2 = 338.
    EXPECT_EQ(255, rgba[((kHeight - 1) * kWidth) * 4 + 2]); // bottom-left: marked
}
} // namespace
