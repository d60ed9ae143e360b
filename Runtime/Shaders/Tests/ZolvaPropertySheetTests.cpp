/*
 * Tests the saved property maps that sit beside a live shader sheet: colours, floats and texture
 * slots keyed by name. Values travel both ways, from a sheet's defaults into the gaps of the saved
 * maps and from the saved maps into the properties a sheet defines. Further tests merge two saved
 * sets and check the stored form, including duplicate names and a layout that has no colours or
 * texture slots. Tests that need a sheet call Defaults, and the fixture releases it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/CoreServices/Math/ColorSpaceConversion.h"
#include "Runtime/Shaders/Tests/ColorSpaceTestSupport.h"
#include "Runtime/Shaders/Tests/MaterialTransferSupport.h"
#include "Runtime/Shaders/Tests/SheetTestSupport.h"
#include "Runtime/Shaders/ZolvaPropertySheet.h"

namespace
{
class ZolvaPropertySheetTest : public SheetTest
{
protected:
    void TearDown() override
    {
        // Tests that work on saved maps alone leave this null. The sheet is released before the
        // base TearDown destroys the textures bound in it.
        if (m_Sheet != nullptr)
            m_Sheet->Release();
        SheetTest::TearDown();
    }

    // A shader's defaults: a gamma colour, a plain vector, a float and a scaled 2D texture.
    Quorvel::PropertySheet& Defaults()
    {
        // Call this once per test: the fixture remembers a single sheet and releases just that
        // one.
        m_Sheet = NewSheet();
        m_Sheet->SetVector(Name("_Color"), Vector4f(1, 1, 1, 1));
        // _Wind gets no such mark, so a test can tell converted colours from vectors that must
        // pass through unchanged.
        m_Sheet->AddGammaProperty(Name("_Color"));
        m_Sheet->SetVector(Name("_Wind"), Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
        m_Sheet->SetFloat(Name("_Glossiness"), 0.25f);
        m_Sheet->SetTexture(Name("_MainTex"), nullptr);
        m_Sheet->SetTextureScale(Name("_MainTex"), 2, 3);
        return *m_Sheet;
    }

    Quorvel::PropertySheet* m_Sheet = nullptr;
};

std::vector<std::string> NamesOf(const ZolvaPropertySheet::ColorMap& map)
{
    std::vector<std::string> names;
    for (const auto& entry : map)
        names.push_back(entry.first.GetName());
    // Sorted so that the expected list does not depend on the map's own order.
    std::sort(names.begin(), names.end());
    return names;
}

// An older saved-property layout that stored floats only.
struct FloatsOnly
{
    ZolvaPropertySheet::FloatMap m_Floats;
    // Reports the same type name as the full class, so its layout can stand in for a stored
    // ZolvaPropertySheet.
    static const char* GetTypeString() { return "ZolvaPropertySheet"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Entries are stored under their text names. The list is filled from the map and not
        // copied back, so this type is suited to writing and to building a layout, not to loading.
        SavedPropertyList<float> list;
        for (const auto& entry : m_Floats)
            list.entries.emplace_back(SerializedPropertyName{entry.first.GetName()}, entry.second);
        transfer.Transfer(list, "m_Floats");
    }
};
}

TEST_F(ZolvaPropertySheetTest, DefaultsFillOnlyWhatIsMissingAndSkipTextureVectors)
{
    Quorvel::PropertySheet& sheet = Defaults();
    ZolvaPropertySheet saved;
    saved.m_Colors[Name("_Color")] = ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f);

    EXPECT_TRUE(saved.AddDefaultsFromSheet(sheet));
    // The result tells whether anything was added. The first call filled every gap, so the second
    // has nothing to do.
    EXPECT_FALSE(saved.AddDefaultsFromSheet(sheet));

    // _MainTex_ST is absent: the scale and offset of a texture are saved in its slot, and a copy
    // among the colours would be a second source for them. _Color keeps its earlier value instead
    // of the default white.
    EXPECT_EQ((std::vector<std::string>{"_Color", "_Wind"}), NamesOf(saved.m_Colors));
    EXPECT_EQ(ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f), saved.m_Colors[Name("_Color")]);
    EXPECT_EQ(0.25f, saved.m_Floats[Name("_Glossiness")]);
    ASSERT_EQ(1u, saved.m_TexEnvs.size());
    const ZolvaTexEnv& slot = saved.m_TexEnvs[Name("_MainTex")];
    EXPECT_EQ(2.0f, slot.m_Scale.x);
    EXPECT_EQ(3.0f, slot.m_Scale.y);
    EXPECT_EQ(0, slot.m_Texture.GetInstanceID());
}

TEST_F(ZolvaPropertySheetTest, SavedValuesGoIntoTheSheetConvertedWhereGamma)
{
    // The conversion of gamma colours depends on the active colour space, so linear mode is set
    // for the length of this test.
    ColorSpaceScope linear(1);
    Quorvel::PropertySheet& sheet = Defaults();
    Texture2D* texture = MakeTexture2D(4, 4);
    ZolvaPropertySheet saved;
    saved.m_Colors[Name("_Color")] = ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f);
    saved.m_Colors[Name("_Wind")] = ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f);
    saved.m_Floats[Name("_Glossiness")] = 0.75f;
    saved.m_Floats[Name("_Shininess")] = 0.3f;
    saved.m_TexEnvs[Name("_MainTex")].m_Texture = PPtr<Texture>(texture);
    saved.m_TexEnvs[Name("_MainTex")].m_Offset = Vector2f(0.5f, 0.25f);

    saved.AssignDefinedPropertiesTo(sheet);

    const Vector4f color = VectorOf(sheet, "_Color");
    // _Color is marked as gamma, so 0.5 becomes ((0.5 + 0.055) / 1.055) ^ 2.4, about 0.21404.
    // Alpha is not converted and stays 0.5.
    EXPECT_NEAR(0.21404f, color.x, 1e-4f);
    EXPECT_EQ(0.5f, color.w);
    EXPECT_EQ(Vector4f(0.5f, 0.5f, 0.5f, 0.5f), VectorOf(sheet, "_Wind"));
    EXPECT_EQ(0.75f, sheet.GetFloats().at(Name("_Glossiness")));
    // Saved for a later shader, not pushed into this one.
    EXPECT_FALSE(sheet.HasProperty(Name("_Shininess")));
    EXPECT_EQ(1u, saved.m_Floats.count(Name("_Shininess")));
    const TexEnv& env = *sheet.GetTextures().at(Name("_MainTex")).texEnv;
    EXPECT_EQ(texture->GetTextureID(), env.texture);
    // The saved slot's untouched scale of (1, 1) replaces the sheet's (2, 3): scale and offset are
    // assigned together with the texture.
    EXPECT_EQ(Vector4f(1, 1, 0.5f, 0.25f), VectorOf(sheet, "_MainTex_ST"));
    // The saved colour stays as authored.
    EXPECT_EQ(ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f), saved.m_Colors[Name("_Color")]);
}

TEST_F(ZolvaPropertySheetTest, AReferenceThatDoesNotResolveBindsNoTextureButKeepsPlacement)
{
    Quorvel::PropertySheet& sheet = Defaults();
    ZolvaPropertySheet saved;
    // An id that belongs to no object. The slot ends up with texture 0, while its scale of (4, 5)
    // still reaches the sheet.
    saved.m_TexEnvs[Name("_MainTex")].m_Texture.SetInstanceID(-424242);
    saved.m_TexEnvs[Name("_MainTex")].m_Scale = Vector2f(4, 5);

    saved.AssignDefinedPropertiesTo(sheet);

    const TexEnv& env = *sheet.GetTextures().at(Name("_MainTex")).texEnv;
    EXPECT_EQ(0u, env.texture);
    EXPECT_EQ(Vector4f(4, 5, 0, 0), VectorOf(sheet, "_MainTex_ST"));
}

TEST_F(ZolvaPropertySheetTest, AddMissingFromKeepsExistingEntries)
{
    ZolvaPropertySheet mine;
    ZolvaPropertySheet other;
    // _A exists on both sides and must stay 1. The other names exist in the source alone and cover
    // the three maps.
    mine.m_Floats[Name("_A")] = 1;
    other.m_Floats[Name("_A")] = 2;
    other.m_Floats[Name("_B")] = 3;
    other.m_Colors[Name("_C")] = ColorRGBA(1, 2, 3, 4);
    other.m_TexEnvs[Name("_D")].m_Scale = Vector2f(7, 7);

    mine.AddMissingFrom(other);

    EXPECT_EQ(1.0f, mine.m_Floats[Name("_A")]);
    EXPECT_EQ(3.0f, mine.m_Floats[Name("_B")]);
    EXPECT_EQ(ColorRGBA(1, 2, 3, 4), mine.m_Colors[Name("_C")]);
    EXPECT_EQ(7.0f, mine.m_TexEnvs[Name("_D")].m_Scale.x);
}

TEST_F(ZolvaPropertySheetTest, WrittenByNameReadInFileOrderFirstWins)
{
    ZolvaPropertySheet saved;
    // Registered in reverse alphabetical order, so index order differs from name order.
    saved.m_Floats[Name("_Zeta")] = 1;
    saved.m_Floats[Name("_Alpha")] = 2;
    // The stored order is texture slots, floats, colours, with the entries sorted by name text.
    // Name indexes depend on registration order, so sorting by them would make the bytes vary
    // between runs.
    const std::vector<uint8_t> bytes = MaterialTransfer::Write([&](NativeStreamWriter& w) { saved.Transfer(w); });

    std::vector<uint8_t> expected;
    MaterialTransfer::Int32(expected, 0); // no texture slots
    MaterialTransfer::Int32(expected, 2);
    MaterialTransfer::String(expected, "_Alpha");
    MaterialTransfer::Float(expected, 2);
    MaterialTransfer::String(expected, "_Zeta");
    MaterialTransfer::Float(expected, 1);
    MaterialTransfer::Int32(expected, 0); // no colours
    EXPECT_EQ(expected, bytes);

    // The same name twice, first with 5 and then with 6: the entry read first is kept.
    std::vector<uint8_t> duplicated;
    MaterialTransfer::Int32(duplicated, 0);
    MaterialTransfer::Int32(duplicated, 2);
    MaterialTransfer::String(duplicated, "_FirstRead");
    MaterialTransfer::Float(duplicated, 5);
    MaterialTransfer::String(duplicated, "_FirstRead");
    MaterialTransfer::Float(duplicated, 6);
    MaterialTransfer::Int32(duplicated, 0);
    ZolvaPropertySheet loaded;
    // Reading a stored list replaces the map's contents, so this entry has to be gone afterwards.
    loaded.m_Floats[Name("_Stale")] = 1;
    // The returned count must match the whole input, which shows that the ignored duplicate was
    // still read past.
    EXPECT_EQ(duplicated.size(), MaterialTransfer::Read(duplicated, [&](NativeStreamReader& r) { loaded.Transfer(r); }));
    // Checked before the lookup below, because operator[] would add a missing name.
    ASSERT_EQ(1u, loaded.m_Floats.size());
    EXPECT_EQ(5.0f, loaded.m_Floats[Name("_FirstRead")]);
}

TEST_F(ZolvaPropertySheetTest, CheckedReadKeepsAMapTheStoredLayoutLacks)
{
    FloatsOnly stored;
    stored.m_Floats[Name("_Cutoff")] = 0.5f;
    const TypeTree tree = MaterialTransfer::BuildTree(stored, "ZolvaPropertySheet");
    const std::vector<uint8_t> bytes = MaterialTransfer::Write([&](NativeStreamWriter& w) { stored.Transfer(w); });

    ZolvaPropertySheet loaded;
    // The stored layout has no colour list, so this entry must survive. That differs from a list
    // that is present but empty, which would clear the map.
    loaded.m_Colors[Name("_Color")] = ColorRGBA(1, 0, 0, 1);
    MaterialTransfer::CheckedRead(tree, bytes, loaded);

    EXPECT_EQ(0.5f, loaded.m_Floats[Name("_Cutoff")]);
    EXPECT_EQ(ColorRGBA(1, 0, 0, 1), loaded.m_Colors[Name("_Color")]);
}
