#pragma once

#include <cmath>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Lighting/Tests/Lights/LightTestSupport.h"

// Lights, cameras and quality settings with shadows on: a device that renders into 2D and cube
// depth textures, hard shadows, a shadow distance of 50 and the given projection.
class ShadowTest : public LightTest
{
protected:
    void SetUp() override
    {
        LightTest::SetUp();
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.hasRenderToCubemap = true;
        caps.supportsRenderTextureFormat[1] = true;
        m_Quality = &Make<QualitySettings>(kQualitySettingsClassID);
        m_Quality->SetDefaults();
        QualitySetting& level = Level();
        level.shadows = 1;
        level.shadowDistance = 50.0f;
        level.shadowProjection = 1;
        level.shadowCascades = 1;
        SetGameManagerAt(kGameManagerSlotQualitySettings, m_Quality);
        MakeRenderSettings();
    }

    void TearDown() override
    {
        SetGameManagerAt(kGameManagerSlotQualitySettings, nullptr);
        LightTest::TearDown();
        GetGraphicsCaps() = m_SavedCaps;
    }

    QualitySetting& Level() { return m_Quality->GetLevelsForEditing()[size_t(m_Quality->GetCurrentIndex())]; }

    // A perspective camera at the origin looking along +z: near 1, far 100, 60 degrees, square.
    Camera& MakeShadowCamera()
    {
        Camera& camera = MakeComponent<Camera>(Camera::kClassID);
        camera.SetNear(1.0f);
        camera.SetFar(100.0f);
        camera.SetFieldOfView(60.0f);
        camera.SetAspect(1.0f);
        return camera;
    }

    // A directional light with shadows travelling along direction.
    Light& MakeShadowedDirectional(const Vector3f& direction)
    {
        Light& light = MakeLight(Light::kDirectional);
        light.SetShadowType(1);
        Point(light, direction);
        return light;
    }

    // Turns the light's z axis to direction.
    static void Point(Light& light, const Vector3f& direction)
    {
        const Vector3f z = Normalize(direction);
        const Vector3f up = std::fabs(z.y) > 0.9f ? Vector3f(0.0f, 0.0f, 1.0f) : Vector3f(0.0f, 1.0f, 0.0f);
        const Vector3f x = Normalize(Cross(up, z));
        const Vector3f y = Cross(z, x);
        Matrix4x4f rotation;
        rotation.SetIdentity();
        rotation.SetBasis(x, y, z);
        Quaternionf q;
        MatrixToQuaternion(rotation, q);
        light.GetGameObject().GetTransform()->SetRotation(q);
    }

    QualitySettings* m_Quality = nullptr;
    GraphicsCaps m_SavedCaps;
};
