// The GI environment's sky capture on Mesa, through a float render texture.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Math/ColorSpaceConversion.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Lighting/RealtimeGI/GIInputs.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/Skybox.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/MesaCurrentDeviceFixture.h"
#include "Runtime/GraphicsDevice/TextureFormatServices.h"
#include "Runtime/Textures/TempRenderTextureManager.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
// A sky of one constant colour, brighter than 1 in red.
const char* const kBrightSkyShader = R"(Shader "Test/BrightSky" {
SubShader {
	Pass {
		Cull Off
		ZTest Always
		ZWrite Off
		Program "vp" {
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
layout(location = 0) out highp vec4 _glesFragData;
void main() {
	_glesFragData = vec4(2.0, 0.5, 0.25, 1.0);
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

// The read-back converts through the texture format services, as in the player.
class GIEnvironmentMesaTest : public MesaCurrentDeviceTest
{
protected:
    void SetUp() override
    {
        MesaCurrentDeviceTest::SetUp();
        // The device stays null where no display is available; the test then skips, and TearDown
        // leaves out its own cleanup.
        if (device != nullptr)
            InstallTextureFormatServices();
    }
    void TearDown() override
    {
        if (device != nullptr)
        {
            // Puts empty services back in place of the ones SetUp installed.
            SetTextureFormatServices(TextureFormatServices());
            // The settings object in the slot is one of the owned objects, so the slot must let go
            // of it before the loop below destroys it.
            SetGameManagerAt(kGameManagerSlotRenderSettings, m_PreviousSettings);
            GetTempRenderTextureManager()->ReleaseAll();
            ReleaseSkyboxMeshes();
            // Destroys from the back of the list, so the position of an object in it decides when
            // it goes.
            for (auto it = m_Owned.rbegin(); it != m_Owned.rend(); ++it)
                DestroySingleObject(*it);
        }
        MesaCurrentDeviceTest::TearDown();
    }

    // Makes an object and records it for TearDown. The cast is unchecked, so T has to be the class
    // that classID names.
    template<class T>
    T& Own(int classID, MemLabelId label)
    {
        Object* object = Object::Produce(classID, 0, label, kCreateObjectDefault);
        m_Owned.push_back(object);
        return *static_cast<T*>(object);
    }

    Object* m_PreviousSettings = nullptr;
    std::vector<Object*> m_Owned;
};
} // namespace

TEST_F(GIEnvironmentMesaTest, TheSkyIsReadBackInFloatsAndKeepsValuesAboveOne)
{
    if (device == nullptr)
        GTEST_SKIP() << "no EGL display";
    ASSERT_TRUE(GetGraphicsCaps().supportsRenderTextureFormat[2]) << "Mesa renders to half-float targets";
    auto& shader = Own<Shader>(Shader::kClassID, kMemShader);
    ASSERT_TRUE(shader.SetScriptText(kBrightSkyShader));
    Material* sky = Material::CreateMaterialFromShader(&shader, 0);
    // Put at the front, the material is destroyed last: the settings go first, then the shader,
    // then the sky.
    m_Owned.insert(m_Owned.begin(), sky);

    // Only the ambient fields are read; the defaults would want the built-in resources.
    auto& settings = Own<RenderSettings>(kRenderSettingsClassID, kMemBaseObject);
    m_PreviousSettings = GetGameManagerAt(kGameManagerSlotRenderSettings);
    SetGameManagerAt(kGameManagerSlotRenderSettings, &settings);
    RenderSettingsData& data = settings.GetData();
    data.m_AmbientMode = RenderSettings::kAmbientSkybox;
    data.m_AmbientIntensity = 1.0f;
    // The settings refer to the material by instance ID and do not own it; the fixture's list
    // does.
    data.m_SkyboxMaterial = PPtr<MaterialTypeName>(sky->GetInstanceID());

    const int resolution = 4;
    // Four floats for each texel, filled with -1. The expected channels are all positive, so a
    // texel that was never written fails the comparison.
    std::vector<float> buffer(size_t(GetGIEnvironmentTexelCount(resolution)) * 4, -1.0f);
    ASSERT_TRUE(RenderGIEnvironment(resolution, buffer.data()));
    // Gamma space: each channel is converted; red's 2.0 survives the float target.
    const float expected[4] = {std::pow(2.0f, 2.2f), GammaToLinearSpace(0.5f), GammaToLinearSpace(0.25f), 1.0f};
    // Every texel must match, because the sky has one colour in all directions. Red is expected at
    // 2 to the power 2.2, about 4.59, while a target that clamped to 1 would give 1. Alpha is not
    // converted and stays 1.
    for (size_t texel = 0; texel < buffer.size() / 4; ++texel)
        for (size_t c = 0; c < 4; ++c)
            ASSERT_NEAR(expected[c], buffer[texel * 4 + c], 0.02f) << "texel " << texel << " channel " << c;
}
