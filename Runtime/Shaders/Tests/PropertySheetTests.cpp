/*
 * Checks how a property sheet stores shader values and how binding a texture ties the sheet's
 * vectors, the texture's environment and the texture's user count together. Most tests use one
 * sheet made on demand and hold a reference to a texture property in it, so the effect of a later
 * setter is read through that same reference. Tests that need a fresh sheet per row, or a copy,
 * make and release their own. User counts are compared before and after unbinding, copying and
 * releasing, since each environment bound to a texture object counts as one user.
 */
#include <gtest/gtest.h>

#include "Runtime/Shaders/Tests/SheetTestSupport.h"
#include "Runtime/Textures/TextureDecodeValues.h"

using Quorvel::PropertySheet;
using Quorvel::TextureProperty;

namespace
{
class PropertySheetTest : public SheetTest
{
protected:
    // The sheet goes first, while everything the base fixture tears down still exists.
    void TearDown() override
    {
        // Stays null in tests that never call Sheet(), such as those that make one sheet per case.
        if (m_Sheet != nullptr)
            m_Sheet->Release();
        SheetTest::TearDown();
    }

    // Makes the sheet on the first call and returns the same one afterwards, so references into it
    // hold from one call to the next.
    PropertySheet& Sheet()
    {
        if (m_Sheet == nullptr)
            m_Sheet = NewSheet();
        return *m_Sheet;
    }

private:
    // Holds the reference that TearDown gives back.
    PropertySheet* m_Sheet = nullptr;
};
}

TEST_F(PropertySheetTest, BindingATextureCreatesItsThreeVectors)
{
    // The sides differ so that swapped width and height would show: 64 by 32 must give (1/64,
    // 1/32, 64, 32).
    Texture2D* texture = MakeTexture2D(64, 32);
    Sheet().SetTexture(Name("_MainTex"), texture);

    EXPECT_EQ(Vector4f(1, 1, 0, 0), VectorOf(Sheet(), "_MainTex_ST"));
    EXPECT_EQ(Vector4f(1.0f / 64, 1.0f / 32, 64, 32), VectorOf(Sheet(), "_MainTex_TexelSize"));
    EXPECT_EQ(GetTextureDecodeValues(0, 0, 1.0f), VectorOf(Sheet(), "_MainTex_HDR"));

    // This reference is used again after the unbinding below, so the entry has to survive a null
    // texture.
    const TextureProperty& property = Sheet().GetTextures().at(Name("_MainTex"));
    // Addresses are compared, not values: the property must point at the vector inside the sheet's
    // map, so that a write by name and a write through the property reach the same storage.
    EXPECT_EQ(&Sheet().GetVectors().at(Name("_MainTex_ST")), property.scaleOffset);
    EXPECT_EQ(texture->GetTextureID(), property.texEnv->texture);
    EXPECT_EQ(texture->GetTextureID(), property.texEnv->resolvedTexture);
    EXPECT_EQ(kTexDim2D, property.texEnv->textureDimension);
    EXPECT_EQ(texture, property.texEnv->owner);
    EXPECT_EQ(property.scaleOffset, property.texEnv->scaleOffsetTarget);
    EXPECT_EQ(1, texture->GetUserCount());

    // Unbinding keeps the placement, with the UV scale back to one.
    Sheet().SetTextureScale(Name("_MainTex"), 2, 3);
    Sheet().SetTexture(Name("_MainTex"), nullptr);
    EXPECT_EQ(Vector4f(1, 1, 1, 1), VectorOf(Sheet(), "_MainTex_TexelSize"));
    EXPECT_EQ(Vector4f(2, 3, 0, 0), VectorOf(Sheet(), "_MainTex_ST"));
    EXPECT_EQ(0u, property.texEnv->texture);
    EXPECT_EQ(kTexDimNone, property.texEnv->textureDimension);
    EXPECT_EQ(0, texture->GetUserCount());
}

TEST_F(PropertySheetTest, AnEarlierScaleOffsetVectorKeepsItsValueUntilPlacementIsWritten)
{
    // The vector exists before the texture property does. Creating the property adopts it as it is
    // instead of resetting it to (1, 1, 0, 0).
    Sheet().SetVector(Name("_BumpMap_ST"), Vector4f(2, 2, 0.5f, 0.5f));
    const TextureProperty& property = Sheet().GetOrCreateTextureProperty(Name("_BumpMap"));
    EXPECT_EQ(Vector4f(2, 2, 0.5f, 0.5f), *property.scaleOffset);
    EXPECT_EQ(Vector4f(1, 1, 1, 1), VectorOf(Sheet(), "_BumpMap_TexelSize"));

    // Binding writes the environment's own placement, which never took over the earlier vector, so
    // (2, 2, 0.5, 0.5) gives way to the default.
    Sheet().SetTexture(Name("_BumpMap"), MakeTexture2D(4, 4));
    EXPECT_EQ(Vector4f(1, 1, 0, 0), *property.scaleOffset);
}

