// Projectors drawing on Mesa: which renderers they reach and what they leave alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/Effects/Tests/EffectsTestSupport.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Lighting/Projector.h"
#include "Runtime/Lighting/Tests/Lights/ProjectorTestSupport.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/Tests/MesaCurrentDeviceFixture.h"

namespace
{
constexpr uint32_t kBlack = 0x000000FFu;

// Red where "_Projector" maps the fragment inside the unit square, nothing elsewhere.
const char* const kProjectedShader = R"(Shader "Test/Projected" {
SubShader {
	Pass {
		Cull Off
		ZTest Always
		ZWrite Off
		Blend One One
		Program "vp" {
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Projector;
out highp vec4 xlv_PROJECTED;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_PROJECTED = _Projector * _glesVertex;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
in highp vec4 xlv_PROJECTED;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	vec2 t = xlv_PROJECTED.xy / xlv_PROJECTED.w;
	bool inside = all(greaterThanEqual(t, vec2(0.0))) && all(lessThanEqual(t, vec2(1.0)));
	_glesFragData = inside ? vec4(1.0, 0.0, 0.0, 1.0) : vec4(0.0);
}
#endif
"
			}
		}
		Program "fp" {
			SubProgram "gles3 " { "!!GLES3" }
		}
	}
}
Fallback Off
})";

// The same program under a subshader tagged to ignore projectors.
std::string IgnoringShaderText()
{
    std::string text = kProjectedShader;
    // Must match the spacing and newline in kProjectedShader exactly. If the text were not found,
    // npos plus the 12 characters would wrap round to 11, and the tag would land inside the
    // shader's name line without an error.
    const std::string subShader = "SubShader {\n";
    text.insert(text.find(subShader) + subShader.size(), "\tTags { \"IgnoreProjector\" = \"True\" }\n");
    return text;
}

