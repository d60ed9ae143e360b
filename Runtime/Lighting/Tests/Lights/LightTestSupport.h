#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Textures/Texture2D.h"

inline Vector4f BuiltinVector(TestGfxDevice& device, const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVectorParam(name, index)) << name;
    return device.GetBuiltinParamValues().GetVector(index);
}

inline void ExpectVector(const Vector4f& expected, const Vector4f& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-6f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-6f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-6f) << what;
    EXPECT_NEAR(expected.w, actual.w, 1e-6f) << what;
}

// Lights on game objects, made and destroyed per test, with a recording device current and the
// scene's render settings slot empty unless a test fills it.
class LightTest : public testing::Test
{
protected:
    void SetUp() override { SetGfxDevice(&m_Device); }

    void TearDown() override
    {
        SetGameManagerAt(kGameManagerSlotRenderSettings, nullptr);
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it, 0))
                DestroyObjectImmediately(object, false);
        }
        m_Objects.clear();
        SetGfxDevice(nullptr);
    }

    // A light of the type on an active game object at position; its game object is made inactive
    // first and activated last, as a loaded scene's objects are.
    Light& MakeLight(int type, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f), bool active = true)
    {
        GameObject* gameObject = CreateGameObjectWithTransform("Light");
        m_Objects.push_back(gameObject->GetInstanceID());
        gameObject->SetActive(false);
        gameObject->GetTransform()->SetPosition(position);
        std::string error;
        auto* light = static_cast<Light*>(AddComponent(*gameObject, Light::kClassID, nullptr, &error));
        EXPECT_NE(nullptr, light) << error;
        light->SetType(type);
        gameObject->SetActive(active);
        return *light;
    }

    // A component of the class on a new active game object at position.
    template<class T>
    T& MakeComponent(int classID, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        GameObject* gameObject = CreateGameObjectWithTransform("Component");
        m_Objects.push_back(gameObject->GetInstanceID());
        gameObject->GetTransform()->SetPosition(position);
        std::string error;
        Component* component = AddComponent(*gameObject, classID, nullptr, &error);
        EXPECT_NE(nullptr, component) << error;
        return *static_cast<T*>(component);
    }

    template<class T>
    T& Make(int classID)
    {
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        m_Objects.push_back(object->GetInstanceID());
        return *static_cast<T*>(object);
    }

    Texture2D& MakeTexture(int classID, int width, int height)
    {
        auto& texture = Make<Texture2D>(classID);
        texture.InitTexture(width, height, kTexFormatARGB32, 0, classID == kCubemapClassID ? 6 : 1);
        return texture;
    }

    // Render settings with their defaults in the scene's slot.
    RenderSettings& MakeRenderSettings()
    {
        auto& settings = Make<RenderSettings>(kRenderSettingsClassID);
        settings.SetDefaults();
        SetGameManagerAt(kGameManagerSlotRenderSettings, &settings);
        return settings;
    }

    TestGfxDevice m_Device;

private:
    std::vector<InstanceID> m_Objects;
};
