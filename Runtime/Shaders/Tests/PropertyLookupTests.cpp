/*
 * Tests how a shader property is looked up by name among the device's built-in values, a local
 * sheet and the global sheet. Built-in names go to the device, other names try the local sheet
 * before the global one, and a miss yields a default value. Lookups hand back a pointer to the
 * value and report its source through an out parameter, which is how the tests tell a miss from a
 * stored default. Texture lookups add two rules: the dimension has to fit, and an empty property
 * follows its default name.
 */
#include <gtest/gtest.h>

#include "Runtime/Shaders/Tests/SheetTestSupport.h"
#include "Runtime/Textures/BuiltinTextures.h"

using Quorvel::PropertySheet;

namespace
{
// The local sheet is new for each test, while the global sheet and the device values are reached
// through the base fixture.
class PropertyLookupTest : public SheetTest
{
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        m_Local = NewSheet();
    }
    void TearDown() override
    {
        // Released before the base teardown, the reverse of the order in SetUp.
        m_Local->Release();
        SheetTest::TearDown();
    }

    int BuiltinTexEnvSlot(const char* name)
    {
        int slot = -1;
        EXPECT_TRUE(FindBuiltinTexEnvParam(name, slot)) << name;
        return slot;
    }

    PropertySheet* m_Local = nullptr;
};

// Builds a name straight from its index, without going through a string, so a test can use
// built-in positions that no registered name has.
FastPropertyName RawName(uint32_t index)
{
    FastPropertyName name;
    name.index = int32_t(index);
    return name;
}
}

// The sheets hold different values for the same name, so the value shows which one answered and
// the reported source must agree with it.
TEST_F(PropertyLookupTest, ValuesReportWhereTheyWereFound)
{
    int time = -1, view = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("_Time", time));
    ASSERT_TRUE(FindBuiltinMatrixParam("zolva_MatrixV", view));
    DeviceValues().vectors[time] = Vector4f(4, 5, 6, 7);
    DeviceValues().matrices[view].SetIdentity();
    // The identity has 0 at element 12, so reading 9 there proves that the device's matrix was
    // found and not the default.
    DeviceValues().matrices[view][12] = 9.0f;

    Matrix4x4f localMatrix, globalMatrix;
    localMatrix.SetIdentity();
    localMatrix[0] = 2.0f;
    globalMatrix.SetIdentity();
    globalMatrix[0] = 3.0f;
    // Local values are 1, with 2 in the matrix, and global ones are 2, with 3 in the matrix.
    // "_Both" is in both sheets and must give the local ones.
    for (const char* name : {"_Both", "_LocalOnly"})
    {
        m_Local->SetFloat(Name(name), 1.0f);
        m_Local->SetVector(Name(name), Vector4f(1, 1, 1, 1));
        m_Local->SetMatrix(Name(name), localMatrix);
    }
    for (const char* name : {"_Both", "_GlobalOnly"})
    {
        Global().sheet.SetFloat(Name(name), 2.0f);
        Global().sheet.SetVector(Name(name), Vector4f(2, 2, 2, 2));
        Global().sheet.SetMatrix(Name(name), globalMatrix);
    }

    Matrix4x4f identity;
    identity.SetIdentity();
    // The unset name and "_Nowhere" give the same zeros and identity, whose first element is 1,
    // but report different sources. Callers can thus tell a property without a name from one that
    // nobody has set.
    const struct
    {
        FastPropertyName name;
        PropertySource source;
        float scalar;
        Vector4f vector;
        float matrixFirst; // element 0 of the matrix found, the builtin's element 12 for the built-in row
    } cases[] = {
        {FastPropertyName(), kPropertySourceUnset, 0, {0, 0, 0, 0}, 1},
        {Name("_Both"), kPropertySourceLocal, 1, {1, 1, 1, 1}, 2},
        {Name("_LocalOnly"), kPropertySourceLocal, 1, {1, 1, 1, 1}, 2},
        {Name("_GlobalOnly"), kPropertySourceGlobal, 2, {2, 2, 2, 2}, 3},
        {Name("_Nowhere"), kPropertySourceNotFound, 0, {0, 0, 0, 0}, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name.GetName());
        PropertySource source = kPropertySourceNotFound;
        EXPECT_EQ(c.scalar, *PropertySheet::FindFloat(m_Local, Global(), c.name, source));
        EXPECT_EQ(c.source, source);
        // Reset before the next lookup, so a result left by the previous one does not pass for a
        // new one.
        source = kPropertySourceNotFound;
        EXPECT_EQ(c.vector, *PropertySheet::FindVector(m_Local, Global(), c.name, source));
        EXPECT_EQ(c.source, source);
        source = kPropertySourceNotFound;
        EXPECT_EQ(c.matrixFirst, (*PropertySheet::FindMatrix(m_Local, Global(), c.name, source))[0]);
        EXPECT_EQ(c.source, source);
    }

    // Built-in names go to the device, even when a sheet holds the same name.
    m_Local->SetVector(Name("_Time"), Vector4f(8, 8, 8, 8));
    PropertySource source = kPropertySourceNotFound;
    EXPECT_EQ(Vector4f(4, 5, 6, 7), *PropertySheet::FindVector(m_Local, Global(), Name("_Time"), source));
    EXPECT_EQ(kPropertySourceBuiltin, source);
    // A float lookup of a built-in vector yields its first component, here 4.
    EXPECT_EQ(4.0f, *PropertySheet::FindFloat(m_Local, Global(), Name("_Time"), source));
    EXPECT_EQ(kPropertySourceBuiltin, source);
    EXPECT_EQ(9.0f, (*PropertySheet::FindMatrix(nullptr, Global(), Name("zolva_MatrixV"), source))[12]);
    EXPECT_EQ(kPropertySourceBuiltin, source);
    // Without a local sheet the global one answers.
    EXPECT_EQ(2.0f, *PropertySheet::FindFloat(nullptr, Global(), Name("_Both"), source));
    EXPECT_EQ(kPropertySourceGlobal, source);
}

