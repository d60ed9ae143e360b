/*
 * Checks what the sky code derives from the scene and a camera: the sun parameters written to the
 * device's builtin values, the world and projection matrices of the sky, and the choice between
 * the camera's material and the scene's. The tests build their objects through the fixture's
 * helpers, call one function under test and compare its result. They go on changing the same
 * objects between calls, so the steps inside a test depend on their order.
 */
#include "Runtime/Lighting/Tests/Lights/LightTestSupport.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/Lighting/Skybox.h"
#include "Runtime/Shaders/Material.h"

TEST_F(LightTest, SkyboxSunParametersFollowTheSun)
{
    MakeRenderSettings();
    SetupSkyboxSunParams(m_Device);
    ExpectVector(Vector4f(0, 0, -1, 0), BuiltinVector(m_Device, "_WorldSpaceLightPos0"), "no sun");
    ExpectVector(Vector4f(0, 0, 0, 0), BuiltinVector(m_Device, "_LightColor0"), "no sun");

    Light& sun = MakeLight(Light::kDirectional);
    sun.SetColor(ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f));
    // A quarter turn about y: the sun shines along +x, its light comes from -x.
    sun.GetGameObject().GetTransform()->SetRotation(Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f));
    // Non-zero values go in first, so that the zero check after the call proves the harmonics were
    // cleared and not merely left at their initial state.
    int harmonics = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("zolva_SHAr", harmonics));
    m_Device.GetBuiltinParamValues().SetVector(harmonics, Vector4f(1, 2, 3, 4));
    SetupSkyboxSunParams(m_Device);
    ExpectVector(Vector4f(-1, 0, 0, 0), BuiltinVector(m_Device, "_WorldSpaceLightPos0"), "sun direction");
    // The expected colour is the light's final colour, not the value given to SetColor, so the
    // test does not depend on how one is worked out from the other.
    const ColorRGBA& color = sun.GetFinalColor();
    ExpectVector(Vector4f(color.r, color.g, color.b, color.a), BuiltinVector(m_Device, "_LightColor0"), "sun colour");
    ExpectVector(Vector4f(0, 0, 0, 0), BuiltinVector(m_Device, "zolva_SHAr"), "zero harmonics");

    {
        ReflectionProbeRenderScope outer;
        ReflectionProbeRenderScope inner;
        SetupSkyboxSunParams(m_Device);
        ExpectVector(Vector4f(-1, 0, 0, 0), BuiltinVector(m_Device, "_WorldSpaceLightPos0"), "probe: direction kept");
        ExpectVector(Vector4f(0, 0, 0, 0), BuiltinVector(m_Device, "_LightColor0"), "probe: no sun colour");
    }
    // Both nested scopes have ended at the brace above. If either left the probe state set, the
    // sun colour would stay black in the call that follows.
    EXPECT_FALSE(IsRenderingReflectionProbe());
    SetupSkyboxSunParams(m_Device);
    ExpectVector(Vector4f(color.r, color.g, color.b, color.a), BuiltinVector(m_Device, "_LightColor0"), "after the probe");
}

TEST_F(LightTest, SkyboxMatricesSurroundTheCameraJustInsideTheFarPlane)
{
    Camera& camera = MakeComponent<Camera>(Camera::kClassID, Vector3f(1.0f, 2.0f, 3.0f));
    camera.SetNear(0.5f);
    camera.SetFar(200.0f);
    // A recognisable scale of 7 marks the projection, so the stereo row can show that the function
    // leaves that argument as it was passed in.
    Matrix4x4f untouched;
    untouched.SetScale(Vector3f(7.0f, 7.0f, 7.0f));

    struct Row
    {
        const char* name;
        bool orthographic, stereo;
        // For stereo the scale is 200 * 0.99 / sqrt(3), about 114.3. A cube corner at (1, 1, 1)
        // then lies 114.3 * sqrt(3) = 198 from the camera, inside the far plane at 200.
        float scale;
    } rows[] = {
        {"perspective", false, false, 2000.0f},
        {"orthographic", true, false, 2000.0f},
        {"stereo", false, true, 200.0f * 0.99f * 0.57735026f},
    };
    for (const Row& row : rows)
    {
        camera.SetOrthographic(row.orthographic);
        Matrix4x4f world, projection = untouched;
        CalculateSkyboxMatrices(camera, row.stereo, world, projection);
        Matrix4x4f expectedWorld;
        expectedWorld.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
        Matrix4x4f scaling;
        scaling.SetScale(Vector3f(row.scale, row.scale, row.scale));
        expectedWorld *= scaling;
        EXPECT_TRUE(expectedWorld.Equals(world, 1e-3f)) << row.name;

        Matrix4x4f expected = untouched;
        if (!row.stereo)
        {
            if (row.orthographic)
                expected.SetIdentity();
            else
                expected = camera.GetSkyboxProjectionMatrix(0.005f);
            // These entries replace the depth terms. Where w is -z, a point at z = -0.005 gets
            // depth -0.005 / 0.005 = -1, and one infinitely far away tends to 0.999999, so the far
            // plane never cuts the sky.
            expected.m_Data[10] = -0.999999f;
            expected.m_Data[11] = -1.0f;
            expected.m_Data[14] = -1.999999f * 0.005f;
        }
        EXPECT_TRUE(expected.Equals(projection, 1e-6f)) << row.name;
    }
    // The perspective sky projection keeps the camera's frustum sides.
    camera.SetOrthographic(false);
    Matrix4x4f world, projection;
    CalculateSkyboxMatrices(camera, false, world, projection);
    EXPECT_FLOAT_EQ(camera.GetProjectionMatrix().m_Data[0], projection.m_Data[0]);
    EXPECT_FLOAT_EQ(camera.GetProjectionMatrix().m_Data[5], projection.m_Data[5]);
}

TEST_F(LightTest, ACamerasOwnEnabledSkyboxWinsOverTheScenes)
{
    RenderSettings& settings = MakeRenderSettings();
    auto& scene = Make<Material>(Material::kClassID);
    auto& own = Make<Material>(Material::kClassID);
    Camera& camera = MakeComponent<Camera>(Camera::kClassID);
    EXPECT_EQ(nullptr, GetCameraSkyboxMaterial(camera)) << "no sky anywhere";
    settings.GetData().m_SkyboxMaterial = PPtr<MaterialTypeName>(scene.GetInstanceID());
    EXPECT_EQ(&scene, GetCameraSkyboxMaterial(camera));

    std::string error;
    auto* skybox = static_cast<Skybox*>(AddComponent(camera.GetGameObject(), Skybox::kClassID, nullptr, &error));
    ASSERT_NE(nullptr, skybox) << error;
    // The component alone changes nothing: the camera's sky wins only when the skybox is enabled
    // and has a material, and otherwise the scene's is used.
    EXPECT_EQ(&scene, GetCameraSkyboxMaterial(camera)) << "a skybox without a material";
    skybox->SetMaterial(&own);
    EXPECT_EQ(&own, GetCameraSkyboxMaterial(camera));
    skybox->SetEnabled(false);
    EXPECT_EQ(&scene, GetCameraSkyboxMaterial(camera)) << "a disabled skybox";
}
