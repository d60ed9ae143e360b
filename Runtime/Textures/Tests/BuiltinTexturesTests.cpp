/*
 * Tests the decode constants for texture usages and the set of builtin textures with their shader
 * slots. The large test runs BuiltinTextures::Create once under chosen device capabilities, then
 * checks texel contents, default textures per dimension and the parameter values held by the
 * device. The helpers look up textures and parameters by name. Because creation happens once per
 * process and the textures are counted and destroyed at the end, the order inside that test
 * matters.
 */
#include <cmath>

#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Runtime/Textures/TextureDecodeValues.h"

namespace
{
TEST(TextureDecodeValuesTest, UsageModesAndColorSpaces)
{
    const struct
    {
        int usage, colorSpace;
        float intensity;
        Vector4f expected;
    } cases[] = {
        {2, 1, 1.0f, {34.493244f, 2.2f, 0, 0}},
        {5, 0, 1.0f, {5, 1, 0, 0}},
        {0, 0, 0.5f, {0.5f, 0.01f, 0, 0}},
        {1, 1, 3.0f, {6, 0.01f, 0, 0}},
        {4, 0, 9.0f, {2, 0.01f, -1, 0}},
        {6, 1, 9.0f, {1, 0.01f, 0, 0}},
    };
    for (const auto& c : cases)
    {
        const Vector4f v = GetTextureDecodeValues(c.usage, c.colorSpace, c.intensity);
        EXPECT_FLOAT_EQ(c.expected.x, v.x) << "usage " << c.usage;
        EXPECT_FLOAT_EQ(c.expected.y, v.y) << "usage " << c.usage;
        EXPECT_EQ(c.expected.z, v.z) << "usage " << c.usage;
        EXPECT_EQ(0.0f, v.w);
    }
    // 0.214 is the sRGB curve at 0.5. A plain power of 2.2 would give about 0.218, which the
    // tolerance of 0.001 rules out.
    EXPECT_NEAR(0.214f, GetTextureDecodeValues(0, 1, 0.5f).x, 0.001f);
}

// Returns the first texture with the name, or null, which one check below relies on to prove
// absence. The cast is not checked against the object's real class.
Texture2D* FindBuiltin(const char* name)
{
    std::vector<Object*> textures;
    Object::FindObjectsOfType(kTextureClassID, &textures, false);
    for (Object* object : textures)
        if (strcmp(object->GetName(), name) == 0)
            return static_cast<Texture2D*>(object);
    return nullptr;
}

int VectorIndex(const char* name)
{
    int index = -1;
    // EXPECT, not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(FindBuiltinVectorParam(name, index)) << name;
    return index;
}

int TexEnvIndex(const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinTexEnvParam(name, index)) << name;
    return index;
}