// An orthographic camera at (0, 0, -10) looking along +z that sees x and y in [-1, 1] on a
// 16 x 16 target, and a projector at (0, 0, -5) looking the same way over x and y in [-0.5, 0.5].
class ProjectorMesaTest : public MesaCurrentDeviceTest, protected TestObjects
{
protected:
    void SetUp() override
    {
        // The base goes first because it decides whether there is a device. Returning early here
        // does not skip the test, so the test bodies check device again before they use camera,
        // material or projector.
        MesaCurrentDeviceTest::SetUp();
        if (device == nullptr)
            return;
        // The square window gives the camera an aspect of 1, which is what makes x span [-1, 1]
        // like y.
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, float(kSize), float(kSize)));
        camera = static_cast<Camera*>(Add(MakeObject(Vector3f(0.0f, 0.0f, -10.0f)), Camera::kClassID));
        camera->SetOrthographic(true);
        // This is half the visible height: 2 world units over 16 pixels, so a pixel is 0.125 units
        // wide and world 0 falls on the border between pixels 7 and 8.
        camera->SetOrthographicSize(1.0f);
        material = Material::CreateMaterialFromShader(MakeShader(kProjectedShader), 0);
        Keep(*material);
        projector = static_cast<Projector*>(Add(MakeObject(Vector3f(0.0f, 0.0f, -5.0f)), Projector::kClassID));
        projector->SetOrthographic(true);
        projector->SetOrthographicSize(0.5f);
        projector->SetMaterial(material);
    }

    void TearDown() override
    {
        if (device != nullptr)
        {
            // Objects go while the device still exists, then the renderer updates that are still
            // queued are processed, and the base is torn down last.
            DestroyObjects();
            Renderer::ProcessPendingUpdates();
        }
        MesaCurrentDeviceTest::TearDown();
    }

    Shader* MakeShader(const std::string& text)
    {
        auto* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        Keep(*shader);
        // A text that fails to parse marks the test as failed, but the shader is still returned
        // and the test goes on.
        EXPECT_TRUE(shader->SetScriptText(text));
        return shader;
    }

    // A quad of the given size at (x, y), with one material slot per entry of materials.
    QuadTestRenderer& MakeQuad(float x, float y, float size, const std::vector<Material*>& materials = {nullptr})
    {
        GameObject& gameObject = MakeObject(Vector3f(x, y, 0.0f));
        // The mesh is a unit quad, so the scale is the edge length in world units: 0.5 at the
        // origin spans -0.25 to 0.25.
        gameObject.GetTransform()->SetLocalScale(Vector3f(size, size, 1.0f));
        auto* quad = static_cast<QuadTestRenderer*>(Add(gameObject, kQuadTestRendererClassID));
        // The slots are made before they are filled. A null entry stays as a slot without a
        // material, which still counts as a sub-mesh.
        quad->SetMaterialCount(int(materials.size()));
        for (size_t i = 0; i < materials.size(); ++i)
            quad->SetMaterial(PPtr<Material>(materials[i]), int(i));
        m_Quads.push_back(quad);
        return *quad;
    }

    // The projector's draw for the camera over the quads made so far, as the camera's loop calls
    // it, onto a target cleared to black.
    void RenderProjector(Shader* replacement = nullptr)
    {
        // Clearing before the draw means the pixels read afterwards come from this call alone,
        // even when a test renders several times.
        ClearTarget();
        CameraCullData cullData;
        cullData.replacementShader = replacement;
        // The quads made so far are listed as visible with no camera culling, so a quad that stays
        // undrawn was passed over by the projector itself.
        for (QuadTestRenderer* quad : m_Quads)
        {
            VisibleNode node;
            quad->GetWorldAABB(node.worldAABB);
            node.worldMatrix = quad->GetWorldMatrix();
            node.renderer = quad;
            cullData.visibleNodes.push_back(node);
            // Forgets the sub-meshes of an earlier call, so drawnSubsets describes the latest
            // draw.
            quad->drawnSubsets.clear();
        }
        // RenderRenderable is given no camera, so the current one is set in the render manager
        // around the call and put back to 0 afterwards.
        GetRenderManager().SetCurrentCameraID(camera->GetInstanceID());
        device->SetProjectionMatrix(camera->GetProjectionMatrix());
        device->SetViewMatrix(camera->GetWorldToCameraMatrix());
        projector->RenderRenderable(cullData, GetShaderGlobalState());
        GetRenderManager().SetCurrentCameraID(0);
    }

    Camera* camera = nullptr;
    Material* material = nullptr;
    Projector* projector = nullptr;

private:
    std::vector<QuadTestRenderer*> m_Quads;
};
} // namespace

TEST_F(ProjectorMesaTest, AProjectorTintsTheQuadInItsFrustumAndLeavesTheOtherAlone)
{
    if (device == nullptr)
        GTEST_SKIP() << "no EGL display";
    // Spans -0.25 to 0.25, which is pixels 6 to 9 on both axes, well within the projector's half
    // size of 0.5.
    QuadTestRenderer& inside = MakeQuad(0.0f, 0.0f, 0.5f);
    // Spans 0.55 to 0.95 on both axes: visible to the camera at pixel 14, yet past the projector's
    // edge at 0.5.
    QuadTestRenderer& outside = MakeQuad(0.75f, 0.75f, 0.4f);
    RenderProjector();
    EXPECT_EQ(kRed, Pixel(8, 8));
    EXPECT_EQ(kRed, Pixel(6, 9));
    EXPECT_EQ(kBlack, Pixel(3, 3)) << "around the quad nothing is drawn";
    EXPECT_EQ(kBlack, Pixel(14, 14)) << "the quad outside the frustum is left alone";
    // The quad's one material slot is null and it is drawn all the same, since the pass comes from
    // the projector's material.
    EXPECT_EQ(std::vector<int>{0}, inside.drawnSubsets);
    EXPECT_TRUE(outside.drawnSubsets.empty());
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());
}