TEST_F(PropertySheetTest, BuiltinAuxiliaryNamesWriteTheDeviceValues)
{
    int texelSize = -1, decode = -1;
    // Both lookups are asserted because the indices are used on the device's vector array below.
    ASSERT_TRUE(FindBuiltinVectorParam("white_TexelSize", texelSize));
    ASSERT_TRUE(FindBuiltinVectorParam("white_HDR", decode));

    Sheet().SetTexture(Name("white"), MakeTexture2D(8, 16));
    const TextureProperty& property = Sheet().GetTextures().at(Name("white"));
    // For a built-in name the property points into the device's values, so binding this texture
    // changes them directly and the sheet gets no vector of that name.
    EXPECT_EQ(&DeviceValues().vectors[texelSize], property.texelSize);
    EXPECT_EQ(&DeviceValues().vectors[decode], property.hdrDecode);
    EXPECT_EQ(Vector4f(1.0f / 8, 1.0f / 16, 8, 16), DeviceValues().vectors[texelSize]);
    EXPECT_EQ(0u, Sheet().GetVectors().count(Name("white_TexelSize")));
    // "white_ST" is no built-in: an ordinary vector of the sheet.
    EXPECT_EQ(Vector4f(1, 1, 0, 0), VectorOf(Sheet(), "white_ST"));
}

TEST_F(PropertySheetTest, DimensionMismatchIsLoggedAndTheTextureStaysBound)
{
    // A cubemap is bound in each case. Only the slot declared 2D conflicts with it; "any" accepts
    // every dimension and the cube slot matches.
    const struct
    {
        int declared;
        bool logs;
    } cases[] = {{kTexDim2D, true}, {kTexDimAny, false}, {kTexDimCube, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.declared);
        PropertySheet* sheet = NewSheet();
        // The declared dimension must be in place before SetTexture, which compares it with the
        // texture's.
        sheet->GetOrCreateTextureProperty(Name("_MainTex")).texEnv->requiredDimension = c.declared;
        Cubemap* cube = MakeCubemap(4);
        LogCapture log;
        sheet->SetTexture(Name("_MainTex"), cube);
        const std::string text = LogCapture::Text();
        if (c.logs)
        {
            EXPECT_NE(std::string::npos,
                      text.find("Error assigning cubemap texture to 2D texture property '_MainTex': Dimensions must match"))
                << text;
            // The environment's own, shorter message comes first.
            EXPECT_NE(std::string::npos, text.find("Error assigning cubemap texture to 2D texture property: Dimensions must match"))
                << text;
        }
        else
            EXPECT_EQ("", text);
        // Checked for each case, the logged one included: a mismatch is reported but does not stop
        // the binding.
        const TexEnv& texEnv = *sheet->GetTextures().at(Name("_MainTex")).texEnv;
        EXPECT_EQ(cube->GetTextureID(), texEnv.texture);
        EXPECT_EQ(kTexDimCube, texEnv.textureDimension);
        sheet->Release();
    }
}