// Created once per process: this test sees the device without 3D textures but with 16-bit ones.
TEST_F(TextureTest, BuiltinTexturesAreCreatedAndBound)
{
    // Capabilities have to be set before Create, which picks textures and formats by them: the 3D
    // dither mask is expected to be absent and attenuation to use 16-bit texels.
    GetGraphicsCaps().has3DTextures = false;
    GetGraphicsCaps().supportsTextureFormat[kTexFormatAlphaLum16] = true;
    BuiltinTextures::Create();

    Texture* white = GetWhiteTexture();
    ASSERT_NE(nullptr, white);
    EXPECT_STREQ("ZolvaWhite", white->GetName());
    EXPECT_EQ(61, white->GetHideFlags());
    EXPECT_EQ(1, white->GetStoredColorSpace());
    EXPECT_EQ(0, white->GetSettings().m_Aniso);

    Texture2D* halo = FindBuiltin("ZolvaHalo");
    ASSERT_NE(nullptr, halo);
    const uint8_t* haloTexels = halo->GetTextureData()->GetData();
    // The texture is 64 wide with its centre at (32, 32). The three samples fit 1 - (d / 32)²: 255
    // at the centre, 0 at distance 32, and 0.75 · 255 = 191.25, stored as 191, at distance 16.
    EXPECT_EQ(255, haloTexels[32 * 64 + 32]);
    EXPECT_EQ(0, haloTexels[32 * 64 + 0]);
    EXPECT_EQ(191, haloTexels[32 * 64 + 48]);
    EXPECT_EQ(1, halo->GetSettings().m_WrapMode);

    Texture2D* attenuation = static_cast<Texture2D*>(GetAttenuationTexture());
    ASSERT_EQ(kTexFormatAlphaLum16, attenuation->GetTextureFormat());
    // Reading the data as 16-bit words depends on the format asserted above.
    const uint16_t* words = reinterpret_cast<const uint16_t*>(attenuation->GetTextureData()->GetData());
    EXPECT_EQ(65535, words[0]);
    EXPECT_EQ(63973, words[1]);
    EXPECT_EQ(7, words[1023]);

    Texture2D* dither = FindBuiltin("ZolvaDitherMask2D");
    ASSERT_NE(nullptr, dither);
    EXPECT_EQ(0, dither->GetSettings().m_FilterMode);
    const uint8_t* patterns = dither->GetTextureData()->GetData();
    // Pattern p is the run of 16 bytes starting at 16 · p, so pattern 8 covers bytes 128 to 143.
    auto pattern = [&](int p) { return std::vector<uint8_t>(patterns + 16 * p, patterns + 16 * p + 16); };
    EXPECT_EQ(std::vector<uint8_t>(16, 0), pattern(0));
    EXPECT_EQ(std::vector<uint8_t>(16, 255), pattern(15));
    std::vector<uint8_t> one(16, 0);
    one[0] = 255;
    EXPECT_EQ(one, pattern(1));
    const std::vector<uint8_t> eight = pattern(8);
    // Exactly nine texels are lit and the loop names nine, so no other index may be 255. Texel 0,
    // lit in pattern 1, is dark here: a higher pattern does not simply add texels to a lower one.
    EXPECT_EQ(9, std::count(eight.begin(), eight.end(), 255));
    for (int j : {1, 3, 4, 6, 7, 9, 11, 12, 14})
        EXPECT_EQ(255, eight[size_t(j)]) << j;

    // The generator's first step from x = 0, y = 1, z = 0x6C078966, w = 0x714ACB3F.
    const uint32_t w = 0x714ACB3Fu ^ (0x714ACB3Fu >> 19);
    // The low 23 bits times 2^-23 give a fraction from 0 to just under 1, and 2π turns it into an
    // angle.
    const float angle = float(w & 0x7FFFFF) * 1.1920930e-7f * 6.2831855f;
    const uint8_t* rotation = FindBuiltin("ZolvaRandomRotation")->GetTextureData()->GetData();
    // Maps -1..1 to 0..255, and the final 0.5 rounds to nearest: a cosine of 0 gives 127.5 + 0.5 =
    // 128.
    EXPECT_EQ(uint8_t((std::cos(angle) * 0.5f + 0.5f) * 255.0f + 0.5f), rotation[0]);
    EXPECT_EQ(uint8_t((-std::sin(angle) * 0.5f + 0.5f) * 255.0f + 0.5f), rotation[1]);

    const Texture2D* default2D = FindBuiltin("ZolvaDefault2D");
    ASSERT_NE(nullptr, default2D);
    EXPECT_EQ(default2D->GetTextureID(), GetDefaultTextureForDimension(kTexDim2D));
    EXPECT_EQ(default2D->GetTextureID(), GetDefaultTextureForDimension(kTexDimAny));
    // Zero follows from the device having no 3D textures.
    EXPECT_EQ(0u, GetDefaultTextureForDimension(kTexDim3D));
    EXPECT_EQ(FindBuiltin("ZolvaDefaultCube")->GetTextureID(), GetDefaultTextureForDimension(kTexDimCube));
    EXPECT_EQ(nullptr, FindBuiltin("ZolvaDitherMask3D"));
    Cubemap* blackCube = GetBlackCubeTexture();
    ASSERT_NE(nullptr, blackCube);
    EXPECT_EQ(blackCube->GetTextureID(), GetBlackCubeTextureID());
    EXPECT_EQ(1, blackCube->GetSettings().m_WrapMode);

    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const TexEnv& whiteSlot = values.texEnvs[TexEnvIndex("white")];
    EXPECT_EQ(white->GetTextureID(), whiteSlot.texture);
    EXPECT_EQ(kTexDim2D, whiteSlot.textureDimension);
    EXPECT_EQ(white, whiteSlot.owner);
    const Vector4f texelSize = values.vectors[VectorIndex("white_TexelSize")];
    // x is one over the width and w is the height, so the white texture is 4 × 4.
    EXPECT_EQ(0.25f, texelSize.x);
    EXPECT_EQ(4.0f, texelSize.w);
    EXPECT_EQ(1.0f, values.vectors[VectorIndex("white_HDR")].x);
    EXPECT_EQ(GetBlackTextureID(), values.texEnvs[TexEnvIndex("zolva_Lightmap")].texture);
    EXPECT_EQ(blackCube->GetTextureID(), values.texEnvs[TexEnvIndex("zolva_SpecCube0")].texture);
    EXPECT_EQ(kTexDimCube, values.texEnvs[TexEnvIndex("blackCube")].textureDimension);
    EXPECT_EQ(0u, values.texEnvs[TexEnvIndex("_DitherMaskLOD")].texture);
    EXPECT_EQ(dither->GetTextureID(), values.texEnvs[TexEnvIndex("_DitherMaskLOD2D")].texture);

    // Created once: a second call makes nothing new.
    std::vector<Object*> before;
    Object::FindObjectsOfType(kTextureClassID, &before, false);
    BuiltinTextures::Create();
    std::vector<Object*> after;
    Object::FindObjectsOfType(kTextureClassID, &after, false);
    EXPECT_EQ(before.size(), after.size());
    // Counts all live textures, so one left over from elsewhere would fail this check.
    EXPECT_EQ(14u, after.size());

    // The hidden textures go before this test's device, which holds them in its slots.
    for (Object* object : after)
        DestroySingleObject(object);
    // whiteSlot is a reference into the device's values, so it shows that destroying a texture
    // also clears the slot that named it.
    EXPECT_EQ(nullptr, whiteSlot.owner);
}
} // namespace
