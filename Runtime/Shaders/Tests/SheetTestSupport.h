/*
 * Rebuilds the shared shader state around each sheet test and supplies the objects such tests
 * need. SetUp runs the texture fixture first, then replaces the global shader state and the
 * default environments; TearDown destroys the textures before it resets that state. Tests make
 * textures and sheets with the helpers and read results back through the device values, the global
 * state or VectorOf.
 */
#pragma once

#include <string>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/TexEnvBinding.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/TextureFormat.h"

// A recording device, real texture objects destroyed after each test, a fresh global state and
// fresh default environments.
class SheetTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // A state already exists here, from program start-up or the previous TearDown, so it is
        // dropped before a new one is made.
        CleanupShaderGlobalState();
        InitializeShaderGlobalState();
        InitDefaultTexEnvs();
    }
    void TearDown() override
    {
        // Textures go before the device whose slots may list them.
        TextureTest::TearDown();
        CleanupShaderGlobalState();
        InitializeShaderGlobalState();
    }

    static FastPropertyName Name(const char* text) { return FastPropertyName(text); }

    Texture2D* MakeTexture2D(int width, int height)
    {
        Texture2D* texture = Make<Texture2D>(kTexture2DClassID);
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1));
        return texture;
    }
    Cubemap* MakeCubemap(int size)
    {
        Cubemap* texture = Make<Cubemap>(kCubemapClassID);
        EXPECT_TRUE(texture->InitTexture(size, size, kTexFormatRGBA32, 0, 6));
        return texture;
    }
    Texture3D* MakeTexture3D(int size)
    {
        Texture3D* texture = Make<Texture3D>(kTexture3DClassID);
        EXPECT_TRUE(texture->InitTexture(size, size, size, kTexFormatRGBA32, false));
        return texture;
    }

    static BuiltinShaderParamValues& DeviceValues() { return GetGfxDevice().GetBuiltinParamValues(); }
    static ShaderGlobalState& Global() { return GetShaderGlobalState(); }

    // The caller owns the returned sheet and has to call Release on it.
    static Quorvel::PropertySheet* NewSheet() { return ZOLVA_NEW(Quorvel::PropertySheet, kMemShader)(); }
    static const Vector4f& VectorOf(const Quorvel::PropertySheet& sheet, const char* name)
    {
        // Static because a reference to it is returned. A missing name yields -999 in all four
        // components, which fails the comparison instead of dereferencing end().
        static const Vector4f kMissing(-999.0f, -999.0f, -999.0f, -999.0f);
        Quorvel::PropertySheet::Vectors::const_iterator it = sheet.GetVectors().find(Name(name));
        return it != sheet.GetVectors().end() ? it->second : kMissing;
    }
};

// std::to_string keeps six decimals, so 1.0000005f prints as 1.000000 in a trace.
inline std::string ToString(const Vector4f& v)
{
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ", " + std::to_string(v.w) + ")";
}