TEST_F(PropertySheetTest, PlacementSettersSnapTheSlotButNotTheScaleOffsetVector)
{
    const FastPropertyName name = Name("_MainTex");
    Sheet().SetTexture(name, MakeTexture2D(4, 4));
    const TextureProperty& property = Sheet().GetTextures().at(name);

    // 1.0000005f is a few float steps above 1, so it is a distinct value. The environment rounds
    // it to exactly 1 while the vector keeps what was passed.
    Sheet().SetTextureScale(name, 1.0000005f, 1.0f);
    EXPECT_EQ(1.0f, property.texEnv->scaleX);
    EXPECT_EQ(1.0000005f, property.scaleOffset->x);

    Sheet().SetTextureOffset(name, 0.0000005f, 0.0f);
    EXPECT_EQ(0.0f, property.texEnv->offsetX);
    EXPECT_EQ(0.0000005f, property.scaleOffset->z);

    // Component setters do not snap.
    Sheet().SetTextureScaleOffsetComponent(name, 0, 1.0000005f);
    EXPECT_EQ(1.0000005f, property.texEnv->scaleX);
    // Components 0 and 1 are the scale and 2 and 3 the offset, so 3 lands in offsetY and in the
    // vector's w.
    Sheet().SetTextureScaleOffsetComponent(name, 3, 0.25f);
    EXPECT_EQ(0.25f, property.texEnv->offsetY);
    EXPECT_EQ(0.25f, property.scaleOffset->w);

    // Setting texture and placement together does not snap either: 0.9999995 reaches both the
    // environment and the vector.
    Sheet().SetTextureWithPlacement(name, MakeTexture2D(2, 2), 2.0f, 0.9999995f, 0.5f, 0.0f);
    EXPECT_EQ(2.0f, property.texEnv->scaleX);
    EXPECT_EQ(0.9999995f, property.texEnv->scaleY);
    EXPECT_EQ(Vector4f(2.0f, 0.9999995f, 0.5f, 0.0f), *property.scaleOffset);
    EXPECT_EQ(Vector4f(0.5f, 0.5f, 2, 2), *property.texelSize);
}

TEST_F(PropertySheetTest, ComponentSettersRejectComponentsOutsideTheVector)
{
    // Valid components are 0 to 3. -1 and 4 lie just outside, and 1 << 30 is an index whose offset
    // in bytes, 4 * 2^30, would wrap to 0 in 32 bits.
    const struct
    {
        int component;
        bool accepted;
    } cases[] = {{-1, false}, {0, true}, {3, true}, {4, false}, {1 << 30, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.component);
        PropertySheet* sheet = NewSheet();
        LogCapture log;
        EXPECT_EQ(c.accepted, sheet->SetVectorComponent(Name("_Color"), c.component, 7.0f));
        // A refused component must not leave a newly created property behind.
        EXPECT_EQ(c.accepted, sheet->HasProperty(Name("_Color")));
        EXPECT_EQ(c.accepted, sheet->SetTextureScaleOffsetComponent(Name("_MainTex"), c.component, 7.0f));
        EXPECT_EQ(c.accepted, sheet->HasProperty(Name("_MainTex")));
        EXPECT_EQ(c.accepted, LogCapture::Text().empty()) << LogCapture::Text();
        if (c.accepted)
        {
            // A vector created by a component setter starts at zero, so component 3 gives (0, 0,
            // 0, 7).
            Vector4f expected(0, 0, 0, 0);
            expected[c.component] = 7.0f;
            EXPECT_EQ(expected, VectorOf(*sheet, "_Color"));
        }
        sheet->Release();
    }
}

TEST_F(PropertySheetTest, TextureIDBindingsTakeTheirUVScaleAndLeaveTheTexturesUserList)
{
    const FastPropertyName name = Name("_GrabTexture");
    Texture2D* texture = MakeTexture2D(4, 4);
    Sheet().SetTexture(name, texture);
    Sheet().SetTextureScale(name, 2, 2);
    const TextureProperty& property = Sheet().GetTextures().at(name);

    // The last two arguments are a UV scale that multiplies the placement: (2 * 0.5, 2 * 0.25)
    // gives (1, 0.5). The negative texel height is stored unchanged.
    Sheet().SetTextureID(name, 77, 320, 240, 1.0f / 320, -1.0f / 240, 0.5f, 0.25f);
    EXPECT_EQ(77u, property.texEnv->resolvedTexture);
    EXPECT_EQ(kTexDim2D, property.texEnv->textureDimension);
    EXPECT_EQ(Vector4f(1.0f / 320, -1.0f / 240, 320, 240), *property.texelSize);
    EXPECT_EQ(Vector4f(1.0f, 0.5f, 0, 0), *property.scaleOffset);
    // The texture bound before no longer rewrites the slot when its texel size changes.
    EXPECT_EQ(0, texture->GetUserCount());
    texture->NotifyTexelSizeChanged();
    EXPECT_EQ(Vector4f(1.0f, 0.5f, 0, 0), *property.scaleOffset);

    // ID 0 unbinds. The sizes and UV scale passed with it are ignored, so the texel size returns
    // to ones and the plain placement of (2, 2) shows again.
    Sheet().SetTextureID(name, 0, 320, 240, 1, 1, 0.5f, 0.5f);
    EXPECT_EQ(0u, property.texEnv->texture);
    EXPECT_EQ(kTexDimNone, property.texEnv->textureDimension);
    EXPECT_EQ(Vector4f(1, 1, 1, 1), *property.texelSize);
    EXPECT_EQ(Vector4f(2, 2, 0, 0), *property.scaleOffset);
}

