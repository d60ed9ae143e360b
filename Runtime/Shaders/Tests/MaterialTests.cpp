/*
 * Exercises materials through the two stores behind them: the saved properties, which are
 * serialized and keep authored values, and the property sheet, which is built from them for the
 * current shader. Setters write to both where the shader declares the property, while other values
 * live in the sheet alone and vanish when it is rebuilt. A separate state key goes dirty when
 * keywords or state-driving properties change, and SetPass() brings it up to date. The remaining
 * tests cover copying, the change count and CRC, and the byte layout used for writing, reading and
 * remapping.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Runtime/CoreServices/Utilities/CRC32.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/Tests/VisitRecordingFunctor.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/Tests/ColorSpaceTestSupport.h"
#include "Runtime/Shaders/Tests/MaterialTransferSupport.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// A lit shader in the transparent queue: a colour, a vector, two floats (one read by the cull
// state) and a texture; a drawing pass and a shadow caster.
std::string LitShaderText()
{
    // Later tests lean on details of this text. The Transparent queue gives the 3000 they expect,
    // the two passes give the pass count, and _CullMode is the one property here that feeds render
    // state. The default 0.078125 is 5/64, exact in a float, so it can be compared without a
    // tolerance.
    return "Shader \"Test/Lit\" {\n"
           "Properties {\n"
           "  _Color (\"Main Color\", Color) = (1, 1, 1, 1)\n"
           "  _Wind (\"Wind\", Vector) = (0.5, 0.5, 0.5, 0.5)\n"
           "  _Shininess (\"Shininess\", Range(0.01, 1)) = 0.078125\n"
           "  _CullMode (\"Cull\", Float) = 2\n"
           "  _MainTex (\"Base\", 2D) = \"white\" {}\n"
           "}\n"
           "SubShader {\n"
           "Tags { \"Queue\" = \"Transparent\" \"RenderType\" = \"Fade\" }\n" +
           ProgramPass("Cull [_CullMode]") + ProgramPass(kShadowCasterTags) + "}\n}\n";
}

// A shader that declares only a colour and a texture, and casts no shadows.
std::string UnlitShaderText()
{
    // Leaves out _Shininess, _Wind and _CullMode on purpose: moving a material here from the lit
    // shader shows what happens to saved values that the current shader doesn't declare.
    return "Shader \"Test/Unlit\" {\n"
           "Properties {\n"
           "  _Color (\"Main Color\", Color) = (1, 0, 0, 1)\n"
           "  _MainTex (\"Base\", 2D) = \"white\" {}\n"
           "}\n"
           "SubShader {\n" +
           ProgramPass() + "}\n}\n";
}

// Gives each test a supported lit and unlit shader, and holds the objects a test makes in the list
// inherited from ShaderAssetTest. Wrap a newly made object in Keep() once. Default materials stay
// out of the list, since Material::CleanupClass() deals with them.
class MaterialTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        // A material without a usable shader falls back on the error shader, so it's loaded before
        // any material exists. A failed ASSERT in SetUp() also makes gtest skip the test body,
        // which keeps null shaders out of the tests.
        ASSERT_NE(nullptr, LoadErrorShader());
        lit = MakeShader(LitShaderText());
        unlit = MakeShader(UnlitShaderText());
        ASSERT_TRUE(lit->IsSupported());
        ASSERT_TRUE(unlit->IsSupported());
    }
    void TearDown() override
    {
        // One test turns play mode off. Restoring it here rather than in that test covers the case
        // where an assertion ends the body early.
        SetIsPlayMode(true);
        // The default materials hold this test's shaders.
        Material::CleanupClass();
        ShaderAssetTest::TearDown();
    }

    // Makes a named material that the fixture holds. Giving it a shader also builds its sheet, and
    // the material comes out with a clean state key, which several tests assert before they change
    // anything.
    Material* MakeMaterial(Shader* shader, const char* name = "Mat")
    {
        Material* material = Keep(CreateMaterialObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject));
        material->SetName(name);
        material->SetShader(shader);
        return material;
    }
    // Returns the object it was given, so a creating call can be wrapped in place. Inserting at
    // the front means that later objects come before earlier ones in the list.
    template<class T>
    T* Keep(T* object)
    {
        // Materials go before the shaders they reference.
        objects.insert(objects.begin(), object);
        return object;
    }

    static FastPropertyName Name(const char* text) { return FastPropertyName(text); }
    // Reads the sheet directly instead of through the getters, which convert colours back, so a
    // test sees the values meant for the shader. The material must have a sheet:
    // GetPropertySheet() is null without one.
    static Vector4f SheetVector(const Material& material, const char* name)
    {
        return material.GetPropertySheet()->GetVectors().at(Name(name));
    }
    static float SheetFloat(const Material& material, const char* name)
    {
        return material.GetPropertySheet()->GetFloats().at(Name(name));
    }
    ShaderTestDevice& Device() { return scopedDevice.device; }

    Shader* lit = nullptr;
    Shader* unlit = nullptr;
};

std::vector<uint8_t> WriteMaterial(Material& material)
{
    // The lambda hands the writer to the material's own TransferWrite(), so the bytes are what the
    // material itself produces, with no object header added here.
    return MaterialTransfer::Write([&](NativeStreamWriter& writer) { material.TransferWrite(writer); });
}
}

TEST_F(MaterialTest, ColoursGoLinearIntoTheSheetAndComeBackAuthored)
{
    // Set before the material is made, so that its first sheet is already built in linear space.
    ColorSpaceScope linear(1);
    Material* material = MakeMaterial(lit);

    material->SetColor(Name("_Color"), ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f));
    const Vector4f stored = SheetVector(*material, "_Color");
    // The sRGB curve takes 0.5 to ((0.5 + 0.055) / 1.055)^2.4, about 0.2140. Alpha passed to
    // SetColor() is not converted, hence the exact compare with 0.5.
    EXPECT_NEAR(0.2140f, stored.x, 1e-4f);
    EXPECT_NEAR(0.2140f, stored.z, 1e-4f);
    EXPECT_EQ(0.5f, stored.w);
    const ColorRGBA back = material->GetColor(Name("_Color"));
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(0.5f, back[i], 1e-5f) << "component " << i;
    // The saved colour stays as authored and only the sheet holds the converted one. Saving the
    // linear value would darken the colour again at the next rebuild.
    EXPECT_EQ(ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f), material->GetSavedProperties().m_Colors.at(Name("_Color")));

    material->SetColor(Name("_Color"), ColorRGBA(2, 2, 2, 1));
    // Above 1 a plain 2.2 power applies: 2 gives about 4.595, where the sRGB curve would give
    // about 4.95. The tolerance is tight enough to tell them apart.
    EXPECT_NEAR(std::pow(2.0f, 2.2f), SheetVector(*material, "_Color").x, 1e-4f);

    // Index 3 is alpha. Set on its own it goes through the same conversion as the other
    // components, unlike the alpha given to SetColor(), so the sheet holds 0.2140 while the saved
    // value stays 0.5.
    material->SetColorComponent(Name("_Color"), 3, 0.5f);
    EXPECT_NEAR(0.2140f, SheetVector(*material, "_Color").w, 1e-4f);
    EXPECT_EQ(0.5f, material->GetSavedProperties().m_Colors.at(Name("_Color")).a);

    // A vector that is no colour is never converted.
    material->SetColor(Name("_Wind"), ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(Vector4f(0.5f, 0.5f, 0.5f, 0.5f), SheetVector(*material, "_Wind"));
}

TEST_F(MaterialTest, GammaSpaceConvertsNothing)
{
    ColorSpaceScope gamma(0);
    Material* material = MakeMaterial(lit);
    material->SetColor(Name("_Color"), ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f));
    // An exact compare is right here, because in this colour space the authored 0.5 is passed on
    // without any arithmetic.
    EXPECT_EQ(Vector4f(0.5f, 0.5f, 0.5f, 0.5f), SheetVector(*material, "_Color"));
}

TEST_F(MaterialTest, SheetOnlyValuesAreGoneAfterARebuild)
{
    Material* material = MakeMaterial(lit);
    Texture2D* texture = static_cast<Texture2D*>(Keep(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));

    material->SetFloat(Name("_Shininess"), 0.5f);
    // The shader declares neither _NotSaved nor _Detail, so there is no saved entry for them and
    // the values go into the sheet alone.
    material->SetFloat(Name("_NotSaved"), 7.0f);
    material->SetTexture(Name("_Detail"), texture);
    material->SetTexture(Name("_MainTex"), texture);
    EXPECT_EQ(7.0f, material->GetFloat(Name("_NotSaved")));
    EXPECT_TRUE(material->HasProperty(Name("_Detail")));
    // Textures are read from the saved slots only.
    EXPECT_EQ(nullptr, material->GetTexture(Name("_Detail")));
    EXPECT_EQ(texture, material->GetTexture(Name("_MainTex")));

    // Loading rebuilds the sheet from the saved properties. _Shininess comes back as 0.5, while
    // _NotSaved has no source left and reads as 0, the answer for a float the sheet doesn't hold.
    material->AwakeAfterLoad(kDefaultAwakeFromLoad);

    EXPECT_EQ(0.5f, material->GetFloat(Name("_Shininess")));
    EXPECT_EQ(0.0f, material->GetFloat(Name("_NotSaved")));
    EXPECT_FALSE(material->HasProperty(Name("_Detail")));
    // The getter answers from the saved slot, so this looks into the sheet to show that the
    // rebuild also carried the texture's ID over.
    EXPECT_EQ(texture->GetTextureID(), material->GetPropertySheet()->GetTextures().at(Name("_MainTex")).texEnv->texture);
}

TEST_F(MaterialTest, TextureScaleAndOffsetReachSavedSlotAndSheet)
{
    Material* material = MakeMaterial(lit);
    material->SetTextureScale(Name("_MainTex"), 2, 3);
    material->SetTextureOffset(Name("_MainTex"), 0.25f, 0.5f);
    // Components 0 and 1 are the scale, 2 and 3 the offset. Component 1 therefore replaces the
    // scale's y, turning (2, 3) into (2, 4).
    material->SetTextureScaleOffsetComponent(Name("_MainTex"), 1, 4);
    {
        LogCapture log;
        // An index past 3 is logged and changes nothing: the 9 appears in none of the values
        // checked below.
        material->SetTextureScaleOffsetComponent(Name("_MainTex"), 4, 9);
        EXPECT_NE(std::string::npos, log.Text().find("outside 0..3"));
    }
    const ZolvaTexEnv& slot = material->GetSavedProperties().m_TexEnvs.at(Name("_MainTex"));
    EXPECT_EQ(Vector2f(2, 4), slot.m_Scale);
    EXPECT_EQ(Vector2f(0.25f, 0.5f), slot.m_Offset);
    // The sheet packs both pairs into one vector named after the texture plus "_ST", with scale in
    // x and y and offset in z and w.
    EXPECT_EQ(Vector4f(2, 4, 0.25f, 0.5f), SheetVector(*material, "_MainTex_ST"));
}

TEST_F(MaterialTest, WithoutASheetSettersAndGettersSkipIt)
{
    // No shader and no error shader: nothing to build a sheet from.
    Shader::CleanupShaders();
    Material* material = Keep(CreateMaterialObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject));
    // Passing through a real shader before null, then dropping the sheet, leaves a material that
    // once had properties but now has neither shader nor sheet.
    material->SetShader(unlit);
    material->SetShader(nullptr);
    material->ClearPropertySheet();
    Quorvel::RuntimeShader* runtime = unlit->GetRuntimeShader();
    ASSERT_NE(nullptr, runtime);

    Matrix4x4f identity;
    identity.SetIdentity();
    // With no sheet these calls must neither crash nor create one, which the null check after them
    // confirms. Getters then answer with zeros and SetPass() returns null.
    material->SetFloat(Name("_Cutoff"), 1.0f);
    material->SetColor(Name("_Color"), ColorRGBA(1, 1, 1, 1));
    material->SetColorComponent(Name("_Color"), 1, 1.0f);
    material->SetMatrix(Name("_Matrix"), identity);
    material->SetTexture(Name("_MainTex"), nullptr);
    material->SetTextureScale(Name("_MainTex"), 2, 2);

    EXPECT_EQ(nullptr, material->GetPropertySheet());
    EXPECT_EQ(0.0f, material->GetFloat(Name("_Cutoff")));
    EXPECT_EQ(ColorRGBA(0, 0, 0, 0), material->GetColor(Name("_Color")));
    EXPECT_FALSE(material->HasProperty(Name("_Color")));
    EXPECT_EQ(nullptr, material->SetPass(0, GetShaderGlobalState(), 0));
}

TEST_F(MaterialTest, KeywordsChangeTheStateKeyOnlyWhenABitFlips)
{
    Material* material = MakeMaterial(lit);
    // Enabled in reverse order to show that the text comes back in a fixed order rather than in
    // the order of the calls.
    material->EnableKeyword("_ZED_ON");
    material->EnableKeyword("_ALPHA_ON");
    EXPECT_EQ("_ALPHA_ON _ZED_ON", material->GetShaderKeywords());
    EXPECT_TRUE(material->IsStateKeyDirty());
    // Applying a pass recomputes the state key and clears the flag. Without this step the checks
    // below could not tell a new change from the earlier ones.
    material->SetPass(0, GetShaderGlobalState(), 0);
    EXPECT_FALSE(material->IsStateKeyDirty());

    material->EnableKeyword("_ALPHA_ON");
    // The same two keywords, in another order and with a double space, parse to the same set. No
    // bit flips, so the key stays clean.
    material->SetShaderKeywords("_ZED_ON  _ALPHA_ON");
    EXPECT_FALSE(material->IsStateKeyDirty());
    EXPECT_EQ("_ALPHA_ON _ZED_ON", material->GetShaderKeywords());

    material->DisableKeyword("_ZED_ON");
    EXPECT_TRUE(material->IsStateKeyDirty());
    EXPECT_EQ("_ALPHA_ON", material->GetShaderKeywords());
}

TEST_F(MaterialTest, OnlyStatePropertiesDirtyTheStateKey)
{
    Material* material = MakeMaterial(lit);
    ASSERT_FALSE(material->IsStateKeyDirty());
    const uint32_t before = material->GetStateKey();

    // _Shininess is only a shader input, whereas _CullMode is read by the pass's Cull state, so
    // only the second can change the state that the key describes.
    material->SetFloat(Name("_Shininess"), 0.9f);
    EXPECT_FALSE(material->IsStateKeyDirty());
    material->SetFloat(Name("_CullMode"), 0.0f);
    EXPECT_TRUE(material->IsStateKeyDirty());

    // The dirty flag alone doesn't give a new key. SetPass() computes it, and going from cull mode
    // 2 to 0 has to produce a different number.
    material->SetPass(0, GetShaderGlobalState(), 0);
    EXPECT_FALSE(material->IsStateKeyDirty());
    EXPECT_NE(before, material->GetStateKey());
}

TEST_F(MaterialTest, SetPassMergesKeywordsForTheCallOnly)
{
    Material* material = MakeMaterial(lit);
    material->EnableKeyword("_MATERIAL_ON");
    ShaderGlobalState& global = GetShaderGlobalState();
    // Taken by value: a reference would compare the global set with itself and pass even if the
    // material's keyword had leaked into it.
    const ShaderKeywordSet before = global.keywords;
    const int passesBefore = Device().GetFrameStats().setPassCalls;

    EXPECT_NE(nullptr, material->SetPass(0, global, 0));

    EXPECT_EQ(before, global.keywords);
    EXPECT_EQ(passesBefore + 1, Device().GetFrameStats().setPassCalls);
    // The test device logs what it is asked to do, so this entry shows that shaders were bound and
    // not merely that a non-null result came back.
    EXPECT_NE(Device().calls.end(), std::find(Device().calls.begin(), Device().calls.end(), "shaders"));
    // Another shader's pass with this material's values is not counted.
    EXPECT_NE(nullptr, material->SetPassWithShader(0, unlit, global, 0));
    EXPECT_EQ(passesBefore + 1, Device().GetFrameStats().setPassCalls);
    EXPECT_EQ(before, global.keywords);
}

TEST_F(MaterialTest, ShadowCasterPassWithoutAPassAppliesNothing)
{
    Material* material = MakeMaterial(lit);
    ShaderGlobalState& global = GetShaderGlobalState();
    EXPECT_NE(nullptr, material->SetShadowCasterPass(lit, global, 0));
    // The shader passed in decides, not the material's own: this material's lit shader has a
    // caster, but the unlit one given here does not.
    EXPECT_EQ(nullptr, material->SetShadowCasterPass(unlit, global, 0));
    Material* unlitMaterial = MakeMaterial(unlit);
    EXPECT_EQ(nullptr, unlitMaterial->SetShadowCasterPass(unlit, global, 0));

    // Another shader's caster with this material's values: the sheet is built first.
    unlitMaterial->ClearPropertySheet();
    EXPECT_NE(nullptr, unlitMaterial->SetShadowCasterPass(lit, global, 0));
    EXPECT_NE(nullptr, unlitMaterial->GetPropertySheet());
}

TEST_F(MaterialTest, RenderQueueOverrideAndTags)
{
    Material* material = MakeMaterial(lit);
    EXPECT_EQ(3000, material->GetActualRenderQueue());
    // Zero is a real override and -1 means none, so the override has to be tested against -1;
    // treating 0 as unset would bring back 3000.
    material->SetCustomRenderQueue(0);
    EXPECT_EQ(0, material->GetActualRenderQueue());
    material->SetCustomRenderQueue(-1);
    EXPECT_EQ(3000, material->GetActualRenderQueue());

    EXPECT_EQ("Fade", material->GetTag("RenderType", false, "none"));
    // The last argument is returned when neither the material nor the shader has the tag.
    EXPECT_EQ("none", material->GetTag("Missing", false, "none"));
    EXPECT_EQ(2, material->GetPassCount());
}

TEST_F(MaterialTest, InstantiatedOncePerRendererWithItsValues)
{
    Material* shared = MakeMaterial(lit, "Shared");
    shared->SetFloat(Name("_Shininess"), 0.5f);
    shared->EnableKeyword("_COPIED_ON");
    shared->SetCustomRenderQueue(2500);
    const InstanceID renderer = 4242;

    // Instantiating carries over the name with a suffix, the shader, saved values, keywords and
    // queue override, and records the renderer as owner. The copy gets its own sheet, which is
    // what keeps later edits apart.
    Material* copy = Keep(Material::GetInstantiatedMaterial(shared, renderer, false));
    ASSERT_NE(shared, copy);
    EXPECT_STREQ("Shared (Instance)", copy->GetName());
    EXPECT_EQ(renderer, copy->GetOwnerRendererID());
    EXPECT_EQ(lit, copy->GetShader());
    EXPECT_EQ(0.5f, copy->GetFloat(Name("_Shininess")));
    EXPECT_EQ("_COPIED_ON", copy->GetShaderKeywords());
    EXPECT_EQ(2500, copy->GetActualRenderQueue());
    EXPECT_NE(shared->GetPropertySheet(), copy->GetPropertySheet());

    // Asking again with the copy and its owner returns that same object, and the suffix isn't
    // added twice. The result is not passed to Keep(), since the object is already in the list.
    EXPECT_EQ(copy, Material::GetInstantiatedMaterial(copy, renderer, false));
    EXPECT_STREQ("Shared (Instance)", copy->GetName());
    copy->SetFloat(Name("_Shininess"), 0.75f);
    EXPECT_EQ(0.5f, shared->GetFloat(Name("_Shininess")));
}

TEST_F(MaterialTest, InstantiatingOutsidePlayModeIsReported)
{
    Material* shared = MakeMaterial(lit);
    SetIsPlayMode(false);
    {
        // The inner scope ends this capture before the next one starts. Passing true as the last
        // argument suppresses the report.
        LogCapture log;
        Keep(Material::GetInstantiatedMaterial(shared, 77, true));
        EXPECT_EQ("", log.Text());
    }
    LogCapture log;
    Material* copy = Keep(Material::GetInstantiatedMaterial(shared, 78, false));
    // The message is a warning, not a refusal: the instance is still made and returned.
    EXPECT_NE(nullptr, copy);
    EXPECT_NE(std::string::npos,
              log.Text().find("Instantiating material due to calling renderer.material during edit mode. This will leak "
                              "materials into the scene. You most likely want to use renderer.sharedMaterial instead."));
}

TEST_F(MaterialTest, CopiesTakeSavedValuesButNotKeywordsOrQueue)
{
    Material* source = MakeMaterial(lit, "Source");
    source->SetFloat(Name("_Shininess"), 0.5f);
    source->EnableKeyword("_SOURCE_ON");
    source->SetCustomRenderQueue(1000);

    // Unlike an instance, a plain copy keeps the name unchanged and starts without keywords or a
    // queue override, so its queue is the shader's 3000 and not the source's 1000.
    Material* copy = Keep(Material::CreateMaterialCopy(*source, 0));
    EXPECT_STREQ("Source", copy->GetName());
    EXPECT_EQ(0.5f, copy->GetFloat(Name("_Shininess")));
    EXPECT_EQ("", copy->GetShaderKeywords());
    EXPECT_EQ(3000, copy->GetActualRenderQueue());

    // Starts on the unlit shader, which has no _Shininess, so finding 0.5 in both the saved values
    // and the getter shows that the copy brings in properties the target lacked.
    Material* other = MakeMaterial(unlit);
    other->CopyPropertiesFromMaterial(*source);
    EXPECT_TRUE(other->IsStateKeyDirty());
    EXPECT_EQ(0.5f, other->GetSavedProperties().m_Floats.at(Name("_Shininess")));
    EXPECT_EQ(0.5f, other->GetFloat(Name("_Shininess")));

    Material* fromShader = Keep(Material::CreateMaterialFromShader(unlit, 0));
    EXPECT_STREQ("Test/Unlit", fromShader->GetName());
    EXPECT_NE(nullptr, fromShader->GetPropertySheet());
    LogCapture log;
    EXPECT_EQ(nullptr, Material::CreateMaterialFromShader(nullptr, 0));
}

TEST_F(MaterialTest, EveryChangeCountsAndReadsDoNot)
{
    Material* material = MakeMaterial(lit);
    Texture2D* texture = static_cast<Texture2D*>(Keep(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    Matrix4x4f identity;
    identity.SetIdentity();
    // The rows run in order on one material, and that order matters. "the sheet built" counts as a
    // change only because the row before it dropped the sheet. Put a new row where it really
    // alters something. Lambdas that use the fixture or locals capture by reference, which is fine
    // as they run before the test returns.
    const struct
    {
        const char* change;
        std::function<void(Material&)> apply;
    } changes[] = {
        {"SetFloat", [](Material& m) { m.SetFloat(Name("_Shininess"), 0.5f); }},
        {"SetFloat, a value only the sheet holds", [](Material& m) { m.SetFloat(Name("_NotSaved"), 1.0f); }},
        {"SetColor", [](Material& m) { m.SetColor(Name("_Color"), ColorRGBA(1, 0, 0, 1)); }},
        {"SetColorComponent", [](Material& m) { m.SetColorComponent(Name("_Color"), 2, 0.5f); }},
        {"SetMatrix", [&](Material& m) { m.SetMatrix(Name("_Matrix"), identity); }},
        {"SetTexture", [&](Material& m) { m.SetTexture(Name("_MainTex"), texture); }},
        {"SetTextureOffset", [](Material& m) { m.SetTextureOffset(Name("_MainTex"), 0.5f, 0.5f); }},
        {"SetTextureScale", [](Material& m) { m.SetTextureScale(Name("_MainTex"), 2, 2); }},
        {"SetTextureScaleOffsetComponent", [](Material& m) { m.SetTextureScaleOffsetComponent(Name("_MainTex"), 3, 1.0f); }},
        {"a keyword", [](Material& m) { m.EnableKeyword("_SOME_KEYWORD"); }},
        {"the keywords as text", [](Material& m) { m.SetShaderKeywords("_OTHER_KEYWORD"); }},
        {"the queue", [](Material& m) { m.SetCustomRenderQueue(2100); }},
        {"the lightmap flags", [](Material& m) { m.SetLightmapFlags(2); }},
        {"the saved values edited", [](Material& m) { m.GetSavedPropertiesForEditing().m_Floats[Name("_Shininess")] = 0.25f; }},
        {"the sheet dropped", [](Material& m) { m.ClearPropertySheet(); }},
        {"the sheet built", [](Material& m) { m.EnsurePropertiesBuilt(); }},
        {"the shader", [&](Material& m) { m.SetShader(unlit); }},
        {"a copy of another's values", [&](Material& m) { m.CopyPropertiesFromMaterial(*MakeMaterial(lit, "Other")); }},
        {"a shader rebuild", [](Material& m) { m.SetStateKeyDirty(); }},
        {"its defaults", [](Material& m) { m.SetDefaults(); }},
        {"a load", [](Material& m) { m.AwakeAfterLoad(kDefaultAwakeFromLoad); }},
    };
    for (const auto& c : changes)
    {
        SCOPED_TRACE(c.change);
        const uint32_t before = material->GetChangeCount();
        c.apply(*material);
        // Only a difference is required, not exactly one step, because a single call may count
        // several changes.
        EXPECT_NE(before, material->GetChangeCount());
    }
    // Reading changes nothing, a sheet already built included.
    const uint32_t before = material->GetChangeCount();
    EXPECT_TRUE(material->HasProperty(Name("_Color")));
    material->GetColor(Name("_Color"));
    material->GetTexture(Name("_MainTex"));
    material->ComputeCRC();
    // The last row reloaded the material, so its sheet exists and there is nothing to build. With
    // the sheet missing, the same call would raise the count.
    material->EnsurePropertiesBuilt();
    EXPECT_EQ(before, material->GetChangeCount());
}

TEST_F(MaterialTest, CRCFollowsTheSavedValuesInMapOrder)
{
    Material* material = MakeMaterial(unlit);
    uint32_t expected = CRC32Begin();
    // Feeds the raw bytes of a value, so the type matters as much as the number: a wider integer
    // would add bytes and change the result.
    auto feed = [&expected](const auto& value) { expected = CRC32Update(expected, &value, sizeof(value)); };
    feed(unlit->GetInstanceID());
    feed(material->GetShaderKeywordSet().words);
    // Walking the saved map itself gives the order the material must use. The name's index is fed
    // rather than its text, so the CRC depends on the order in which names were registered in this
    // process. The unlit shader declares no floats, so none are fed.
    for (const auto& slot : material->GetSavedProperties().m_TexEnvs)
    {
        feed(slot.first.index);
        feed(slot.second.m_Scale);
        feed(slot.second.m_Offset);
        feed(slot.second.m_Texture.GetInstanceID());
    }
    for (const auto& color : material->GetSavedProperties().m_Colors)
    {
        feed(color.first.index);
        feed(color.second);
    }
    EXPECT_EQ(CRC32End(expected), material->ComputeCRC());

    const uint32_t before = material->ComputeCRC();
    material->SetColor(Name("_Color"), ColorRGBA(0, 1, 0, 1));
    EXPECT_NE(before, material->ComputeCRC());
}

TEST_F(MaterialTest, WrittenMaterialListsEveryPropertyByName)
{
    // Linear space makes the sheet hold converted colours, so the 0.5 expected below can only come
    // from the saved values.
    ColorSpaceScope linear(1);
    Material* material = MakeMaterial(lit);
    material->EnableKeyword("_ZED_ON");
    material->EnableKeyword("_ALPHA_ON");
    material->SetColor(Name("_Color"), ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f));

    std::vector<uint8_t> expected;
    using namespace MaterialTransfer;
    String(expected, "Mat");
    // The shader reference takes 12 bytes: the instance ID in the 32-bit part, then a 64-bit zero.
    // The empty texture slot further down is written the same way with both parts zero.
    Int32(expected, lit->GetInstanceID());
    Int64(expected, 0);
    String(expected, "_ALPHA_ON _ZED_ON");
    Int32(expected, 5);
    Int32(expected, -1);
    Int32(expected, 0); // no tag overrides
    // Each map is a count followed by its entries, keyed by name text instead of index, since
    // indices depend on registration order. The slot holds the default scale (1, 1) and offset (0,
    // 0).
    Int32(expected, 1);
    String(expected, "_MainTex");
    Int32(expected, 0);
    Int64(expected, 0);
    for (float value : {1.0f, 1.0f, 0.0f, 0.0f})
        Float(expected, value);
    Int32(expected, 2);
    // _CullMode precedes _Shininess although the shader declares it later, so the written order
    // does not follow the declarations.
    String(expected, "_CullMode");
    Float(expected, 2.0f);
    String(expected, "_Shininess");
    Float(expected, 0.078125f);
    // Colours as authored; no "_MainTex_ST", "_TexelSize" or "_HDR" vectors.
    Int32(expected, 2);
    String(expected, "_Color");
    for (float value : {0.5f, 0.5f, 0.5f, 1.0f})
        Float(expected, value);
    // _Wind is a vector, yet it is saved in the same map as the colours, which is why the count
    // above is 2.
    String(expected, "_Wind");
    for (float value : {0.5f, 0.5f, 0.5f, 0.5f})
        Float(expected, value);

    EXPECT_EQ(expected, WriteMaterial(*material));
}

TEST_F(MaterialTest, TypeTreeNamesTheStoredLayout)
{
    Material* material = MakeMaterial(lit);
    TypeTree tree;
    GenerateTypeTreeForObject(*material, tree, 0);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("Base", root.GetName());
    EXPECT_STREQ("Material", root.GetTypeName());
    EXPECT_EQ(6, root.GetNode()->m_Version);

    // This is the stream order, and it matches the bytes built by hand in the neighbouring tests.
    // The null check after the loop makes an added field fail here too.
    const char* order[] = {"m_Name", "m_Shader", "m_ShaderKeywords", "m_LightmapFlags", "m_CustomRenderQueue",
                           "stringTagMap", "m_SavedProperties"};
    TypeTreeIterator child = root.FirstChild();
    for (const char* name : order)
    {
        ASSERT_FALSE(child.IsNull()) << name;
        EXPECT_STREQ(name, child.GetName());
        child = child.NextSibling();
    }
    EXPECT_TRUE(child.IsNull());

    struct Row
    {
        const char* path;
        const char* type;
        int byteSize;
        uint32_t flags; // required meta flags
    };
    // A size of -1 marks data of varying length. Fixed sizes add up from their parts: a reference
    // is 4 + 8 = 12, and a texture slot is 12 + 8 + 8 = 28.
    const Row rows[] = {
        {"m_Shader", "PPtr<Shader>", 12, 0},
        {"m_Shader.m_FileID", "int", 4, 0},
        {"m_Shader.m_PathID", "SInt64", 8, 0},
        {"m_ShaderKeywords", "string", -1, 0x8000},
        {"m_ShaderKeywords.Array", "Array", -1, 0x4000},
        {"m_ShaderKeywords.Array.data", "char", 1, 0},
        {"m_LightmapFlags", "unsigned int", 4, 0},
        {"m_CustomRenderQueue", "int", 4, 0},
        {"stringTagMap", "map", -1, 0},
        {"stringTagMap.Array.data", "pair", -1, 0},
        {"stringTagMap.Array.data.first", "string", -1, 0x8000},
        {"stringTagMap.Array.data.second", "string", -1, 0x8000},
        {"m_SavedProperties", "ZolvaPropertySheet", -1, 0},
        {"m_SavedProperties.m_TexEnvs", "map", -1, 0},
        {"m_SavedProperties.m_TexEnvs.Array.data", "pair", -1, 0},
        {"m_SavedProperties.m_TexEnvs.Array.data.first", "FastPropertyName", -1, 0},
        {"m_SavedProperties.m_TexEnvs.Array.data.first.name", "string", -1, 0x8000},
        {"m_SavedProperties.m_TexEnvs.Array.data.second", "ZolvaTexEnv", 28, 0},
        {"m_SavedProperties.m_TexEnvs.Array.data.second.m_Texture", "PPtr<Texture>", 12, 0},
        {"m_SavedProperties.m_TexEnvs.Array.data.second.m_Scale", "Vector2f", 8, 0x200000},
        {"m_SavedProperties.m_TexEnvs.Array.data.second.m_Scale.x", "float", 4, 0},
        {"m_SavedProperties.m_TexEnvs.Array.data.second.m_Offset", "Vector2f", 8, 0x200000},
        {"m_SavedProperties.m_Floats.Array.data.first", "FastPropertyName", -1, 0},
        {"m_SavedProperties.m_Floats.Array.data.second", "float", 4, 0},
        {"m_SavedProperties.m_Colors.Array.data.second", "ColorRGBA", 16, 0},
        {"m_SavedProperties.m_Colors.Array.data.second.a", "float", 4, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.path);
        TypeTreeIterator node = root.FindChildByPath(row.path);
        ASSERT_FALSE(node.IsNull());
        EXPECT_STREQ(row.type, node.GetTypeName());
        EXPECT_EQ(row.byteSize, node.GetNode()->m_ByteSize);
        // Masking with the row's flags checks only that the required bits are present, so extra
        // bits pass and a row with 0 makes no demand.
        EXPECT_EQ(row.flags, node.GetNode()->m_MetaFlag & row.flags);
    }
    EXPECT_EQ(2, root.FindChildByPath("m_SavedProperties").GetNode()->m_Version);
    const char* texEnvOrder[] = {"m_Texture", "m_Scale", "m_Offset"};
    TypeTreeIterator field = root.FindChildByPath("m_SavedProperties.m_TexEnvs.Array.data.second").FirstChild();
    for (const char* name : texEnvOrder)
    {
        ASSERT_FALSE(field.IsNull()) << name;
        EXPECT_STREQ(name, field.GetName());
        field = field.NextSibling();
    }
}

TEST_F(MaterialTest, ReadTagsAndFirstOfDuplicateNames)
{
    using namespace MaterialTransfer;
    // Built by hand in the written order, because a material could not produce this input itself:
    // it has a double space between keywords and the same float name twice.
    std::vector<uint8_t> bytes;
    String(bytes, "Loaded");
    Int32(bytes, lit->GetInstanceID());
    Int64(bytes, 0);
    String(bytes, "_B_ON  _A_ON");
    Int32(bytes, 7);
    Int32(bytes, 2450);
    Int32(bytes, 1);
    String(bytes, "RenderType");
    String(bytes, "Opaque");
    Int32(bytes, 0);
    Int32(bytes, 3);
    String(bytes, "_Shininess");
    Float(bytes, 0.25f);
    String(bytes, "_Shininess");
    Float(bytes, 0.75f);
    String(bytes, "_Legacy");
    Float(bytes, 9.0f);
    Int32(bytes, 0);

    Material* material = Keep(static_cast<Material*>(Object::Produce(Material::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    // The count returned must equal the buffer's size, so a field read too short or too long shows
    // up here even if the values happen to look right.
    EXPECT_EQ(bytes.size(), Read(bytes, [&](NativeStreamReader& reader) { material->TransferRead(reader); }));
    // Must follow the read: it builds the sheet that GetFloat() and HasProperty() answer from.
    material->AwakeAfterLoad(kDefaultAwakeFromLoad);

    EXPECT_STREQ("Loaded", material->GetName());
    EXPECT_EQ(lit, material->GetShader());
    EXPECT_EQ(7u, material->GetLightmapFlags());
    EXPECT_EQ(2450, material->GetActualRenderQueue());
    // The shader's own tag says "Fade", so "Opaque" shows that the material's override wins. The
    // 2450 read from the stream beats the shader's 3000 in the same way.
    EXPECT_EQ("Opaque", material->GetTag("RenderType", false, "none"));
    EXPECT_EQ(GetShaderTagID("Opaque"), material->FindTagOverride(GetShaderTagID("RenderType")));
    // Of two entries with one name the first is kept, 0.25 and not 0.75. Assigning through the map
    // while reading would keep the last.
    EXPECT_EQ(0.25f, material->GetFloat(Name("_Shininess")));
    EXPECT_TRUE(material->GetShaderKeywordSet().IsEnabled(CreateShaderKeyword("_A_ON")));
    EXPECT_TRUE(material->GetShaderKeywordSet().IsEnabled(CreateShaderKeyword("_B_ON")));
    // Saved for a shader that declares it, absent from this one's sheet.
    EXPECT_EQ(9.0f, material->GetSavedProperties().m_Floats.at(Name("_Legacy")));
    EXPECT_FALSE(material->HasProperty(Name("_Legacy")));
}

TEST_F(MaterialTest, SavedValuesSurviveShaderChangesAndRoundTrips)
{
    Material* material = MakeMaterial(lit);
    material->SetFloat(Name("_Shininess"), 0.3f);
    material->SetShader(unlit);
    EXPECT_FALSE(material->HasProperty(Name("_Shininess")));

    // Written under a shader without it, read back, then given a shader that declares it.
    TypeTree tree;
    // The tree describes the layout for the checked reader and comes from the same material as the
    // bytes, so the two agree.
    GenerateTypeTreeForObject(*material, tree, 0);
    const std::vector<uint8_t> bytes = WriteMaterial(*material);
    Material* loaded = Keep(static_cast<Material*>(Object::Produce(Material::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    MaterialTransfer::Blocks blocks(bytes);
    MemoryCacherReadBlocks cacher = blocks.MakeCacher();
    CheckedReader reader(tree.Root(), 0, bytes.size(), 0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
    // The names match the tree's root node. The call must be closed by EndTransfer() after the
    // material has read its fields.
    reader.BeginTransfer("Base", "Material", nullptr, true);
    loaded->TransferChecked(reader);
    reader.EndTransfer();
    loaded->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(unlit, loaded->GetShader());
    EXPECT_EQ(0.3f, loaded->GetSavedProperties().m_Floats.at(Name("_Shininess")));

    // Changing the shader rebuilds the sheet from the saved values, so the result is 0.3 and not
    // the shader's default of 0.078125.
    loaded->SetShader(lit);
    EXPECT_EQ(0.3f, SheetFloat(*loaded, "_Shininess"));
}

TEST_F(MaterialTest, RemapVisitsTheShaderThenTheSavedTextures)
{
    Material* material = MakeMaterial(lit);
    Texture2D* texture = static_cast<Texture2D*>(Keep(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    // Fills the only texture slot, so the walk has a second reference to report after the shader.
    material->SetTexture(Name("_MainTex"), texture);

    VisitRecordingFunctor functor;
    PPtrRemapper remapper(0, false);
    // The remapper is given a pointer, so the functor has to outlive its use; declaring it first
    // ensures that.
    remapper.SetGenerateIDFunctor(&functor);
    material->TransferRemap(remapper);

    EXPECT_EQ((std::vector<InstanceID>{lit->GetInstanceID(), texture->GetInstanceID()}), functor.visited);
}

TEST_F(MaterialTest, ReloadingShadersDirtiesEveryMaterial)
{
    Material* material = MakeMaterial(lit);
    ASSERT_FALSE(material->IsStateKeyDirty());
    {
        LogCapture quiet;
        Shader::ReloadAllShaders();
    }
    // The material itself was not touched. Its key was computed from the shader's old state, so a
    // reload has to mark it for recomputing.
    EXPECT_TRUE(material->IsStateKeyDirty());
}

TEST_F(MaterialTest, ProcessMaterialsAreHiddenAndMadeOnce)
{
    // Has to exist before the first request below, because the standard material is made on demand
    // with this shader and then reused.
    Shader* standard = MakeShader(ShaderText("Standard", {ProgramPass()}), true);
    Material* material = GetDefaultStandardMaterial();
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(standard, material->GetShader());
    EXPECT_EQ(61, material->GetHideFlags());
    // A second request returns the same object, so an edit to it would reach all its users. The
    // same holds for Material::GetDefault() below.
    EXPECT_EQ(material, GetDefaultStandardMaterial());

    // A null material instantiates the standard one.
    Material* copy = Keep(Material::GetInstantiatedMaterial(nullptr, 99, true));
    EXPECT_STREQ("Standard (Instance)", copy->GetName());

    Material* fallback = Material::GetDefault();
    ASSERT_NE(nullptr, fallback);
    EXPECT_EQ(61, fallback->GetHideFlags());
    EXPECT_EQ(GetDefaultShader(), fallback->GetShader());
    EXPECT_EQ(fallback, Material::GetDefault());
}