// The values sit at the edges of the built-in tables: the last valid vector position is 179, the
// last matrix 16 and the last texture slot 23.
TEST_F(PropertyLookupTest, BuiltinPositionsOutsideTheTablesAreNotFound)
{
    // The top two bits mark a name as built in, and the lookup compares the remaining position
    // with its own table. Position 17 with the top bits 0x80000000 is therefore still a valid
    // vector and texture slot, but lies past the matrices. Position 179 is too large for both
    // matrices and textures.
    const struct
    {
        uint32_t index;
        bool vectorFound, matrixFound, texEnvFound;
    } cases[] = {
        {0x40000000u | 179, true, false, false},
        {0x40000000u | 180, false, false, false},
        {0x80000000u | 16, true, true, true},
        {0x80000000u | 17, true, false, true},
        {0xC0000000u | 23, true, false, true},
        {0xC0000000u | 24, true, false, false},
        {0xFFFFFFFEu, false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        const FastPropertyName name = RawName(c.index);
        PropertySource source = kPropertySourceUnset;
        const Vector4f* vector = PropertySheet::FindVector(m_Local, Global(), name, source);
        EXPECT_EQ(c.vectorFound ? kPropertySourceBuiltin : kPropertySourceNotFound, source);
        if (!c.vectorFound)
        {
            // The pointer is valid after a miss too and leads to a zero vector.
            EXPECT_EQ(Vector4f(0, 0, 0, 0), *vector);
        }
        PropertySheet::FindMatrix(m_Local, Global(), name, source);
        EXPECT_EQ(c.matrixFound ? kPropertySourceBuiltin : kPropertySourceNotFound, source);
        int dimension = 0;
        PropertySheet::FindTextureDimension(m_Local, Global(), name, dimension, source);
        EXPECT_EQ(c.texEnvFound ? kPropertySourceBuiltin : kPropertySourceNotFound, source);
        // An existing but empty slot has the dimension kTexDimNone, while a position outside the
        // table gives -1.
        EXPECT_EQ(c.texEnvFound ? kTexDimNone : -1, dimension);
        // Nothing is bound in the device's slots: every texture lookup ends at the default.
        EXPECT_EQ(GetDefaultTexEnv(kTexDim2D), PropertySheet::FindTexEnv(m_Local, Global(), name, kTexDim2D, source));
        EXPECT_EQ(kPropertySourceNotFound, source);
    }
}

// A texture of the wrong dimension is treated as absent for that lookup, so the search goes on to
// the global sheet and then to the default.
TEST_F(PropertyLookupTest, AThreeDimensionalSlotHoldingATwoDimensionalTextureFallsToTheDefault)
{
    const FastPropertyName volume = Name("_Volume");
    m_Local->SetTexture(volume, MakeTexture2D(4, 4));
    PropertySource source = kPropertySourceUnset;
    // The global sheet has no "_Volume" yet, so the search runs through to the default for 3D and
    // reports it as not found.
    EXPECT_EQ(GetDefaultTexEnv(kTexDim3D), PropertySheet::FindTexEnv(m_Local, Global(), volume, kTexDim3D, source));
    EXPECT_EQ(kPropertySourceNotFound, source);
    EXPECT_EQ(kTexDim3D, GetDefaultTexEnv(kTexDim3D)->requiredDimension);

    // Any dimension takes the local texture; a 3D texture in the global sheet serves 3D.
    EXPECT_EQ(m_Local->GetTextures().at(volume).texEnv, PropertySheet::FindTexEnvChecked(m_Local, Global(), volume, source));
    EXPECT_EQ(kPropertySourceLocal, source);
    Global().sheet.SetTexture(volume, MakeTexture3D(2));
    // The local 2D texture is passed over and the global 3D one is used, although the local sheet
    // normally comes first.
    EXPECT_EQ(Global().sheet.GetTextures().at(volume).texEnv, PropertySheet::FindTexEnv(m_Local, Global(), volume, kTexDim3D, source));
    EXPECT_EQ(kPropertySourceGlobal, source);

    int dimension = 0;
    // Asking for the dimension does not filter by it: the local sheet answers 2D, even though a 3D
    // lookup of the same name ends at the global sheet.
    PropertySheet::FindTextureDimension(m_Local, Global(), volume, dimension, source);
    EXPECT_EQ(kTexDim2D, dimension);
    EXPECT_EQ(kPropertySourceLocal, source);
    PropertySheet::FindTextureDimension(nullptr, Global(), volume, dimension, source);
    EXPECT_EQ(kTexDim3D, dimension);
    EXPECT_EQ(kPropertySourceGlobal, source);
    PropertySheet::FindTextureDimension(m_Local, Global(), FastPropertyName(), dimension, source);
    EXPECT_EQ(-1, dimension);
    EXPECT_EQ(kPropertySourceUnset, source);
}

// The default is itself a name, which can lead to a built-in slot or to a property of the global
// sheet. The lookup returns the slot it ends at and reports that slot's source, not the local
// sheet.
TEST_F(PropertyLookupTest, AnEmptyPropertyFollowsItsDefaultName)
{
    // The device's white slot, bound as the built-in textures bind it.
    Texture2D* white = MakeTexture2D(4, 4);
    TexEnv& whiteSlot = DeviceValues().texEnvs[BuiltinTexEnvSlot("white")];
    AssignTextureToSlot(whiteSlot, white, -1, -1);

    TexEnv& mainTex = *m_Local->GetOrCreateTextureProperty(Name("_MainTex")).texEnv;
    mainTex.requiredDimension = kTexDim2D;
    mainTex.defaultName = Name("white").index;
    // Assigned after defaultName is set, because assigning null is what resolves the default and
    // stores the texture ID checked below.
    m_Local->SetTexture(Name("_MainTex"), nullptr);
    EXPECT_EQ(white->GetTextureID(), mainTex.resolvedTexture);
    PropertySource source = kPropertySourceUnset;
    // The address is compared, so this must be the device's own slot and not a copy or mainTex.
    EXPECT_EQ(&whiteSlot, PropertySheet::FindTexEnv(m_Local, Global(), Name("_MainTex"), kTexDim2D, source));
    EXPECT_EQ(kPropertySourceBuiltin, source);

    // A default naming another property: the global sheet's texture of that name.
    Texture2D* ramp = MakeTexture2D(8, 1);
    Global().sheet.SetTexture(Name("_GlobalRamp"), ramp);
    TexEnv& rampTex = *m_Local->GetOrCreateTextureProperty(Name("_Ramp")).texEnv;
    rampTex.defaultName = Name("_GlobalRamp").index;
    // Again the default name is in place before the null assignment, this time leading to the ramp
    // in the global sheet.
    m_Local->SetTexture(Name("_Ramp"), nullptr);
    EXPECT_EQ(ramp->GetTextureID(), rampTex.resolvedTexture);
    EXPECT_EQ(Global().sheet.GetTextures().at(Name("_GlobalRamp")).texEnv,
              PropertySheet::FindTexEnv(m_Local, Global(), Name("_Ramp"), kTexDim2D, source));
    EXPECT_EQ(kPropertySourceGlobal, source);

    // A bound texture wins over the default.
    Texture2D* own = MakeTexture2D(2, 2);
    m_Local->SetTexture(Name("_Ramp"), own);
    // The default name is still set, but with a texture of its own the property answers for itself
    // again.
    EXPECT_EQ(&rampTex, PropertySheet::FindTexEnv(m_Local, Global(), Name("_Ramp"), kTexDim2D, source));
    EXPECT_EQ(kPropertySourceLocal, source);
    // Empties the device's slot so that it no longer refers to this test's texture.
    AssignTextureToSlot(whiteSlot, nullptr, -1, -1);
}

// The lookup returns a pointer to a buffer pointer. On a miss the outer one is still valid and the
// inner one is null, so callers test the value after dereferencing.
TEST_F(PropertyLookupTest, BuffersAreLookedUpLikeValues)
{
    PropertySource source = kPropertySourceNotFound;
    EXPECT_EQ(nullptr, *PropertySheet::FindBuffer(m_Local, Global(), FastPropertyName(), source));
    EXPECT_EQ(kPropertySourceUnset, source);
    EXPECT_EQ(nullptr, *PropertySheet::FindBuffer(m_Local, Global(), Name("_Particles"), source));
    EXPECT_EQ(kPropertySourceNotFound, source);
}