TEST_F(PropertySheetTest, ACopiedSheetOwnsItsVectorsAndEnvironments)
{
    const FastPropertyName name = Name("_MainTex");
    Texture2D* texture = MakeTexture2D(16, 16);
    Sheet().SetFloat(Name("_Glossiness"), 0.5f);
    Sheet().SetMatrix(Name("_Rotation"), Matrix4x4f().SetIdentity());
    Sheet().AddGammaProperty(Name("_Color"));
    Sheet().SetTexture(name, texture);
    Sheet().SetTextureOffset(name, 0.25f, 0.5f);

    PropertySheet* copy = ZOLVA_NEW(PropertySheet, kMemShader)(Sheet());
    const TextureProperty& source = Sheet().GetTextures().at(name);
    const TextureProperty& copied = copy->GetTextures().at(name);
    EXPECT_NE(source.texEnv, copied.texEnv);
    // The copy must point into its own vector map; otherwise setting its scale would change the
    // source.
    EXPECT_EQ(&copy->GetVectors().at(Name("_MainTex_ST")), copied.scaleOffset);
    EXPECT_EQ(*source.scaleOffset, *copied.scaleOffset);
    EXPECT_EQ(*source.texelSize, *copied.texelSize);
    EXPECT_EQ(0.5f, copied.texEnv->offsetY);
    // The copied environment starts without a target, yet the setter below still updates the
    // copy's vector.
    EXPECT_EQ(nullptr, copied.texEnv->scaleOffsetTarget);
    EXPECT_EQ(0.5f, copy->GetFloats().at(Name("_Glossiness")));
    EXPECT_TRUE(copy->IsGammaProperty(Name("_Color")));
    // Source and copy each have an environment bound to the texture, which makes two users.
    EXPECT_EQ(2, texture->GetUserCount());

    copy->SetTextureScale(name, 3, 3);
    EXPECT_EQ(Vector4f(3, 3, 0.25f, 0.5f), *copied.scaleOffset);
    EXPECT_EQ(Vector4f(1, 1, 0.25f, 0.5f), *source.scaleOffset);

    copy->Release();
    EXPECT_EQ(1, texture->GetUserCount());
    // Drops the last user while the sheet itself lives on.
    Sheet().ReleaseTextures();
    EXPECT_EQ(0, texture->GetUserCount());
}

TEST_F(PropertySheetTest, HasPropertyLooksAtValuesNotTheGammaSet)
{
    Sheet().AddGammaProperty(Name("_Tint"));
    EXPECT_TRUE(Sheet().IsGammaProperty(Name("_Tint")));
    EXPECT_FALSE(Sheet().HasProperty(Name("_Tint")));
    // Measured after the gamma name is added, so the growth checked at the end comes from the
    // values.
    const size_t emptySize = Sheet().GetMemorySize();

    Sheet().SetFloat(Name("_F"), 1);
    Sheet().SetVector(Name("_V"), Vector4f(1, 2, 3, 4));
    Sheet().SetMatrix(Name("_M"), Matrix4x4f().SetIdentity());
    // Creating the property without a texture is enough to make its three auxiliary vectors exist.
    Sheet().GetOrCreateTextureProperty(Name("_T"));
    for (const char* name : {"_F", "_V", "_M", "_T", "_T_ST", "_T_TexelSize", "_T_HDR"})
        EXPECT_TRUE(Sheet().HasProperty(Name(name))) << name;
    EXPECT_FALSE(Sheet().HasProperty(Name("_Missing")));
    EXPECT_GT(Sheet().GetMemorySize(), emptySize);
}

TEST_F(PropertySheetTest, ATextureDestroyedFirstLeavesTheSheetSafe)
{
    Texture2D* texture = MakeTexture2D(4, 4);
    Sheet().SetTexture(Name("_MainTex"), texture);
    // The sheet outlives the texture here. Destruction has to clear the environment's owner and
    // user index, because the sheet is released later, in TearDown.
    DestroySingleObject(texture);
    const TexEnv& texEnv = *Sheet().GetTextures().at(Name("_MainTex")).texEnv;
    EXPECT_EQ(nullptr, texEnv.owner);
    EXPECT_EQ(-1, texEnv.userIndex);
}
