/*
 * Checks the hashes by which GI notices that a light, the environment or a material has changed.
 * The usual pattern is to take a hash, alter one input and compare: inputs that matter to GI must
 * change it, others must not. Two tests instead rebuild the expected value with SpookyHash, which
 * pins the quantisation and the order in which the pieces are hashed. The environment tests work
 * on one RenderSettings object that each call to Environment overwrites, and the colour space is
 * global state that has to be put back after use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/CoreServices/Utilities/SpookyHash.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Lighting/RealtimeGI/GIChangeHashes.h"
#include "Runtime/Lighting/Tests/Lights/LightTestSupport.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"

namespace
{
bool SameHash(const Hash128& a, const Hash128& b)
{
    return memcmp(a.bytes, b.bytes, 16) == 0;
}

// A default-made hash is the value for "nothing there": an environment that gives no light, or a
// null material.
bool IsZeroHash(const Hash128& hash)
{
    return SameHash(hash, Hash128());
}

class GIChangeHashesTest : public LightTest
{
protected:
    void TearDown() override
    {
        // Comes before the base class cleans up, so that the global manager slot no longer points
        // at this test's settings object by then.
        SetColorSpace(0);
        LightTest::TearDown();
    }

    // The project's colour space, through a player settings object in its slot.
    void SetColorSpace(int space)
    {
        // Only a device with sRGB reads and writes takes the linear space.
        GetGraphicsCaps().hasSRGBReadWrite = space == 1;
        // Nothing was installed, so there is nothing to put back. Going on would make a settings
        // object just to remove it again.
        if (m_PlayerSettings == nullptr && space == 0)
            return;
        // The previous manager is saved only when ours goes in; saving it on a repeated call would
        // record our own object as the one to restore.
        if (m_PlayerSettings == nullptr)
        {
            m_PlayerSettings = &Make<PlayerSettings>(kPlayerSettingsClassID);
            m_PreviousPlayerSettings = GetGameManagerAt(kGameManagerSlotPlayerSettings);
            SetGameManagerAt(kGameManagerSlotPlayerSettings, m_PlayerSettings);
        }
        m_PlayerSettings->m_ActiveColorSpace = space;
        // Returning to space 0 restores the earlier manager and forgets ours, so a later change to
        // space 1 starts with a new object and saves the slot afresh.
        if (space == 0)
        {
            SetGameManagerAt(kGameManagerSlotPlayerSettings, m_PreviousPlayerSettings);
            m_PlayerSettings = nullptr;
        }
    }

    Material& MakeMaterial()
    {
        auto& material = Make<Material>(Material::kClassID);
        material.SetLightmapFlags(0);
        return material;
    }

    // Render settings in mode with sky colour, intensity and an optional skybox material.
    RenderSettings& Environment(int mode, const ColorRGBA& sky, float intensity, Material* skybox = nullptr)
    {
        // The object is made on the first call and reused afterwards, so a later call changes the
        // settings in place.
        RenderSettings& settings = m_Settings != nullptr ? *m_Settings : MakeRenderSettings();
        m_Settings = &settings;
        RenderSettingsData& data = settings.GetData();
        data.m_AmbientMode = mode;
        data.m_AmbientSkyColor = sky;
        // Equator and ground colours are fixed and not black, so tests vary just the mode, sky
        // colour, intensity and skybox.
        data.m_AmbientEquatorColor = ColorRGBA(0.1f, 0.2f, 0.3f, 1.0f);
        data.m_AmbientGroundColor = ColorRGBA(0.0f, 0.1f, 0.0f, 1.0f);
        data.m_AmbientIntensity = intensity;
        // Without a skybox the ID is 0, which also clears a material left by an earlier call.
        data.m_SkyboxMaterial = PPtr<MaterialTypeName>(skybox != nullptr ? skybox->GetInstanceID() : 0);
        return settings;
    }

    // Render settings look their default spot cookie up there.
    ScopedBuiltinResources m_Resources;
    RenderSettings* m_Settings = nullptr;
    PlayerSettings* m_PlayerSettings = nullptr;
    Object* m_PreviousPlayerSettings = nullptr;
};
} // namespace

TEST_F(GIChangeHashesTest, LightHashesFollowWhatGISees)
{
    struct Case
    {
        const char* name;
        int type;
        void (*change)(Light&);
        bool changes;
    };
    // Positions are hashed in thousandths: 0.5004 × 1000 + 0.5 = 500.9 truncates to 500, the same
    // as for 0.5, so that small move goes unseen. The equally small intensity step must show,
    // since intensity is hashed unrounded. A directional light counts by its direction and not its
    // position.
    const Case cases[] = {
        {"intensity +0.0004 (not quantised)", Light::kPoint, [](Light& l) { l.SetIntensity(1.0004f); }, true},
        {"position within a thousandth", Light::kPoint,
         [](Light& l) { l.GetGameObject().GetTransform()->SetPosition(Vector3f(0.5004f, 2.0f, 3.0f)); }, false},
        {"point light moved", Light::kPoint,
         [](Light& l) { l.GetGameObject().GetTransform()->SetPosition(Vector3f(4.0f, 2.0f, 3.0f)); }, true},
        {"directional light moved", Light::kDirectional,
         [](Light& l) { l.GetGameObject().GetTransform()->SetPosition(Vector3f(40.0f, -2.0f, 3.0f)); }, false},
        {"directional light rotated", Light::kDirectional,
         [](Light& l) { l.GetGameObject().GetTransform()->SetRotation(EulerToQuaternion(Vector3f(0.5f, 0.0f, 0.0f))); }, true},
        {"spot angle", Light::kSpot, [](Light& l) { l.SetSpotAngle(45.0f); }, true},
        {"shadow type", Light::kSpot, [](Light& l) { l.SetShadowType(2); }, true},
        {"range", Light::kSpot, [](Light& l) { l.SetRange(11.0f); }, true},
        {"culling mask (not GI's)", Light::kSpot, [](Light& l) { l.SetCullingMask(1); }, false},
    };
    for (const Case& c : cases)
    {
        // A new light for each case keeps one case's change out of the next.
        Light& light = MakeLight(c.type, Vector3f(0.5f, 2.0f, 3.0f));
        const Hash128 before = ComputeLightHash(light);
        // Hashing the untouched light twice must agree; otherwise the comparison after the change
        // would prove nothing.
        EXPECT_TRUE(SameHash(before, ComputeLightHash(light))) << c.name;
        c.change(light);
        EXPECT_EQ(c.changes, !SameHash(before, ComputeLightHash(light))) << c.name;
    }
}

TEST_F(GIChangeHashesTest, IdenticalLightsHashEqual)
{
    // Two separate objects with equal settings: the hash must come from the values, not from the
    // identity of the light.
    Light& a = MakeLight(Light::kSpot, Vector3f(1.0f, 2.0f, 3.0f));
    Light& b = MakeLight(Light::kSpot, Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(SameHash(ComputeLightHash(a), ComputeLightHash(b)));
    b.SetColor(ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(SameHash(ComputeLightHash(a), ComputeLightHash(b)));
}

TEST_F(GIChangeHashesTest, QuantisedHashesMatchTheirIntegerForm)
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    // Elements 0, 5, 10 and 15 are the diagonal and become 1000. Element 12 becomes 500.4 + 0.5 =
    // 500.9, truncated to 500.
    matrix[12] = 0.5004f;
    matrix[13] = -1.25f;
    int32_t expected[16];
    for (int i = 0; i < 16; ++i)
        expected[i] = i % 5 == 0 ? 1000 : 0;
    expected[12] = 500;
    // -1250 + 0.5 truncates toward zero.
    expected[13] = -1249;
    uint64_t a = 0, b = 0;
    // Both words start at 0 and are seed and result at once; the first word fills bytes 0 to 7 of
    // the hash and the second bytes 8 to 15.
    SpookyHash::Hash128(expected, sizeof(expected), &a, &b);
    Hash128 reference;
    memcpy(reference.bytes, &a, 8);
    memcpy(reference.bytes + 8, &b, 8);
    EXPECT_TRUE(SameHash(reference, ComputeQuantisedMatrixHash(matrix)));
    // In thousandths both values are far beyond the 32-bit range, so they saturate to the same
    // integer and hash alike.
    EXPECT_TRUE(SameHash(ComputeQuantisedVectorHash(Vector3f(3e9f, 0.0f, 0.0f)), ComputeQuantisedVectorHash(Vector3f(4e9f, 0.0f, 0.0f))))
        << "saturated";
}

TEST_F(GIChangeHashesTest, EnvironmentHashes)
{
    Material& sky = MakeMaterial();
    const ColorRGBA grey(0.5f, 0.5f, 0.5f, 1.0f);
    const ColorRGBA black(0.0f, 0.0f, 0.0f, 1.0f);
    // Intensity 0 gives no light in every mode.
    for (int mode : {0, 1, 3})
    {
        // The grey sky and the skybox would both give light here, so a zero hash can only come
        // from the intensity.
        Environment(mode, grey, 0.0f, &sky);
        EXPECT_TRUE(IsZeroHash(ComputeSceneEnvironmentHash())) << mode;
    }
    // Leaving out the skybox matters: it drops the material that the loop above assigned.
    Environment(0, black, 1.0f);
    EXPECT_TRUE(IsZeroHash(ComputeSceneEnvironmentHash())) << "mode 0 without a skybox and a black sky";
    Environment(0, grey, 1.0f);
    const Hash128 flat = ComputeSceneEnvironmentHash();
    EXPECT_FALSE(IsZeroHash(flat));
    Environment(3, grey, 1.0f);
    EXPECT_TRUE(SameHash(flat, ComputeSceneEnvironmentHash())) << "mode 0 without a skybox is the one-colour hash";
    Environment(1, grey, 1.0f);
    // Mode 1 also takes in the equator and ground colours, so the same grey sky hashes
    // differently.
    EXPECT_FALSE(SameHash(flat, ComputeSceneEnvironmentHash()));
    Environment(0, grey, 1.0f, &sky);
    const Hash128 skybox = ComputeSceneEnvironmentHash();
    EXPECT_FALSE(IsZeroHash(skybox));
    EXPECT_TRUE(SameHash(skybox, ComputeSkyboxEnvironmentHash(true)));
    Environment(0, grey, 2.0f, &sky);
    EXPECT_FALSE(SameHash(skybox, ComputeSceneEnvironmentHash())) << "the skybox hash takes the intensity";
}

TEST_F(GIChangeHashesTest, SkyboxHashesFollowPlacementTintAndKeywordsButNotTheTexture)
{
    Material& sky = MakeMaterial();
    ZolvaPropertySheet& sheet = sky.GetSavedPropertiesForEditing();
    // Both properties must be there before the base hash is taken, because the cases edit these
    // entries and compare with it.
    sheet.m_TexEnvs[FastPropertyName("_Tex")] = ZolvaTexEnv();
    sheet.m_Colors[FastPropertyName("_Tint")] = ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f);
    Environment(0, ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f), 1.0f, &sky);
    const Hash128 base = ComputeSceneEnvironmentHash();

    struct Case
    {
        const char* name;
        void (*change)(Material&);
        void (*undo)(Material&);
        bool changes;
    };
    // A texture swap is the one change that must go unnoticed; the ID 12345 need not belong to a
    // real texture. Each change has an undo that restores the value set up above.
    const Case cases[] = {
        {"texture swapped", [](Material& m) { m.GetSavedPropertiesForEditing().m_TexEnvs[FastPropertyName("_Tex")].m_Texture = PPtr<Texture>(12345); },
         [](Material& m) { m.GetSavedPropertiesForEditing().m_TexEnvs[FastPropertyName("_Tex")].m_Texture = PPtr<Texture>(); }, false},
        {"texture offset", [](Material& m) { m.GetSavedPropertiesForEditing().m_TexEnvs[FastPropertyName("_Tex")].m_Offset.x = 0.5f; },
         [](Material& m) { m.GetSavedPropertiesForEditing().m_TexEnvs[FastPropertyName("_Tex")].m_Offset.x = 0.0f; }, true},
        {"tint", [](Material& m) { m.GetSavedPropertiesForEditing().m_Colors[FastPropertyName("_Tint")].r = 1.0f; },
         [](Material& m) { m.GetSavedPropertiesForEditing().m_Colors[FastPropertyName("_Tint")].r = 0.5f; }, true},
        {"keyword", [](Material& m) { m.SetShaderKeywords("_SUNDISK_HQ"); }, [](Material& m) { m.SetShaderKeywords(""); }, true},
        {"lightmap flags", [](Material& m) { m.SetLightmapFlags(2); }, [](Material& m) { m.SetLightmapFlags(0); }, true},
    };
    for (const Case& c : cases)
    {
        c.change(sky);
        EXPECT_EQ(c.changes, !SameHash(base, ComputeSceneEnvironmentHash())) << c.name;
        c.undo(sky);
        // Proves that the undo was complete, so the next case starts from the base again and its
        // result is its own.
        EXPECT_TRUE(SameHash(base, ComputeSceneEnvironmentHash())) << c.name << " undone";
    }

    // The sun's direction is part of the skybox material hash.
    Light& sun = MakeLight(Light::kDirectional);
    m_Settings->GetData().m_Sun = PPtr<LightTypeName>(sun.GetInstanceID());
    const Hash128 withSun = ComputeSkyboxMaterialHash(&sky);
    // Only the sun's rotation changes; the material stays as it was, so a different hash must come
    // from the direction.
    sun.GetGameObject().GetTransform()->SetRotation(EulerToQuaternion(Vector3f(0.3f, 0.0f, 0.0f)));
    EXPECT_FALSE(SameHash(withSun, ComputeSkyboxMaterialHash(&sky)));
}

TEST_F(GIChangeHashesTest, TheColorSpaceChangesTheSkyboxAndThreeColourHashesOnly)
{
    Material& sky = MakeMaterial();
    const ColorRGBA grey(0.5f, 0.5f, 0.5f, 1.0f);
    // Mode 3, the single colour, is the control: its hash must stay the same across colour spaces.
    for (const auto& [mode, skybox, changes] : {std::tuple{0, &sky, true}, std::tuple{1, &sky, true}, std::tuple{3, &sky, false}})
    {
        Environment(mode, grey, 1.0f, skybox);
        const Hash128 gamma = ComputeSceneEnvironmentHash();
        SetColorSpace(1);
        EXPECT_EQ(changes, !SameHash(gamma, ComputeSceneEnvironmentHash())) << mode;
        // Back to space 0 before the next round, whose first hash is the gamma reference.
        SetColorSpace(0);
    }
}

TEST_F(GIChangeHashesTest, TheMaterialHashDoesNotDependOnThePropertyMapsOrder)
{
    EXPECT_TRUE(IsZeroHash(ComputeMaterialPropertyHash(nullptr)));
    Material& material = MakeMaterial();
    ZolvaPropertySheet& sheet = material.GetSavedPropertiesForEditing();
    sheet.m_TexEnvs[FastPropertyName("_GIHashTex")] = ZolvaTexEnv();
    sheet.m_Floats[FastPropertyName("_GIHashFloat")] = 0.25f;
    sheet.m_Colors[FastPropertyName("_GIHashColor")] = ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f);
    material.SetShaderKeywords("KEY");

    // The entries hashed alone, in every order of the three maps, then sorted as the hash does.
    // A texture's scale and offset go in as two pieces.
    auto entry = [](const char* name, const void* value, size_t size, const void* more = nullptr) {
        // Each call takes the words left by the one before as its seed, which chains the name, the
        // value and the optional second piece into one entry hash.
        uint64_t words[2] = {0, 0};
        SpookyHash::Hash128(name, strlen(name), &words[0], &words[1]);
        SpookyHash::Hash128(value, size, &words[0], &words[1]);
        // Two chained calls of 8 bytes give a different result from one call of 16, so scale and
        // offset must stay separate.
        if (more != nullptr)
            SpookyHash::Hash128(more, size, &words[0], &words[1]);
        return std::pair<uint64_t, uint64_t>(words[0], words[1]);
    };
    // Scale (1, 1) and offset (0, 0) are what a default ZolvaTexEnv holds.
    const float scale[2] = {1.0f, 1.0f};
    const float offset[2] = {0.0f, 0.0f};
    const float value = 0.25f;
    const ColorRGBA color(1.0f, 0.5f, 0.25f, 1.0f);
    std::vector<std::pair<uint64_t, uint64_t>> entries = {entry("_GIHashColor", &color, 16), entry("_GIHashFloat", &value, 4),
                                                          entry("_GIHashTex", scale, 8, offset)};
    // Pairs compare by first word, then second. Sorting the entry hashes is what removes the
    // influence of the order in which properties are stored.
    std::sort(entries.begin(), entries.end());
    uint64_t a = 0, b = 0;
    // The three pairs are hashed as one run of 48 bytes, which relies on a pair of 64-bit words
    // having no padding.
    SpookyHash::Hash128(entries.data(), entries.size() * 16, &a, &b);
    const uint32_t flags = 0;
    // The lightmap flags and then the keyword text, without its terminator, continue the same
    // chain; swapping them would change the result.
    SpookyHash::Hash128(&flags, 4, &a, &b);
    SpookyHash::Hash128("KEY", 3, &a, &b);
    Hash128 reference;
    memcpy(reference.bytes, &a, 8);
    memcpy(reference.bytes + 8, &b, 8);
    EXPECT_TRUE(SameHash(reference, ComputeMaterialPropertyHash(&material)));

    // The same values stored the other way round in another material hash the same.
    Material& other = MakeMaterial();
    ZolvaPropertySheet& otherSheet = other.GetSavedPropertiesForEditing();
    // Colour, float and texture go in here in the reverse of the order used for the first
    // material.
    otherSheet.m_Colors[FastPropertyName("_GIHashColor")] = color;
    otherSheet.m_Floats[FastPropertyName("_GIHashFloat")] = value;
    otherSheet.m_TexEnvs[FastPropertyName("_GIHashTex")] = ZolvaTexEnv();
    other.SetShaderKeywords("KEY");
    EXPECT_TRUE(SameHash(ComputeMaterialPropertyHash(&material), ComputeMaterialPropertyHash(&other)));
}
