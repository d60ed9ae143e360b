#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/GraphicsDevice/DynamicVBO.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"
#include "Runtime/Text/Tests/FontTestSupport.h"
#include "Runtime/Text/TextMeshGenerator.h"

// A dynamic vertex buffer with real memory that records the size of each chunk taken and how
// often one is drawn.
class RecordingDynamicVBO : public DynamicVBO
{
public:
    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType, void** outVertices,
                  uint16_t** outIndices) override
    {
        if (refuse)
            return false;
        vertices.assign(size_t(stride) * vertexCount, 0);
        indices.assign(indexCount, 0);
        *outVertices = vertices.data();
        if (outIndices != nullptr)
            *outIndices = indices.data();
        chunkVertexCounts.push_back(vertexCount);
        return true;
    }
    void ReleaseChunk(uint32_t, uint32_t) override {}
    void DrawChunk(const ChannelAssigns&, VertexDeclaration*) override { ++draws; }

    bool refuse = false;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    std::vector<uint32_t> chunkVertexCounts;
    int draws = 0;
};

// A device that takes every shader program and draws from a recording dynamic vertex buffer.
class GUITestDevice : public ShaderTestDevice
{
public:
    GUITestDevice() : ShaderTestDevice(kGfxRendererNull) {}
    DynamicVBO* CreateDynamicVBO() override { return new RecordingDynamicVBO(); }
    RecordingDynamicVBO& Recorded() { return *static_cast<RecordingDynamicVBO*>(GetDynamicVBO()); }
};

// The built-in resources the text components fall back to, made for each test at their built-in
// IDs: the error shader, "Arial.ttf" as the fixed-glyph font with its material over the font shader, and the GUI
// texture shader, each from the shipped shader text. The objects made, game objects included, are
// destroyed after the test.
class TextComponentsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Every new material starts from the error shader.
        ScopedBuiltinResources::LoadErrorShader(ReadBuiltinShader("Internal-ErrorShader.shader"));
        m_Objects.push_back(MakeBuiltinShader("Internal-GUITexture.shader"));
        Shader* fontShader = MakeBuiltinShader("Font.shader");
        m_Objects.push_back(fontShader);
        auto* material = static_cast<Material*>(Object::Produce(Material::kClassID, BuiltinID(Material::kClassID, "Arial.ttf"),
                                                                kMemBaseObject, kCreateObjectDefault));
        material->SetShader(fontShader);
        m_Objects.push_back(material);
        StoredFont source = FixedGlyphFontSource();
        source.defaultMaterial = PPtr<Object>(material->GetInstanceID());
        m_Font = static_cast<Font*>(Object::Produce(Font::kClassID, BuiltinID(Font::kClassID, "Arial.ttf"), kMemBaseObject,
                                                    kCreateObjectDefault));
        m_Objects.push_back(m_Font);
        EXPECT_TRUE(CheckedReadInto(StoreSource(source), *m_Font));
        m_Font->AwakeAfterLoad(kDefaultAwakeFromLoad);
    }

    void TearDown() override
    {
        TextRendering::TextMeshGenerator::Flush();
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectImmediately(gameObject, false);
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroySingleObject(*it);
        Shader::ProcessDeferredChecks();
    }

    GameObject* NewGameObject(const char* name)
    {
        GameObject* gameObject = CreateGameObjectWithTransform(name);
        m_GameObjects.push_back(gameObject);
        return gameObject;
    }

    template<class T>
    T* Add(GameObject& gameObject, int classID = T::kClassID)
    {
        std::string error;
        auto* component = static_cast<T*>(AddComponent(gameObject, classID, nullptr, &error));
        EXPECT_NE(component, nullptr) << error;
        return component;
    }

    static InstanceID BuiltinID(int classID, const char* name) { return GetBuiltinResourceManager().FindInstanceID(classID, name); }

    Shader* MakeBuiltinShader(const char* name)
    {
        auto* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, BuiltinID(Shader::kClassID, name), kMemShader,
                                                            kCreateObjectDefault));
        shader->SetScriptText(ReadBuiltinShader(name));
        return shader;
    }

    // The device outlives the built-in resources, whose shaders release their programs on it.
    struct DeviceScope
    {
        explicit DeviceScope(GfxDevice& device) { SetGfxDevice(&device); }
        ~DeviceScope() { SetGfxDevice(nullptr); }
    };
    GUITestDevice m_Device;
    DeviceScope m_DeviceScope{m_Device};
    ScopedBuiltinResources m_Resources;
    Font* m_Font = nullptr;
    std::vector<Object*> m_Objects;
    std::vector<GameObject*> m_GameObjects;
};
