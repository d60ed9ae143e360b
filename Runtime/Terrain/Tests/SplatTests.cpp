/*
 * Checks how a terrain's splat layers become alphamaps, a baked base map with its companion
 * texture, and the materials that draw them. One fixture builds small shaders from text, a flat
 * terrain and tiny textures with known texels, so expected pixels can be worked out by hand.
 * Layers and alphamaps go into the terrain's splat database first; then either the database bakes
 * and its texels are compared, or SplatMaterials is built over the terrain and its materials are
 * inspected. The player-settings slot and the sRGB capability are global, so TearDown clears the
 * one and restores the other.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/Tests/StreamWriteSupport.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"

namespace
{
// A splat shader: the terrain's properties, the "SplatCount" tag, and its add-pass and base-map
// dependencies.
std::string SplatShaderText(const std::string& name, const std::string& dependencies)
{
    // The names must match those the tests look up through FastPropertyName; renaming one here
    // without the other leaves the lookup with no such property.
    std::string properties = "_Control (\"C\", 2D) = \"red\" {}\n_MainTex (\"M\", 2D) = \"white\" {}\n"
                             "_SpecColor (\"S\", Color) = (1, 1, 1, 1)\n_Shininess (\"H\", Float) = 0.5\n";
    // One pass takes four layers, one for each channel of its alphamap, so a fifth layer needs a
    // second alphamap and the add pass. For j = 0 this yields _Splat0, _Normal0, _Specular0,
    // _Metallic0 and _Smoothness0.
    for (int j = 0; j < 4; ++j)
    {
        const std::string n = std::to_string(j);
        properties += "_Splat" + n + " (\"\", 2D) = \"white\" {}\n_Normal" + n + " (\"\", 2D) = \"bump\" {}\n_Specular" + n +
                      " (\"\", Color) = (0, 0, 0, 0)\n_Metallic" + n + " (\"\", Float) = 0\n_Smoothness" + n +
                      " (\"\", Float) = 0\n";
    }
    // The dependency lines go after the brace that closes the SubShader and before the one that
    // closes the Shader, because they belong to the shader as a whole.
    return "Shader \"" + name + "\" {\nProperties {\n" + properties + "}\nSubShader {\nTags { \"SplatCount\" = \"4\" }\n" +
           ProgramPass() + "}\n" + dependencies + "}\n";
}

// The base-map shader samples colours that are already blended, so it declares _MainTex for the
// baked map and _MetallicTex for the companion, and has no _Control or per-layer properties.
std::string BaseShaderText(const std::string& name)
{
    return "Shader \"" + name + "\" {\nProperties {\n_MainTex (\"M\", 2D) = \"white\" {}\n_MetallicTex (\"T\", 2D) = \"black\" {}\n"
                                "_SpecularTex (\"T\", 2D) = \"black\" {}\n_SpecColor (\"S\", Color) = (1, 1, 1, 1)\n}\nSubShader {\n" +
           ProgramPass() + "}\n}\n";
}

// A stand-alone record with a single field that serializes under the type name PlayerSettings, so
// its bytes and type tree can be read into a real PlayerSettings object to switch the colour
// space.
struct ActiveColorSpace
{
    int32_t value = 1;
    static const char* GetTypeString() { return "PlayerSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The stored field is matched to the PlayerSettings member by this name, so the string has
        // to stay equal to the one used there.
        transfer.Transfer(value, "m_ActiveColorSpace");
    }
};

// Fixture that owns what a test creates. Objects from Make are tracked by instance ID, while the
// SplatMaterials and the PlayerSettings have members of their own because they must go at fixed
// points in TearDown.
class SplatTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        ASSERT_NE(nullptr, LoadErrorShader());
        // The capabilities are shared by the whole process and UseLinearColorSpace overwrites this
        // flag, so its value is kept for TearDown.
        m_SavedSRGB = GetGraphicsCaps().hasSRGBReadWrite;
    }
    void TearDown() override
    {
        // The materials go first: they were built over the terrain data and refer to textures that
        // the loop below destroys.
        materials.reset();
        // Newest objects go first, so a terrain or texture made later is gone before those made
        // earlier. Looking each one up by ID skips any object that no longer exists instead of
        // following a stale pointer.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it, 0))
                DestroySingleObject(object);
        if (settings != nullptr)
        {
            // The slot is emptied before the object is destroyed, so the manager table does not
            // point at freed settings.
            SetGameManagerAt(kGameManagerSlotPlayerSettings, nullptr);
            DestroySingleObject(settings);
        }
        GetGraphicsCaps().hasSRGBReadWrite = m_SavedSRGB;
        Material::CleanupClass();
        ShaderAssetTest::TearDown();
    }

    template<class T>
    T* Make(int classID)
    {
        // The cast is unchecked, so classID has to be the class ID of T.
        T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        // Recording the ID here is what hands the object to TearDown; callers must not destroy it
        // through a second owner.
        m_Made.push_back(object->GetInstanceID());
        return object;
    }
    // The four terrain shaders of the legacy-diffuse row.
    void MakeTerrainShaders()
    {
        // The base-map and add-pass shaders are made before the first pass, whose two Dependency
        // lines refer to them by exactly these names.
        MakeShader(BaseShaderText("Diffuse"), true);
        addPass = MakeShader(SplatShaderText("Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", ""), true);
        firstPass = MakeShader(SplatShaderText("Nature/Terrain/Diffuse",
                                               "Dependency \"AddPassShader\" = \"Hidden/TerrainEngine/Splatmap/Diffuse-AddPass\"\n"
                                               "Dependency \"BaseMapShader\" = \"Diffuse\"\n"),
                               true);
    }
    // A 33 x 33 terrain of size 32 x 10 x 32 with alphamaps and base map of the given sizes.
    TerrainData* MakeTerrainData(int alphamapResolution, int baseMapResolution)
    {
        TerrainData* data = Make<TerrainData>(kTerrainDataClassID);
        data->SetName("ground");
        // 33 samples one unit apart span 32 units. The tests count on that width: a tile of 16
        // repeats twice across the terrain, and a tile of 8 four times.
        FillGrid(data->GetHeightmap(), 1, Vector3f(1, 10, 1), [](int, int) { return 0; });
        data->GetSplatDatabase().SetAlphamapResolution(alphamapResolution);
        data->GetSplatDatabase().SetBaseMapResolution(baseMapResolution);
        return data;
    }
    // A readable texture of size x size texels from texel(x, y), without mip maps.
    template<class Texel>
    Texture2D* MakeTexture(int size, int format, Texel&& texel)
    {
        Texture2D* texture = Make<Texture2D>(kTexture2DClassID);
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(texture->InitTexture(size, size, format, 0, 1));
        std::vector<ColorRGBA32> texels(size_t(size) * size_t(size));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                texels[size_t(y * size + x)] = texel(x, y);
        texture->SetPixels32(0, texels.data(), int64_t(texels.size()));
        return texture;
    }
    void AddLayer(TerrainData& data, Texture2D* texture, const Vector2f& tile = Vector2f(16, 16))
    {
        // A null texture is accepted and stands for a layer whose texture is missing. Fields other
        // than texture and tile size keep their defaults until a test edits the prototype in the
        // database.
        SplatPrototype layer;
        layer.texture = texture;
        layer.tileSize = tile;
        data.GetSplatDatabase().GetSplatPrototypes().push_back(layer);
    }
    void UseLinearColorSpace()
    {
        // Produced directly instead of through Make, because TearDown has to empty the manager
        // slot before destroying it.
        settings = static_cast<PlayerSettings*>(Object::Produce(kPlayerSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ActiveColorSpace stored;
        // The value arrives by deserialization: the one-field record is written out, described by
        // its own type tree and read back into the settings object.
        ReadCheckedInto(*settings, WriteFields(stored), StoredTreeOf(stored, "PlayerSettings"), "PlayerSettings");
        SetGameManagerAt(kGameManagerSlotPlayerSettings, settings);
        GetGraphicsCaps().hasSRGBReadWrite = true;
    }
    static std::vector<ColorRGBA32> Pixels(Texture2D* texture)
    {
        // Sized from the texture itself, so callers can check the number of texels as well as
        // their values.
        std::vector<ColorRGBA32> pixels(size_t(texture->GetDataWidth()) * size_t(texture->GetDataHeight()));
        EXPECT_TRUE(texture->GetPixels32(0, pixels.data(), int64_t(pixels.size())));
        return pixels;
    }

    // Both shader pointers stay null until MakeTerrainShaders runs, so tests that compare against
    // them must call it first.
    Shader* firstPass = nullptr;
    Shader* addPass = nullptr;
    std::unique_ptr<SplatMaterials> materials;
    // Null unless UseLinearColorSpace ran; TearDown uses this to decide whether there is a manager
    // slot to clear.
    PlayerSettings* settings = nullptr;

private:
    std::vector<InstanceID> m_Made;
    bool m_SavedSRGB = false;
};

// Everything a material holds that a terrain update writes or reads, one entry a line, sorted:
// shader, queue, keywords, saved values and the sheet's values.
std::string StateOf(const Material& material)
{
    // The map sorts by key, so two materials with equal contents give equal text even if their
    // containers list the entries in different orders.
    std::map<std::string, std::string> entries;
    // Writes the values one after another, separated by spaces, under one key. A repeated key
    // would replace the earlier entry, which is why saved values and sheet values carry different
    // prefixes.
    auto put = [&](const std::string& key, auto... values) {
        std::ostringstream text;
        ((text << values << " "), ...);
        entries[key] = text.str();
    };
    put("shader", material.GetShaderInstanceID());
    put("queue", material.GetCustomRenderQueue());
    put("keywords", material.GetShaderKeywords());
    const ZolvaPropertySheet& saved = material.GetSavedProperties();
    for (const auto& [name, slot] : saved.m_TexEnvs)
        put(std::string("saved texture ") + name.GetName(), slot.m_Texture.GetInstanceID(), slot.m_Scale.x, slot.m_Scale.y,
            slot.m_Offset.x, slot.m_Offset.y);
    for (const auto& [name, value] : saved.m_Floats)
        put(std::string("saved float ") + name.GetName(), value);
    for (const auto& [name, value] : saved.m_Colors)
        put(std::string("saved colour ") + name.GetName(), value.r, value.g, value.b, value.a);
    // A material may have no sheet. It then contributes no sheet lines, and its text differs from
    // that of a material whose sheet holds values.
    if (const Quorvel::PropertySheet* sheet = material.GetPropertySheet())
    {
        for (const auto& [name, value] : sheet->GetFloats())
            put(std::string("sheet float ") + name.GetName(), value);
        for (const auto& [name, value] : sheet->GetVectors())
            put(std::string("sheet vector ") + name.GetName(), value.x, value.y, value.z, value.w);
        for (const auto& [name, property] : sheet->GetTextures())
        {
            // The texture handle is copied as raw bytes into a zeroed integer, so it can be
            // printed whatever its type, and a handle narrower than eight bytes leaves the rest
            // zero.
            uint64_t texture = 0;
            std::memcpy(&texture, &property.texEnv->texture, std::min(sizeof(texture), sizeof(property.texEnv->texture)));
            put(std::string("sheet texture ") + name.GetName(), texture);
        }
    }
    std::string text;
    for (const auto& [key, value] : entries)
        text += key + ": " + value + "\n";
    return text;
}

// Layer weights of alphamap texel (x, y): layer 0 falls off to the right, layer 1 takes the rest.
ColorRGBA32 Weights(int x, int)
{
    // Columns 0 to 3 give 255, 175, 95 and 15 for layer 0 and 0, 80, 160 and 240 for layer 1, so
    // the two add up to 255. A fifth column would be 255 - 320, which wraps in a uint8_t, so this
    // fits maps up to four texels wide.
    const uint8_t left = uint8_t(255 - 80 * x);
    return ColorRGBA32(left, uint8_t(255 - left), 0, 0);
}
} // namespace

TEST_F(SplatTest, MissingAlphamapsAreMadeForEveryFourLayers)
{
    TerrainData* data = MakeTerrainData(8, 16);
    // Five layers are one more than a single alphamap can hold, which is the smallest count that
    // needs two.
    for (int i = 0; i < 5; ++i)
        AddLayer(*data, nullptr);
    LogCapture quiet;
    data->GetSplatDatabase().CreateMissingAlphamaps();
    ASSERT_EQ(2u, data->GetSplatDatabase().GetAlphaTextures().size());
    Texture2D* first = data->GetSplatDatabase().GetAlphamapTexture(0);
    Texture2D* second = data->GetSplatDatabase().GetAlphamapTexture(1);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_STREQ("SplatAlpha 0", first->GetName());
    EXPECT_STREQ("SplatAlpha 1", second->GetName());
    EXPECT_EQ(8, first->GetDataWidth());
    EXPECT_EQ(5, first->GetTextureFormat());
    // Index 9 is texel (1, 1) of the 8 x 8 map. A new first map gives layer 0 full weight and the
    // second map gives its layers none, so the terrain starts out covered by layer 0.
    EXPECT_TRUE(Pixels(first)[9] == ColorRGBA32(255, 0, 0, 0));
    EXPECT_TRUE(Pixels(second)[9] == ColorRGBA32(0, 0, 0, 0));
    EXPECT_TRUE(data->GetSplatDatabase().IsBaseMapDirty());
    // A resolution from a file that no texture can have makes none.
    TerrainData* broken = MakeTerrainData(0, 16);
    AddLayer(*broken, nullptr);
    broken->GetSplatDatabase().CreateMissingAlphamaps();
    EXPECT_EQ(nullptr, broken->GetSplatDatabase().GetAlphamapTexture(0));
    // Drops what was logged while making alphamaps, so the search below sees only messages from
    // the bake.
    LogCapture::Clear();
    broken->GetSplatDatabase().RecalculateBasemap(false);
    EXPECT_NE(std::string::npos, LogCapture::Text().find("Unable to create base map"));
}

TEST_F(SplatTest, AlphamapsOfAnotherSizeAreReportedAndTheFirstSetsTheResolution)
{
    TerrainData* data = MakeTerrainData(8, 16);
    for (int i = 0; i < 6; ++i)
        AddLayer(*data, nullptr);
    // The setting is 8 but the first map is 4 x 4, so it disagrees with the setting; the second
    // matches the setting but disagrees with the first. That gives one message of each kind, and
    // the resolution becomes 4.
    Texture2D* first = MakeTexture(4, 5, [](int, int) { return ColorRGBA32(10, 20, 30, 40); });
    Texture2D* second = MakeTexture(8, 5, [](int, int) { return ColorRGBA32(50, 60, 0, 0); });
    data->GetSplatDatabase().GetAlphaTextures() = {PPtr<Texture2D>(first), PPtr<Texture2D>(second)};
    LogCapture log;
    dynamic_array<uint8_t> weights;
    data->GetSplatDatabase().GetAlphamaps(weights);
    const std::string text = LogCapture::Text();
    EXPECT_NE(std::string::npos, text.find("splatdatabase alphamap 0 texture size doesn't match alphamap resolution setting"));
    EXPECT_NE(std::string::npos, text.find("splatdatabase alphamap 1 texture size doesn't match to other alphamap textures."));
    EXPECT_NE(std::string::npos, text.find("splatdatabase alphamap 1 is invalid"));
    EXPECT_EQ(4, data->GetSplatDatabase().GetAlphamapResolution());
    ASSERT_EQ(6u * 16u, weights.size());
    // Texel 3 holds layers 0-3 from the first map, layers 4-5 zero from the invalid second.
    const std::vector<uint8_t> texel(weights.begin() + 18, weights.begin() + 24);
    EXPECT_EQ((std::vector<uint8_t>{10, 20, 30, 40, 0, 0}), texel);
}

TEST_F(SplatTest, TheBaseMapBlendsTheLayersInGammaSpace)
{
    TerrainData* data = MakeTerrainData(4, 8);
    Texture2D* flat = MakeTexture(4, 4, [](int, int) { return ColorRGBA32(200, 100, 50, 255); });
    Texture2D* checker = MakeTexture(4, 4, [](int x, int y) {
        return (x + y) % 2 ? ColorRGBA32(255, 255, 255, 255) : ColorRGBA32(0, 0, 0, 255);
    });
    AddLayer(*data, flat);
    AddLayer(*data, checker);
    // Two layers fit in one alphamap. Its 4 texels spread over 8 base texels, so each weight
    // column covers two base columns.
    data->GetSplatDatabase().GetAlphaTextures() = {PPtr<Texture2D>(MakeTexture(4, 5, Weights))};
    data->GetSplatDatabase().SetBaseMetallic(true);
    LogCapture log;
    data->GetSplatDatabase().RecalculateBasemap(false);
    EXPECT_EQ("", LogCapture::Text());
    Texture2D* base = data->GetSplatDatabase().GetBasemap();
    ASSERT_NE(nullptr, base);
    EXPECT_EQ(Object::kHideAndDontSave, base->GetHideFlags());
    const std::vector<ColorRGBA32> pixels = Pixels(base);
    // The layer texels are read back from the textures, so the expectation starts from what they
    // really store.
    const std::vector<ColorRGBA32> flatTexels = Pixels(flat), checkerTexels = Pixels(checker);
    // Two tiles across the terrain: base texel (c, r) samples layer texel (c % 4, r % 4) and
    // alphamap texel (c / 2, r / 2).
    for (int r = 0; r < 8; ++r)
    {
        for (int c = 0; c < 8; ++c)
        {
            const ColorRGBA32 w = Weights(c / 2, r / 2);
            const ColorRGBA32 a = flatTexels[size_t((r % 4) * 4 + c % 4)], b = checkerTexels[size_t((r % 4) * 4 + c % 4)];
            // Each product is shifted before the sum, so each layer rounds down separately. Base
            // texel (2, 0) has weights 175 and 80: red is (200 * 175) >> 8 = 136 plus 0 from a
            // black checker texel. At (3, 0) the checker is white and adds (255 * 80) >> 8 = 79,
            // giving 215.
            const auto blend = [&](int x, int y) { return uint8_t(std::min(((x * w.r) >> 8) + ((y * w.g) >> 8), 255)); };
            const ColorRGBA32 expected(blend(a.r, b.r), blend(a.g, b.g), blend(a.b, b.b), blend(a.a, b.a));
            EXPECT_TRUE(expected == pixels[size_t(r * 8 + c)]) << c << ", " << r;
        }
    }
    // The companion holds the blended metallic (0 for both layers), alpha from the weights.
    const std::vector<ColorRGBA32> companion = Pixels(data->GetSplatDatabase().GetBaseMetallicTexture());
    // The companion is much smaller than the 8 x 8 base map: four texels, or 2 x 2. Full weight on
    // layer 0 gives alpha (255 * 255) >> 8 = 254, not 255.
    ASSERT_EQ(4u, companion.size());
    const ColorRGBA32 w = Weights(0, 0);
    EXPECT_TRUE(ColorRGBA32(0, 0, 0, uint8_t(((255 * w.r) >> 8) + ((255 * w.g) >> 8))) == companion[0]);
}

TEST_F(SplatTest, TheBaseMapBlendsInLinearSpaceForSRGBLayers)
{
    // Has to come before the textures and the bake, because the bake picks its blending from the
    // active colour space.
    UseLinearColorSpace();
    ASSERT_EQ(1, GetActiveColorSpace());
    TerrainData* data = MakeTerrainData(4, 8);
    Texture2D* flat = MakeTexture(4, 4, [](int, int) { return ColorRGBA32(200, 100, 50, 255); });
    flat->SetStoredColorSpaceNoDirty(1);
    AddLayer(*data, flat);
    // This layer is not marked with a colour space, but its channels are 0 or 255, which square to
    // 0 and 1 and so come out the same with or without conversion.
    AddLayer(*data, MakeTexture(4, 4, [](int, int) { return ColorRGBA32(0, 255, 0, 255); }));
    data->GetSplatDatabase().GetAlphaTextures() = {PPtr<Texture2D>(MakeTexture(4, 5, Weights))};
    data->GetSplatDatabase().RecalculateBasemap(false);
    Texture2D* base = data->GetSplatDatabase().GetBasemap();
    ASSERT_NE(nullptr, base);
    EXPECT_EQ(1, base->GetStoredColorSpace());
    const ColorRGBA32 w = Weights(1, 0);
    // Linear space is approximated by squaring on the way in and taking the square root on the way
    // out. Base texel 2 falls in alphamap column 1, with weights 175 and 80: red is sqrt(200 * 200
    // * 175 / 255) = 165.7, cut to 165, where the gamma blend would give 136.
    const auto linear = [&](int x, int y) {
        const float sum = (x / 255.0f) * (x / 255.0f) * (w.r / 255.0f) + (y / 255.0f) * (y / 255.0f) * (w.g / 255.0f);
        return uint8_t(int(std::sqrt(sum) * 255.0f));
    };
    EXPECT_TRUE(ColorRGBA32(linear(200, 0), linear(100, 255), linear(50, 0), linear(255, 255)) == Pixels(base)[2]);
}

TEST_F(SplatTest, WithoutLayersTheBaseMapIsWhiteAndItsCompanionBlack)
{
    TerrainData* data = MakeTerrainData(4, 8);
    // No alphamaps are set up either, so the bake has to fill both textures from defaults alone.
    data->GetSplatDatabase().RecalculateBasemap(false);
    for (const ColorRGBA32& texel : Pixels(data->GetSplatDatabase().GetBasemap()))
        EXPECT_TRUE(ColorRGBA32(255, 255, 255, 255) == texel);
    for (const ColorRGBA32& texel : Pixels(data->GetSplatDatabase().GetBaseMetallicTexture()))
        EXPECT_TRUE(ColorRGBA32(0, 0, 0, 0) == texel);
}

TEST_F(SplatTest, AMissingTextureIsWhiteAndSmoothnessFillsAMissingAlpha)
{
    TerrainData* data = MakeTerrainData(4, 8);
    AddLayer(*data, MakeTexture(4, 3, [](int, int) { return ColorRGBA32(40, 80, 120, 255); }));
    // The texture has no alpha of its own, so the expected alpha comes from this value: 0.5 * 255
    // = 127.5, cut to 127, and not from the 255 in the texel function.
    data->GetSplatDatabase().GetSplatPrototypes()[0].smoothness = 0.5f;
    AddLayer(*data, nullptr);
    data->GetSplatDatabase().GetAlphaTextures() = {PPtr<Texture2D>(MakeTexture(4, 5, Weights))};
    data->GetSplatDatabase().SetSmoothnessInAlpha(true);
    // A specular companion: the colours of the layers with alpha 255.
    data->GetSplatDatabase().SetBaseMetallic(false);
    // Only the red specular component is set, so the companion's colour can come from nothing but
    // layer 0.
    data->GetSplatDatabase().GetSplatPrototypes()[0].specularMetallic = Vector4f(1, 0, 0, 0);
    LogCapture log;
    data->GetSplatDatabase().RecalculateBasemap(false);
    EXPECT_NE(std::string::npos, LogCapture::Text().find("TerrainData is missing splat texture 1."));
    // At texel 0 layer 0 weighs 255 and layer 1 weighs 0, so the expected base texel is 39, 79,
    // 119 with alpha 126, and the companion is 254, 0, 0 with alpha 254.
    const ColorRGBA32 w = Weights(0, 0);
    const auto blend = [&](int x, int y) { return uint8_t(((x * w.r) >> 8) + ((y * w.g) >> 8)); };
    EXPECT_TRUE(ColorRGBA32(blend(40, 255), blend(80, 255), blend(120, 255), blend(127, 255)) ==
                Pixels(data->GetSplatDatabase().GetBasemap())[0]);
    EXPECT_TRUE(ColorRGBA32(blend(255, 0), 0, 0, blend(255, 255)) ==
                Pixels(data->GetSplatDatabase().GetBaseMetallicTexture())[0]);
}

TEST_F(SplatTest, AColorSpaceChangeBakesAgainAtTheNextRequest)
{
    TerrainData* data = MakeTerrainData(4, 8);
    data->GetSplatDatabase().RecalculateBasemap(false);
    // No player settings are installed yet, and the database records -1 for a bake made in that
    // state.
    EXPECT_EQ(-1, data->GetSplatDatabase().GetColorSpace());
    UseLinearColorSpace();
    // Asking for the base map is enough: no RecalculateBasemap call follows the switch, yet the
    // recorded colour space changes to 1.
    ASSERT_NE(nullptr, data->GetSplatDatabase().GetBasemap());
    EXPECT_EQ(1, data->GetSplatDatabase().GetColorSpace());
}

TEST_F(SplatTest, TileSizesWithoutAStepBakeFromTheFirstTexel)
{
    TerrainData* data = MakeTerrainData(4, 8);
    // A tile width of 0 gives no usable step. The texels encode their position, so a step would
    // show: column 1 would give red (11 * 255) >> 8 = 10, and row 2 would give green 1.
    AddLayer(*data, MakeTexture(4, 4, [](int x, int y) { return ColorRGBA32(uint8_t(10 * x + 1), uint8_t(y), 0, 255); }),
             Vector2f(0, 16));
    data->GetSplatDatabase().GetAlphaTextures() = {PPtr<Texture2D>(MakeTexture(4, 5, [](int, int) {
        return ColorRGBA32(255, 0, 0, 0);
    }))};
    data->GetSplatDatabase().RecalculateBasemap(false);
    // Texel (0, 0) has red 1, and (1 * 255) >> 8 is 0, while alpha 255 becomes 254. The whole map
    // has this one value, so the valid tile height of 16 takes no step either.
    for (const ColorRGBA32& texel : Pixels(data->GetSplatDatabase().GetBasemap()))
        EXPECT_TRUE(ColorRGBA32(0, 0, 0, 254) == texel);
}

TEST_F(SplatTest, MaterialsFollowTheAlphamapsWithRisingQueuesAndTheLayersValues)
{
    MakeTerrainShaders();
    TerrainData* data = MakeTerrainData(4, 8);
    Texture2D* alpha = MakeTexture(4, 4, [](int, int) { return ColorRGBA32(255, 0, 0, 255); });
    Texture2D* normal = MakeTexture(4, 4, [](int, int) { return ColorRGBA32(128, 128, 255, 255); });
    for (int i = 0; i < 5; ++i)
        AddLayer(*data, alpha, Vector2f(15, 8));
    std::vector<SplatPrototype>& layers = data->GetSplatDatabase().GetSplatPrototypes();
    layers[1].normalMap = normal;
    layers[1].tileOffset = Vector2f(3, 4);
    // The first three components are the specular colour and the fourth is the metallic value; the
    // checks below find them apart in _Specular2, whose alpha is 0, and _Metallic2.
    layers[2].specularMetallic = Vector4f(0.25f, 0.5f, 0.75f, 0.6f);
    layers[3].texture = MakeTexture(4, 3, [](int, int) { return ColorRGBA32(1, 2, 3, 255); });
    layers[3].smoothness = 0.3f;
    LogCapture quiet;
    // Alphamaps must exist before SplatMaterials is built, because there is one splat material for
    // each alphamap, not for each four layers.
    data->GetSplatDatabase().CreateMissingAlphamaps();
    materials = std::make_unique<SplatMaterials>(data->GetInstanceID(), 0, &GetTerrainShaderNames(1),
                                                 ColorRGBA32(255, 0, 0, 255), 0.25f);
    std::vector<Material*> splats;
    materials->GetSplatMaterials(splats);
    ASSERT_EQ(2u, splats.size());
    EXPECT_EQ(firstPass, splats[0]->GetShader());
    EXPECT_EQ(addPass, splats[1]->GetShader());
    // The add pass blends over what the first pass drew, so its queue must be higher.
    EXPECT_EQ(splats[0]->GetActualRenderQueue() + 1, splats[1]->GetActualRenderQueue());
    Material& first = *splats[0];
    // A 32 x 32 terrain: scale 32 / 15 and 32 / 8.
    const ZolvaTexEnv& splat1 = first.GetSavedProperties().m_TexEnvs.at(FastPropertyName("_Splat1"));
    EXPECT_FLOAT_EQ(32.0f / 15.0f, splat1.m_Scale.x);
    EXPECT_FLOAT_EQ(4.0f, splat1.m_Scale.y);
    // The offset is scale * tileOffset / terrain size, which equals tileOffset / tileSize: 3 / 15
    // = 0.2 here and 4 / 8 = 0.5 below.
    EXPECT_FLOAT_EQ(32.0f / 15.0f * 3.0f / 32.0f, splat1.m_Offset.x);
    EXPECT_FLOAT_EQ(4.0f * 4.0f / 32.0f, splat1.m_Offset.y);
    EXPECT_EQ(normal, first.GetTexture(FastPropertyName("_Normal1")));
    // The keyword is decided per material: layer 1 has a normal map and belongs to the first pass,
    // while layer 4, alone in the add pass, has none.
    EXPECT_TRUE(first.GetShaderKeywordSet().IsEnabled(CreateShaderKeyword("_TERRAIN_NORMAL_MAP")));
    EXPECT_FALSE(splats[1]->GetShaderKeywordSet().IsEnabled(CreateShaderKeyword("_TERRAIN_NORMAL_MAP")));
    EXPECT_FLOAT_EQ(0.5f, first.GetColor(FastPropertyName("_Specular2")).g);
    EXPECT_FLOAT_EQ(0.0f, first.GetColor(FastPropertyName("_Specular2")).a);
    EXPECT_FLOAT_EQ(0.6f, first.GetFloat(FastPropertyName("_Metallic2")));
    // A texture with alpha means smoothness 1; one without takes the layer's value.
    EXPECT_FLOAT_EQ(1.0f, first.GetFloat(FastPropertyName("_Smoothness0")));
    EXPECT_FLOAT_EQ(0.3f, first.GetFloat(FastPropertyName("_Smoothness3")));
    EXPECT_EQ(data->GetSplatDatabase().GetAlphamapTexture(1), splats[1]->GetTexture(FastPropertyName("_Control")));
    // The add pass holds layer 4 and no more.
    EXPECT_EQ(alpha, splats[1]->GetTexture(FastPropertyName("_Splat0")));
    EXPECT_EQ(nullptr, splats[1]->GetTexture(FastPropertyName("_Splat1")));
    EXPECT_FLOAT_EQ(0.0f, splats[1]->GetFloat(FastPropertyName("_Metallic3")));
    // Legacy values without a template.
    EXPECT_FLOAT_EQ(0.25f, first.GetFloat(FastPropertyName("_Shininess")));
    Material* base = materials->GetBaseMapMaterial();
    ASSERT_NE(nullptr, base);
    // The material must hold the very textures the database returns, so these compare pointers,
    // not contents.
    EXPECT_EQ(data->GetSplatDatabase().GetBasemap(), base->GetTexture(FastPropertyName("_MainTex")));
    EXPECT_EQ(data->GetSplatDatabase().GetBaseMetallicTexture(), base->GetTexture(FastPropertyName("_MetallicTex")));

    // Fewer alphamaps, fewer materials.
    data->GetSplatDatabase().GetAlphaTextures().resize(1);
    materials->UpdateMaterials();
    splats.clear();
    materials->GetSplatMaterials(splats);
    EXPECT_EQ(1u, splats.size());
}

TEST_F(SplatTest, AnUpdateThatWouldChangeNothingIsSkippedAndAnyChangeIsApplied)
{
    MakeTerrainShaders();
    TerrainData* data = MakeTerrainData(4, 8);
    SplatDatabase& database = data->GetSplatDatabase();
    Texture2D* plain = MakeTexture(4, 3, [](int, int) { return ColorRGBA32(10, 20, 30, 255); });
    Texture2D* clear = MakeTexture(4, 4, [](int, int) { return ColorRGBA32(40, 50, 60, 70); });
    Texture2D* normal = MakeTexture(4, 4, [](int, int) { return ColorRGBA32(128, 128, 255, 255); });
    AddLayer(*data, plain);
    AddLayer(*data, clear);
    LogCapture quiet;
    database.CreateMissingAlphamaps();
    materials = std::make_unique<SplatMaterials>(data->GetInstanceID(), 0, &GetTerrainShaderNames(1), ColorRGBA32(255, 0, 0, 255), 0.25f);
    std::vector<Material*> splats;
    materials->GetSplatMaterials(splats);
    ASSERT_EQ(1u, splats.size());
    // Bound once and used by later cases that write to the material from outside, so updates have
    // to keep the same first material object.
    Material& first = *splats[0];
    auto layers = [&]() -> std::vector<SplatPrototype>& { return database.GetSplatPrototypes(); };
    // The cases run in order on the same terrain and are not undone, so some rely on earlier ones:
    // clearing the keyword means something only after a normal map was set, and dropping an
    // alphamap needs the second one that the extra layers brought. Append new cases with that in
    // mind.
    const struct
    {
        const char* change;
        std::function<void()> apply;
    } changes[] = {
        {"nothing", [] {}},
        {"a tile size", [&] { layers()[0].tileSize = Vector2f(8, 4); }},
        {"a tile offset", [&] { layers()[1].tileOffset = Vector2f(1, 2); }},
        {"specular and metallic", [&] { layers()[0].specularMetallic = Vector4f(0.25f, 0.5f, 0.75f, 0.125f); }},
        {"smoothness", [&] { layers()[0].smoothness = 0.375f; }},
        {"a normal map", [&] { layers()[0].normalMap = normal; }},
        {"a layer's texture", [&] { layers()[1].texture = plain; }},
        {"a texture's format", [&] { plain->InitTexture(4, 4, 4, 0, 1); }},
        {"the terrain's size", [&] { FillGrid(data->GetHeightmap(), 1, Vector3f(2, 10, 1), [](int, int) { return 0; }); }},
        {"a splat texture written from outside", [&] { first.SetTexture(FastPropertyName("_Splat0"), clear); }},
        {"a layer value written from outside", [&] { first.SetFloat(FastPropertyName("_Metallic1"), 0.5f); }},
        {"the normal-map keyword cleared from outside", [&] { first.DisableKeyword("_TERRAIN_NORMAL_MAP"); }},
        {"the companion's kind set from outside", [&] { database.SetBaseMetallic(false); }},
        {"three more layers and their alphamap", [&] {
             // Two layers become five, which is what makes CreateMissingAlphamaps add a second
             // map.
             for (int i = 0; i < 3; ++i)
                 AddLayer(*data, clear);
             database.CreateMissingAlphamaps();
         }},
        {"an alphamap dropped", [&] { database.GetAlphaTextures().resize(1); }},
        {"a layer dropped", [&] { layers().pop_back(); }},
    };
    for (const auto& c : changes)
    {
        SCOPED_TRACE(c.change);
        // Settled first: the last case's own materials came and went since.
        materials->UpdateMaterials();
        c.apply();
        materials->UpdateMaterials();
        splats.clear();
        materials->GetSplatMaterials(splats);
        // A second update finds nothing changed and writes nothing.
        std::vector<uint32_t> counts;
        for (Material* material : splats)
            counts.push_back(material->GetChangeCount());
        counts.push_back(materials->GetBaseMapMaterial()->GetChangeCount());
        materials->UpdateMaterials();
        for (size_t i = 0; i < splats.size(); ++i)
            EXPECT_EQ(counts[i], splats[i]->GetChangeCount()) << "material " << i;
        EXPECT_EQ(counts.back(), materials->GetBaseMapMaterial()->GetChangeCount());
        // The materials are as a first update over the same data leaves them.
        SplatMaterials fresh(data->GetInstanceID(), 0, &GetTerrainShaderNames(1), ColorRGBA32(255, 0, 0, 255), 0.25f);
        std::vector<Material*> expected;
        fresh.GetSplatMaterials(expected);
        ASSERT_EQ(expected.size(), splats.size());
        for (size_t i = 0; i < splats.size(); ++i)
            EXPECT_EQ(StateOf(*expected[i]), StateOf(*splats[i])) << "material " << i;
        EXPECT_EQ(StateOf(*fresh.GetBaseMapMaterial()), StateOf(*materials->GetBaseMapMaterial()));
        // Must hold after each case, including the one that calls SetBaseMetallic(false), so an
        // update has to settle the companion's kind again.
        EXPECT_TRUE(database.GetMaterialRequiresMetallic());
    }
}

TEST_F(SplatTest, ATemplateIsCopiedOnlyWhenItChanges)
{
    MakeTerrainShaders();
    TerrainData* data = MakeTerrainData(4, 8);
    AddLayer(*data, nullptr);
    LogCapture quiet;
    data->GetSplatDatabase().CreateMissingAlphamaps();
    // The template goes into the inherited objects list, not m_Made, since it is not made through
    // Make.
    Material* custom = Material::CreateMaterialFromShader(firstPass, 0);
    objects.push_back(custom);
    custom->SetFloat(FastPropertyName("_Shininess"), 0.75f);
    materials = std::make_unique<SplatMaterials>(data->GetInstanceID(), custom->GetInstanceID(), &GetTerrainShaderNames(1),
                                                 ColorRGBA32(0, 0, 0, 255), 0.125f);
    std::vector<Material*> splats;
    materials->GetSplatMaterials(splats);
    ASSERT_EQ(1u, splats.size());
    // The template's 0.75 wins over the 0.125 passed to the constructor, which applies only when
    // there is no template.
    EXPECT_FLOAT_EQ(0.75f, splats[0]->GetFloat(FastPropertyName("_Shininess")));
    // An edit of the splat material survives updates while the template stays the same.
    splats[0]->SetFloat(FastPropertyName("_Shininess"), 0.5f);
    materials->UpdateMaterials();
    EXPECT_FLOAT_EQ(0.5f, splats[0]->GetFloat(FastPropertyName("_Shininess")));
    // Editing the template triggers a new copy, and that copy replaces the 0.5 written to the
    // splat material above.
    custom->SetFloat(FastPropertyName("_Shininess"), 0.875f);
    materials->UpdateMaterials();
    EXPECT_FLOAT_EQ(0.875f, splats[0]->GetFloat(FastPropertyName("_Shininess")));
}

TEST_F(SplatTest, MissingTerrainShadersFallBackToDiffuseWithOneError)
{
    // Only the fallback shader exists here, so the first-pass, add-pass and base-map lookups all
    // have to end at it.
    Shader* diffuse = MakeShader(BaseShaderText("Legacy Shaders/Diffuse"), true);
    TerrainData* data = MakeTerrainData(4, 8);
    LogCapture log;
    materials = std::make_unique<SplatMaterials>(data->GetInstanceID(), 0, &GetTerrainShaderNames(0), ColorRGBA32(0, 0, 0, 255), 0.5f);
    EXPECT_EQ(diffuse, materials->GetFirstPassShader());
    EXPECT_EQ(diffuse, materials->GetAddPassShader());
    EXPECT_EQ(diffuse, materials->GetBaseMapShader());
    const std::string text = LogCapture::Text();
    const std::string message = "Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in Graphics settings.";
    ASSERT_NE(std::string::npos, text.find(message));
    // Searching again from one character past the first match proves the message was logged once,
    // although three shaders were missing.
    EXPECT_EQ(std::string::npos, text.find(message, text.find(message) + 1));
}
