/*
 * Tests the texture environment: the record that ties a texture to a shader property along with
 * its scale, offset, mip bias and dimension. The placement tests use bare environments, while the
 * fixture tests bind real textures and follow the data into the texture's user list, the
 * scale-offset target, the device's built-in vectors and the final device binding. A bound
 * environment is registered with its texture, so it has to be detached before either of them goes
 * away.
 */
#include <gtest/gtest.h>

#include "Runtime/Shaders/Language/ParserRecords.h"
#include "Runtime/Shaders/Tests/SheetTestSupport.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/TextureDecodeValues.h"

namespace
{
class TexEnvBindingTest : public SheetTest
{
protected:
    void TearDown() override
    {
        // Must come before the base TearDown, which destroys the textures: until it is detached,
        // the environment is still listed as a user of the one it is bound to.
        DetachTexEnv(m_TexEnv);
        SheetTest::TearDown();
    }

    TexEnv m_TexEnv;
};
}

TEST(TexEnvPlacement, NeutralValuesSnapExactly)
{
    // Each pair is applied both as a scale, whose neutral value is 1, and as an offset, whose
    // neutral value is 0. Snapping needs both components to be close: (1.0000005, 0.9999995)
    // becomes a scale of (1, 1), but with a y of 2 the x of 1.0000005 is kept as it is.
    const struct
    {
        float x, y;
        Vector4f expectedScale, expectedOffset;
    } cases[] = {
        {1.0000005f, 0.9999995f, {1, 1, 0, 0}, {1.0000005f, 0.9999995f, 0, 0}},
        {1.0000005f, 2.0f, {1.0000005f, 2, 0, 0}, {1.0000005f, 2, 0, 0}},
        {0.0000005f, 0.0f, {0.0000005f, 0, 0, 0}, {0, 0, 0, 0}},
        {0.0000005f, 0.5f, {0.0000005f, 0.5f, 0, 0}, {0.0000005f, 0.5f, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(ToString(Vector4f(c.x, c.y, 0, 0)));
        TexEnv texEnv;
        texEnv.SetScale(c.x, c.y);
        texEnv.SetOffset(c.x, c.y);
        // Exact comparison is needed here: 1.0000005f is four float steps from 1, which
        // EXPECT_FLOAT_EQ would accept as equal.
        EXPECT_EQ(c.expectedScale.x, texEnv.scaleX);
        EXPECT_EQ(c.expectedScale.y, texEnv.scaleY);
        EXPECT_EQ(c.expectedOffset.x, texEnv.offsetX);
        EXPECT_EQ(c.expectedOffset.y, texEnv.offsetY);
    }
}

TEST(TexEnvPlacement, UVScaleRewritesTheScaleOffsetTarget)
{
    Vector4f target(0, 0, 0, 0);
    TexEnv texEnv;
    texEnv.SetScale(2, 4);
    texEnv.SetOffset(0.5f, 0.25f);
    texEnv.SetUVScale(0.5f, 0.5f);
    // No target is attached yet, so the new UV scale has nowhere to go and the vector stays zero.
    EXPECT_EQ(Vector4f(0, 0, 0, 0), target);
    texEnv.scaleOffsetTarget = &target;
    texEnv.SetUVScale(0.5f, 0.25f);
    // The UV scale multiplies the scale and leaves the offset alone: (2 * 0.5, 4 * 0.25) gives (1,
    // 1), followed by the offset (0.5, 0.25).
    EXPECT_EQ(Vector4f(1, 1, 0.5f, 0.25f), target);

    // Index 2 addresses offsetX. Indexes 4 and -1 lie outside the four components, so they return
    // false and change nothing.
    EXPECT_TRUE(texEnv.SetScaleOffsetComponent(2, 3.0f));
    EXPECT_EQ(3.0f, texEnv.offsetX);
    EXPECT_FALSE(texEnv.SetScaleOffsetComponent(4, 9.0f));
    EXPECT_FALSE(texEnv.SetScaleOffsetComponent(-1, 9.0f));
    // The stored scale is still (2, 4): the UV scale goes into the target value, not into the
    // environment's own scale.
    EXPECT_EQ(Vector4f(2, 4, 3, 0.25f), Vector4f(texEnv.scaleX, texEnv.scaleY, texEnv.offsetX, texEnv.offsetY));
}

TEST(TexEnvNames, DimensionNames)
{
    // The position in this table is the dimension's number. Numbers outside 0 to 5 give a readable
    // word rather than null, so the result can go straight into a message.
    const char* const expected[] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    for (int dimension = 0; dimension < 6; ++dimension)
        EXPECT_STREQ(expected[dimension], GetTextureDimensionName(dimension));
    EXPECT_STREQ("unknown", GetTextureDimensionName(6));
    EXPECT_STREQ("unknown", GetTextureDimensionName(-1));
}

TEST_F(TexEnvBindingTest, ATextureBringsItsUVScaleMipBiasAndUserList)
{
    Texture2D* first = MakeTexture2D(4, 4);
    Texture2D* second = MakeTexture2D(8, 8);
    second->SetMipMapBias(-0.5f);
    Vector4f scaleOffset(0, 0, 0, 0);

    TexEnvSetTexture(m_TexEnv, first->GetTextureID(), kTexDim2D, first, &scaleOffset);
    EXPECT_EQ(first, m_TexEnv.owner);
    EXPECT_EQ(1, first->GetUserCount());
    // Binding another texture moves the environment from one user list to the other, so the first
    // count falls to 0 as the second rises to 1.
    TexEnvSetTexture(m_TexEnv, second->GetTextureID(), kTexDim2D, second, &scaleOffset);
    EXPECT_EQ(second, m_TexEnv.owner);
    EXPECT_EQ(0, first->GetUserCount());
    EXPECT_EQ(1, second->GetUserCount());
    EXPECT_EQ(-0.5f, m_TexEnv.mipBias);
    EXPECT_EQ(second->GetTextureID(), m_TexEnv.resolvedTexture);
    EXPECT_EQ(&scaleOffset, m_TexEnv.scaleOffsetTarget);

    // The texture's later changes reach the slot.
    second->SetMipMapBias(0.75f);
    EXPECT_EQ(0.75f, m_TexEnv.mipBias);
    m_TexEnv.SetScale(2, 2);
    second->NotifyTexelSizeChanged();
    // The scale of 2 is combined with a texture UV scale of 1 and no offset, which gives (2, 2, 0,
    // 0).
    EXPECT_EQ(Vector4f(2, 2, 0, 0), scaleOffset);
}

TEST_F(TexEnvBindingTest, ACubemapOnATwoDimensionalPropertyIsLoggedAndKept)
{
    Cubemap* cube = MakeCubemap(4);
    // requiredDimension is what the property declares and textureDimension is what is bound. A
    // mismatch produces a message but does not stop the binding, so the two may differ afterwards.
    m_TexEnv.requiredDimension = kTexDim2D;
    LogCapture log;
    TexEnvSetTexture(m_TexEnv, cube->GetTextureID(), kTexDimCube, cube, nullptr);
    EXPECT_NE(std::string::npos,
              LogCapture::Text().find("Error assigning cubemap texture to 2D texture property: Dimensions must match"))
        << LogCapture::Text();
    EXPECT_EQ(cube->GetTextureID(), m_TexEnv.texture);
    EXPECT_EQ(kTexDimCube, m_TexEnv.textureDimension);
}

TEST_F(TexEnvBindingTest, AssignTextureWritesTexelSizeAndDecodeValues)
{
    int texelSizeSlot = -1, decodeSlot = -1;
    // Fatal on failure, since both positions index the device's vector table further down.
    ASSERT_TRUE(FindBuiltinVectorParam("_GUIClipTexture_TexelSize", texelSizeSlot));
    ASSERT_TRUE(FindBuiltinVectorParam("_GUIClipTexture_HDR", decodeSlot));
    // Width and height differ so that swapping them would show.
    Texture2D* texture = MakeTexture2D(16, 8);
    Vector4f texelSize(0, 0, 0, 0), decode(0, 0, 0, 0);

    TexEnvAssignTexture(m_TexEnv, texture, &texelSize, texelSizeSlot, &decode, decodeSlot);
    // The layout is 1/width, 1/height, width, height. The same value must reach the caller's
    // vector and the device table.
    const Vector4f expectedTexelSize(1.0f / 16, 1.0f / 8, 16, 8);
    EXPECT_EQ(expectedTexelSize, texelSize);
    EXPECT_EQ(expectedTexelSize, DeviceValues().vectors[texelSizeSlot]);
    EXPECT_EQ(GetTextureDecodeValues(0, 0, 1.0f), decode);
    EXPECT_EQ(decode, DeviceValues().vectors[decodeSlot]);
    EXPECT_EQ(texture->GetTextureID(), m_TexEnv.texture);
    EXPECT_EQ(nullptr, m_TexEnv.scaleOffsetTarget);

    // Positions outside the table write nothing; null unbinds.
    TexEnvAssignTexture(m_TexEnv, texture, nullptr, kBuiltinVectorCount, nullptr, -1);
    // kBuiltinVectorCount is one past the last position and -1 lies below the first. This call
    // passes valid positions again, now with a null texture.
    TexEnvAssignTexture(m_TexEnv, nullptr, &texelSize, texelSizeSlot, &decode, decodeSlot);
    EXPECT_EQ(0u, m_TexEnv.texture);
    EXPECT_EQ(kTexDimNone, m_TexEnv.textureDimension);
    // Unbinding also takes the environment off the texture's user list.
    EXPECT_EQ(0, texture->GetUserCount());
}

TEST_F(TexEnvBindingTest, OverrideLeavesTheUserListAndTheTarget)
{
    Texture2D* texture = MakeTexture2D(4, 4);
    texture->SetMipMapBias(1.0f);
    Vector4f scaleOffset(0, 0, 0, 0);
    TexEnvSetTexture(m_TexEnv, texture->GetTextureID(), kTexDim2D, texture, &scaleOffset);
    // The override replaces resolvedTexture with 99 and leaves texture at the id that was bound.
    // The bias of 1 taken from the texture falls back to 0, and the last two arguments become the
    // texel size factors.
    TexEnvOverrideTexture(m_TexEnv, 99, 0.5f, 2.0f);
    EXPECT_EQ(99u, m_TexEnv.resolvedTexture);
    EXPECT_EQ(texture->GetTextureID(), m_TexEnv.texture);
    EXPECT_EQ(0.0f, m_TexEnv.mipBias);
    EXPECT_EQ(0.5f, m_TexEnv.texelSizeFactorX);
    EXPECT_EQ(2.0f, m_TexEnv.texelSizeFactorY);
    EXPECT_EQ(nullptr, m_TexEnv.scaleOffsetTarget);
    // Having left the list, the environment no longer follows later changes of the texture.
    EXPECT_EQ(0, texture->GetUserCount());
    EXPECT_EQ(Vector4f(0, 0, 0, 0), scaleOffset);
}

TEST_F(TexEnvBindingTest, DeviceBindingFallsBackToTheDefaultTextureOfTheDeclaredDimension)
{
    // With no texture bound, the default texture is chosen by the declared dimension, while the
    // reported dimension follows the bound one, with none and any taken as 2D. The first row
    // separates the two: declared cube, bound none, reported 2D.
    const struct
    {
        int declared, bound;
        int expectedDimension;
    } cases[] = {{kTexDimCube, kTexDimNone, kTexDim2D}, {kTexDimAny, kTexDimAny, kTexDim2D}, {kTexDim3D, kTexDim3D, kTexDim3D}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.declared);
        TexEnv texEnv;
        texEnv.requiredDimension = c.declared;
        texEnv.textureDimension = c.bound;
        texEnv.mipBias = 0.5f;
        TexEnvDeviceBinding binding;
        // Starts with low bits that must be replaced and high bits that must survive: for a
        // dimension of 2, 0xA7 becomes 0xA2.
        binding.flags = 0xA7;
        TexEnvGetDeviceBinding(texEnv, binding);
        EXPECT_EQ(GetDefaultTextureForDimension(c.declared), binding.texture);
        EXPECT_EQ(0.5f, binding.mipBias);
        EXPECT_EQ(0xA0 | c.expectedDimension, binding.flags);
        // The call also writes the resolved dimension back into the environment, so it is not a
        // pure query.
        EXPECT_EQ(c.expectedDimension, texEnv.textureDimension);
    }

    Texture2D* texture = MakeTexture2D(4, 4);
    TexEnvSetTexture(m_TexEnv, texture->GetTextureID(), kTexDim2D, texture, nullptr);
    TexEnvDeviceBinding binding;
    TexEnvGetDeviceBinding(m_TexEnv, binding);
    EXPECT_EQ(texture->GetTextureID(), binding.texture);
    EXPECT_EQ(kTexDim2D, binding.flags);
}

TEST_F(TexEnvBindingTest, EnvironmentsFromParsedPropertiesAndCopies)
{
    Quorvel::ParserProperty property;
    property.kind = Quorvel::kParserPropTexture;
    property.textureDimension = kTexDim3D;
    property.defaultTextureName = "black";
    InitTexEnvFromProperty(m_TexEnv, property);
    EXPECT_EQ(kTexDim3D, m_TexEnv.requiredDimension);
    EXPECT_EQ(kTexDim3D, m_TexEnv.textureDimension);
    EXPECT_EQ(int32_t(0xC0000001u), m_TexEnv.defaultName);
    // Parsing records the name of the default but binds no texture; the id stays 0 until one is
    // assigned.
    EXPECT_EQ(0u, m_TexEnv.texture);

    Texture3D* volume = MakeTexture3D(2);
    Vector4f scaleOffset(0, 0, 0, 0);
    TexEnvSetTexture(m_TexEnv, volume->GetTextureID(), kTexDim3D, volume, &scaleOffset);
    m_TexEnv.SetOffset(0.5f, 0.5f);
    TexEnv copy;
    CopyTexEnv(copy, m_TexEnv);
    EXPECT_EQ(volume, copy.owner);
    // The copy registers as a second user of the volume. It does not take over the target pointer,
    // so two environments never write to the same vector here.
    EXPECT_EQ(2, volume->GetUserCount());
    EXPECT_EQ(nullptr, copy.scaleOffsetTarget);
    EXPECT_EQ(0.5f, copy.offsetX);
    EXPECT_EQ(m_TexEnv.defaultName, copy.defaultName);
    EXPECT_EQ(volume->GetTextureID(), copy.resolvedTexture);
    // The copy is a local that the volume lists as a user, so it is detached before it goes out of
    // scope.
    DetachTexEnv(copy);
    EXPECT_EQ(1, volume->GetUserCount());
}

TEST_F(TexEnvBindingTest, DefaultEnvironmentsAndDimensionSupport)
{
    for (int dimension = 0; dimension < 6; ++dimension)
    {
        const TexEnv* texEnv = GetDefaultTexEnv(dimension);
        // Fatal on failure, because the checks below dereference the pointer.
        ASSERT_NE(nullptr, texEnv);
        EXPECT_EQ(dimension, texEnv->textureDimension);
        EXPECT_EQ(dimension, texEnv->requiredDimension);
        EXPECT_EQ(0u, texEnv->texture);
        EXPECT_EQ(-1, texEnv->defaultName);
    }
    EXPECT_EQ(nullptr, GetDefaultTexEnv(6));
    EXPECT_EQ(nullptr, GetDefaultTexEnv(-1));

    // Binding resolves a default environment in place; start-up restores it.
    TexEnvDeviceBinding binding;
    // GetDefaultTexEnv hands out the shared object itself, so this binding turns the "none"
    // default into 2D for later callers as well. That is why the fixture's SetUp runs
    // InitDefaultTexEnvs.
    TexEnvGetDeviceBinding(*GetDefaultTexEnv(kTexDimNone), binding);
    EXPECT_EQ(kTexDim2D, GetDefaultTexEnv(kTexDimNone)->textureDimension);
    InitDefaultTexEnvs();
    EXPECT_EQ(kTexDimNone, GetDefaultTexEnv(kTexDimNone)->textureDimension);

    GetGraphicsCaps().has3DTextures = false;
    EXPECT_FALSE(IsTextureDimensionSupported(kTexDim3D));
    EXPECT_TRUE(IsTextureDimensionSupported(kTexDimCube));
    // The capabilities are shared by the whole program, so the flag is switched back on before the
    // test ends.
    GetGraphicsCaps().has3DTextures = true;
    EXPECT_TRUE(IsTextureDimensionSupported(kTexDim3D));
}
