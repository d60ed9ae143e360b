#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Shaders/Language/ParserRecords.h"
#include "Runtime/Shaders/Language/ShaderErrors.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/Runtime/ShaderBuild.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/ShaderTestDevice.h"

// A pass whose text has both programs; body goes before them (name, tags, state).
// The tags of a shadow-caster pass.
inline constexpr const char* kShadowCasterTags = "Tags { \"LightMode\" = \"ShadowCaster\" }";

inline std::string ProgramPass(const std::string& body = "")
{
    return "Pass { " + body + " Program \"vp\" { SubProgram { \"vertex\" } } Program \"fp\" { SubProgram { \"fragment\" } } }\n";
}

// A pass without programs, which a device without a fixed-function pipeline cannot draw.
inline std::string FixedFunctionPass(const std::string& body = "")
{
    return "Pass { " + body + " }\n";
}

inline std::string ShaderText(const std::string& name, const std::vector<std::string>& subShaders, const std::string& tail = "")
{
    std::string text = "Shader \"" + name + "\" {\n";
    for (const std::string& subShader : subShaders)
        text += "SubShader {\n" + subShader + "}\n";
    return text + tail + "}\n";
}

inline std::string ReadBuiltinShader(const char* fileName)
{
    std::ifstream file(std::string(ZOLVA_SHADERS_BUILTIN_DIR) + "/" + fileName, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline std::vector<std::string> ErrorMessages(const ShaderErrors& errors)
{
    std::vector<std::string> messages;
    for (const ShaderError& error : errors.GetErrors())
        messages.push_back(error.message);
    return messages;
}

// Builds text as a shader asset load does; the parsed records are freed here.
inline Quorvel::RuntimeShader* Build(const std::string& text, ShaderErrors& errors, std::vector<PPtr<Shader>>* dependencies = nullptr)
{
    std::vector<PPtr<Shader>> own;
    Quorvel::ParserShader* parsed = nullptr;
    Quorvel::RuntimeShader* shader = ParseAndBuildShader(text.data(), text.size(), dependencies ? *dependencies : own, false,
                                                         parsed, errors, GetGfxDevice().GetRenderer(), nullptr);
    if (parsed)
        ZOLVA_DELETE(parsed, kMemShader);
    return shader;
}

// The built-in resources while in scope, and the error shader made from text under its
// built-in name. Leaving the scope empties the deferred queues and destroys the error shader's
// runtime shader and the built-in objects.
class ScopedBuiltinResources
{
public:
    ScopedBuiltinResources()
    {
        CreatePathNamePersistentManager();
        CreateBuiltinResourceManager();
        GetBuiltinResourceManager().Initialize();
    }
    ~ScopedBuiltinResources()
    {
        Shader::ProcessDeferredChecks();
        Shader::CleanupShaders();
        GetBuiltinResourceManager().DestroyAllResources();
        DestroyBuiltinResourceManager();
        DestroyPersistentManager();
    }
    ScopedBuiltinResources(const ScopedBuiltinResources&) = delete;
    ScopedBuiltinResources& operator=(const ScopedBuiltinResources&) = delete;

    static Shader* LoadErrorShader(const std::string& text)
    {
        const InstanceID id = GetBuiltinResourceManager().FindInstanceID(Shader::kClassID, "Internal-ErrorShader.shader");
        Shader* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, id, kMemShader, kCreateObjectDefault));
        LogCapture quiet;
        shader->SetScriptText(text);
        return Shader::GetDefault();
    }
};

// The engine side a shader test stands on: a recording device that runs no programs of its
// own (every program text is usable), the built-in resources, and a shader name map in
// game-manager slot 4.
class ShaderAssetTest : public testing::Test
{
protected:
    ShaderAssetTest() : scopedDevice(kGfxRendererNull) {}

    void SetUp() override
    {
        mapper = static_cast<ScriptMapper*>(Object::Produce(ScriptMapper::kClassID, 0, kMemShader, kCreateObjectDefault));
        SetGameManagerAt(kGameManagerSlotScriptMapper, mapper);
    }

    void TearDown() override
    {
        Shader::ProcessDeferredChecks();
        Shader::CleanupShaders();
        for (Object* object : objects)
            DestroySingleObject(object);
        SetGameManagerAt(kGameManagerSlotScriptMapper, nullptr);
        DestroySingleObject(mapper);
    }

    // The error shader built from the shipped text.
    Shader* LoadErrorShader() { return ScopedBuiltinResources::LoadErrorShader(ReadBuiltinShader("Internal-ErrorShader.shader")); }

    Shader* MakeShader(const std::string& text, bool registerName = false)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        objects.push_back(shader);
        {
            LogCapture quiet;
            shader->SetScriptText(text);
        }
        if (registerName)
            mapper->AddShader(shader, shader->GetName());
        return shader;
    }

    ScopedShaderTestDevice scopedDevice;
    ScopedBuiltinResources resources;
    ScriptMapper* mapper = nullptr;
    std::vector<Object*> objects;
};