TEST_F(ProjectorMesaTest, IgnoredLayersAndSubMeshesThatIgnoreProjectorsAreSkipped)
{
    if (device == nullptr)
        GTEST_SKIP() << "no EGL display";
    Material* ignoring = Material::CreateMaterialFromShader(MakeShader(IgnoringShaderText()), 0);
    Keep(*ignoring);
    // Slot 0 has the tagged shader, slot 1 the plain one and slot 2 no material; the tag is what
    // takes a sub-mesh out, so 1 and 2 remain.
    QuadTestRenderer& mixed = MakeQuad(0.0f, 0.0f, 0.5f, {ignoring, material, nullptr});
    // Covers 0 to 0.2 on both axes, inside the projector's volume, so its layer is the one reason
    // left for skipping it.
    QuadTestRenderer& onIgnoredLayer = MakeQuad(0.1f, 0.1f, 0.2f);
    onIgnoredLayer.GetGameObjectPtr()->SetLayer(4);
    // The mask has one bit per layer: layer 4 is bit 4, the value 16.
    projector->SetIgnoreLayers(1u << 4);
    RenderProjector();
    EXPECT_EQ((std::vector<int>{1, 2}), mixed.drawnSubsets);
    EXPECT_TRUE(onIgnoredLayer.drawnSubsets.empty());
}

TEST_F(ProjectorMesaTest, NothingIsDrawnWithoutMaterialUnderReplacementOrForACameraBlindToItsLayer)
{
    if (device == nullptr)
        GTEST_SKIP() << "no EGL display";
    QuadTestRenderer& quad = MakeQuad(0.0f, 0.0f, 0.5f);
    // Two matrices that differ from each other and from the identity, so a matrix that was reset
    // or swapped would show in the comparison at the end.
    Matrix4x4f world, view;
    world.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    view.SetScale(Vector3f(2.0f, 2.0f, 2.0f));

    // The replacement is the very shader that would otherwise draw, which shows that having a
    // replacement is enough to stop the projector, whatever its passes contain.
    RenderProjector(material->GetShader());
    EXPECT_TRUE(quad.drawnSubsets.empty()) << "replacement shader";
    projector->GetGameObjectPtr()->SetLayer(5);
    // Here it is the projector's own layer that counts; the quad's layer is unchanged and the mask
    // hides layer 5 alone.
    camera->SetCullingMask(~(1u << 5));
    RenderProjector();
    EXPECT_TRUE(quad.drawnSubsets.empty()) << "camera blind to the layer";
    // Opens the mask again, so that the missing material is the sole reason for the next empty
    // draw.
    camera->SetCullingMask(~0u);
    projector->SetMaterial(nullptr);
    RenderProjector();
    EXPECT_TRUE(quad.drawnSubsets.empty()) << "no material";
    EXPECT_EQ(kBlack, Pixel(8, 8));

    // A draw leaves the device's view and world matrices as it found them.
    projector->SetMaterial(material);
    ClearTarget();
    // The cull data is built by hand because RenderProjector would overwrite the view matrix with
    // the camera's.
    CameraCullData cullData;
    VisibleNode node;
    quad.GetWorldAABB(node.worldAABB);
    node.renderer = &quad;
    cullData.visibleNodes.push_back(node);
    GetRenderManager().SetCurrentCameraID(camera->GetInstanceID());
    device->SetViewMatrix(view);
    device->SetWorldMatrix(world);
    projector->RenderRenderable(cullData, GetShaderGlobalState());
    GetRenderManager().SetCurrentCameraID(0);
    // Confirms that a draw took place; without one the matrices would be unchanged trivially.
    EXPECT_EQ(std::vector<int>{0}, quad.drawnSubsets);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(view.m_Data[i], device->GetViewMatrix().m_Data[i]) << i;
        EXPECT_EQ(world.m_Data[i], device->GetWorldMatrix().m_Data[i]) << i;
    }
}
