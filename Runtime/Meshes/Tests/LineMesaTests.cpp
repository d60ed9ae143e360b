#include <gtest/gtest.h>

#include <string>

#include "Runtime/Meshes/Renderers/LineRenderer.h"
#include "Runtime/Meshes/Tests/RendererTestSupport.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/Meshes/Tests/RendererMesaFixture.h"

namespace
{
// A line renderer drawn on Mesa by a camera whose matrices are the identity, through the
// fixed-function path with vertex colours: camera space is the target's clip space.
class LineMesaTest : public RendererMesaFixture
{
protected:
    void SetUp() override
    {
        RendererMesaFixture::SetUp();
        if (device == nullptr)
            return;
        scene.hasCamera = true;
        scene.worldToCamera.SetIdentity();
        scene.cameraToWorld.SetIdentity();
    }

    void TearDown() override
    {
        if (m_Object != nullptr)
            DestroyObjectImmediately(m_Object, false);
        Renderer::ProcessPendingUpdates();
        RendererMesaFixture::TearDown();
    }

    LineRenderer& MakeLine()
    {
        m_Object = CreateGameObjectWithTransform("Line");
        std::string error;
        auto* line = static_cast<LineRenderer*>(AddComponent(*m_Object, kLineRendererClassID, nullptr, &error));
        EXPECT_NE(nullptr, line) << error;
        return *line;
    }

    RecordingScene scene;

private:
    GameObject* m_Object = nullptr;
};
} // namespace

TEST_F(LineMesaTest, ALineCoversTheRibbonAroundItsPoints)
{
    if (device == nullptr)
        GTEST_SKIP() << "no EGL display";
    LineRenderer& line = MakeLine();
    line.SetUseWorldSpace(true);
    // Half a unit in front of the camera (the side vector needs depth), from x -0.5 to 0.5,
    // half a unit wide: the ribbon covers the middle half across and a quarter down.
    line.GetPositionsForEditing().clear();
    line.GetPositionsForEditing().push_back(Vector3f(-0.5f, 0.0f, -0.5f));
    line.GetPositionsForEditing().push_back(Vector3f(0.5f, 0.0f, -0.5f));
    line.GetParameters().startWidth = line.GetParameters().endWidth = 0.5f;
    line.GetParameters().m_StartColor = line.GetParameters().m_EndColor = ColorRGBA32(255, 0, 0, 255);
    ASSERT_TRUE(line.Render(0, channels));

    const uint32_t red = 0xFF0000FFu;
    EXPECT_EQ(red, Pixel(kSize / 2, kSize / 2));
    EXPECT_EQ(red, Pixel(kSize / 4 + 1, kSize / 2 + kSize / 8 - 1));
    EXPECT_EQ(red, Pixel(3 * kSize / 4 - 1, kSize / 2 - kSize / 8));
    EXPECT_EQ(kClearColor, Pixel(kSize / 4 - 2, kSize / 2)) << "left of the first point";
    EXPECT_EQ(kClearColor, Pixel(3 * kSize / 4 + 1, kSize / 2)) << "right of the last point";
    EXPECT_EQ(kClearColor, Pixel(kSize / 2, kSize / 2 + kSize / 8 + 1)) << "above the ribbon";
    EXPECT_EQ(kClearColor, Pixel(kSize / 2, kSize / 2 - kSize / 8 - 2)) << "below the ribbon";
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());
}
