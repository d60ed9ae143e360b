/*
 * Checks that animation curves reach renderer state: material slots, material properties, sprites
 * and blend shape weights. The fixture installs a fake animation module and registers the bindings
 * with it, and tests look a binding up by class ID and binding type. An attribute string is first
 * turned into a GenericBinding, which is then bound to one renderer, and the resulting BoundCurve
 * is used to set and get values. Modules are reached through global pointers, so the module has to
 * be set before registration.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <zlib.h>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Meshes/Renderers/RendererAnimationBindings.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/Meshes/Tests/SkinnedMeshTestSupport.h"
#include "Runtime/ObjectModel/Modules/IEnlighten.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/Textures/Sprites/Sprite.h"

namespace
{
// The renderer bindings registered with a fake animation module for the test's lifetime.
class RendererBindingTest : public SkinnedMeshTest
{
protected:
    // The module is set before the three register calls because they add nothing while there is
    // none.
    void SetUp() override
    {
        SkinnedMeshTest::SetUp();
        SetIAnimation(&animation);
        RegisterRendererAnimationBindings();
        RegisterSpriteRendererAnimationBinding();
        RegisterBlendshapePropertyBinding();
    }
    // Also runs after a test that has already unregistered everything and set the module to null,
    // so the unregister calls have to cope with both.
    void TearDown() override
    {
        UnregisterRendererAnimationBindings();
        UnregisterSpriteRendererAnimationBinding();
        UnregisterBlendshapePropertyBinding();
        SkinnedMeshTest::TearDown();
    }

    // Finds a registered binding by its class ID and binding type. A miss is reported as a test
    // failure, and the first entry is returned because a reference needs some object; at() throws
    // if nothing at all is registered.
    IAnimationBinding& Binding(int classID, int bindingType)
    {
        for (const FakeAnimation::Registration& entry : animation.registered)
            if (entry.classID == classID && entry.bindingType == bindingType)
                return *entry.binding;
        ADD_FAILURE() << "no binding " << classID << "/" << bindingType;
        return *animation.registered.at(0).binding;
    }

    // Generates and binds; the bound curve, or boundData ~0 when refused.
    BoundCurve Bind(IAnimationBinding& binding, Object& target, const char* attribute, bool isPPtr, int* valueType = nullptr)
    {
        BoundCurve bound;
        bound.targetObject = &target;
        GenericBinding generic;
        // This step looks at the attribute text and the curve kind only. The target comes in with
        // BindValue, which can still turn the curve down.
        if (!binding.GenerateBinding(attribute, isPPtr, generic))
        {
            // valueType is left as it was on this path, so a caller can tell a refusal here from
            // one by BindValue.
            bound.boundData = ~0u;
            return bound;
        }
        const int type = binding.BindValue(target, generic, bound.boundData);
        if (valueType != nullptr)
            *valueType = type;
        return bound;
    }

    // A material of a shader declaring the colour property colorName.
    Material* MakeMaterial(const char* colorName, const ColorRGBA& color)
    {
        Shader* shader = Make<Shader>(Shader::kClassID);
        {
            // The capture ends with this inner block, so it covers the setting of the shader text
            // and not the material calls after it.
            LogCapture quiet;
            shader->SetScriptText(std::string("Shader \"Test/Tint\" {\nProperties {\n  ") + colorName +
                                  " (\"Tint\", Color) = (1, 1, 1, 1)\n}\nSubShader { Pass { Program \"vp\" { SubProgram { \"vertex\" } } "
                                  "Program \"fp\" { SubProgram { \"fragment\" } } } }\n}\n");
        }
        Material* material = Make<Material>(Material::kClassID);
        material->SetShader(shader);
        material->SetColor(FastPropertyName(colorName), color);
        return material;
    }

    FakeAnimation animation;
};

// Computes the expected name hash straight from zlib, independently of the code under test. The
// terminating zero is not part of it.
uint32_t ZlibCRC(const char* text)
{
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text), uInt(std::strlen(text))));
}
} // namespace

TEST_F(RendererBindingTest, NothingIsRegisteredWithoutAnAnimationModule)
{
    // The fixture has already registered everything, so that is undone before the module is taken
    // away.
    UnregisterRendererAnimationBindings();
    UnregisterSpriteRendererAnimationBinding();
    UnregisterBlendshapePropertyBinding();
    SetIAnimation(nullptr);
    // With the list emptied, an entry found at the end could only come from the register calls
    // below.
    animation.registered.clear();
    RegisterRendererAnimationBindings();
    RegisterSpriteRendererAnimationBinding();
    RegisterBlendshapePropertyBinding();
    EXPECT_TRUE(animation.registered.empty());
}

TEST_F(RendererBindingTest, MaterialPropertyAttributesEncodeNameComponentAndKind)
{
    IAnimationBinding& binding = Binding(kRendererClassID, 22);
    const uint32_t emission = ComputePropertyNameHash("_EmissionColor");
    // The expected attribute is the name hash ORed with flags: the component number from bit 28,
    // bit 30 for a colour channel, and bit 31 for a property without a component. So ".a" adds 3
    // << 28 and 1 << 30, while ".z" adds just 2 << 28. The refused rows have an unknown component,
    // a two-letter one, an object reference curve and a wrong prefix.
    const struct
    {
        const char* attribute;
        bool isPPtr;
        bool accepted;
        uint32_t attributeBits;
    } cases[] = {
        {"material._EmissionColor.a", false, true, emission | (3u << 28) | (1u << 30)},
        {"material._Glossiness", false, true, ComputePropertyNameHash("_Glossiness") | (2u << 30)},
        {"material._Offset.z", false, true, ComputePropertyNameHash("_Offset") | (2u << 28)},
        {"material._Offset.q", false, false, 0},
        {"material._Offset.xy", false, false, 0},
        {"material._Glossiness", true, false, 0},
        {"materials._Glossiness", false, false, 0},
    };
    for (const auto& c : cases)
    {
        GenericBinding generic;
        EXPECT_EQ(c.accepted, binding.GenerateBinding(c.attribute, c.isPPtr, generic)) << c.attribute;
        // A refused attribute promises nothing about the contents of generic, so the bits are
        // compared for accepted rows alone.
        if (c.accepted)
            EXPECT_EQ(c.attributeBits, generic.attribute) << c.attribute;
    }
}

TEST_F(RendererBindingTest, MaterialSlotCurvesBindOnlyExistingSlots)
{
    IAnimationBinding& binding = Binding(kRendererClassID, 21);
    Material* replacement = MakeMaterial("_Color", ColorRGBA(1, 0, 0, 1));
    // Slot 2 exists with three materials and not with two.
    for (int materials : {3, 2})
    {
        SkinnedMeshRenderer& renderer = MakeTwoBoneRenderer();
        renderer.SetMaterialCount(materials);
        int valueType = 0;
        const BoundCurve bound = Bind(binding, renderer, "m_Materials.Array.data[2]", true, &valueType);
        // boundData is the slot index. Binding succeeds even when the slot is absent, so the slot
        // count matters only when a value is set or read.
        ASSERT_EQ(2u, bound.boundData);
        EXPECT_EQ(21, valueType);
        binding.SetPPtrValue(bound, replacement->GetInstanceID());
        // With two materials the write has no effect and the read gives 0.
        EXPECT_EQ(materials == 3 ? replacement->GetInstanceID() : 0, binding.GetPPtrValue(bound)) << materials;
    }
    SkinnedMeshRenderer& renderer = MakeTwoBoneRenderer();
    // An index of -1 kept as unsigned would equal the refusal mark ~0, so -7 is needed to show
    // that negative indices are really refused. The others lack the closing bracket or name
    // another array.
    for (const char* refused : {"m_Materials.Array.data[-1]", "m_Materials.Array.data[-7]", "m_Materials.Array.data[2",
                                "m_Other.Array.data[2]"})
        EXPECT_EQ(~0u, Bind(binding, renderer, refused, true).boundData) << refused;
    // A slot holds an object reference, so a float curve on it is refused.
    EXPECT_EQ(~0u, Bind(binding, renderer, "m_Materials.Array.data[2]", false).boundData);
}

TEST_F(RendererBindingTest, AnimatedColoursGoIntoTheRenderersBlockAndReadsFallBackToTheMaterials)
{
    IAnimationBinding& binding = Binding(kRendererClassID, 22);
    SkinnedMeshRenderer& renderer = MakeTwoBoneRenderer();
    // The first material has no "_TintColor", so the read has to go on to the second slot to find
    // 0.75.
    Material* first = MakeMaterial("_Other", ColorRGBA(0, 0, 0, 1));
    Material* second = MakeMaterial("_TintColor", ColorRGBA(0.5f, 0.25f, 0.75f, 1));
    renderer.SetMaterialCount(2);
    renderer.SetMaterial(first, 0);
    renderer.SetMaterial(second, 1);
    const BoundCurve blue = Bind(binding, renderer, "material._TintColor.b", false);
    // Binding a curve alone must not give the renderer a property block.
    ASSERT_EQ(nullptr, renderer.GetCustomProperties());
    EXPECT_FLOAT_EQ(0.75f, binding.GetFloatValue(blue));

    // The first write creates the block. From then on the block's value is read in place of the
    // material's, while the material itself keeps its 0.75.
    binding.SetFloatValue(blue, 0.125f);
    ASSERT_NE(nullptr, renderer.GetCustomProperties());
    EXPECT_FLOAT_EQ(0.125f, binding.GetFloatValue(blue));
    EXPECT_FLOAT_EQ(0.75f, second->GetColor(FastPropertyName("_TintColor")).b);
    // The write also has to leave the block with a computed hash.
    EXPECT_NE(0u, renderer.GetCustomProperties()->GetHash());
    // A property found neither in the block nor in a material reads as 0.
    EXPECT_FLOAT_EQ(0.0f, binding.GetFloatValue(Bind(binding, renderer, "material._Missing", false)));
}

namespace
{
// Records the emission updates realtime GI receives.
class RecordingEnlighten final : public IEnlighten
{
public:
    bool UpdateEmission(InstanceID renderer, const ColorRGBA& color) override
    {
        renderers.push_back(renderer);
        colors.push_back(color);
        return true;
    }
    bool UpdateMaterials(InstanceID) override { return false; }

    // Both lists grow together in UpdateEmission, one entry per call.
    std::vector<InstanceID> renderers;
    std::vector<ColorRGBA> colors;
};
} // namespace

// Only the blue (z) component of "_EmissionColor" on a renderer with a realtime lightmap reaches
// realtime GI, with the whole colour.
TEST_F(RendererBindingTest, AnAnimatedEmissionColourReachesRealtimeGIAtItsBlueComponent)
{
    IAnimationBinding& binding = Binding(kRendererClassID, 22);
    SkinnedMeshRenderer& renderer = MakeTwoBoneRenderer();
    RecordingEnlighten enlighten;
    // Kept so that the global pointer can be put back at the end and does not go on pointing at
    // the local recorder.
    IEnlighten* previous = GetIEnlighten();
    SetIEnlighten(&enlighten);
    struct Case
    {
        const char* attribute;
        int dynamicLightmap;
        bool sent;
    };
    // ".b" and ".z" name the same component. In this table lightmap indices 0 and 0xFFFD count as
    // realtime lightmaps, while -1 and 0xFFFE do not. The ".g" and "_TintColor" rows fail on the
    // component and on the name.
    const Case cases[] = {{"material._EmissionColor.b", 0, true}, {"material._EmissionColor.z", 0xFFFD, true}, {"material._EmissionColor.g", 0, false}, {"material._EmissionColor.b", -1, false}, {"material._EmissionColor.b", 0xFFFE, false}, {"material._TintColor.b", 0, false}};
    for (const Case& c : cases)
    {
        renderer.SetLightmapIndexInt(c.dynamicLightmap, 1);
        // Only this list is cleared, since its size counts the updates of one case; colours are
        // read from the back of theirs.
        enlighten.renderers.clear();
        // Red is written first and must send nothing. It stays in the renderer's block, so the
        // update sent for blue carries r = 0.5 along with b = 0.25.
        binding.SetFloatValue(Bind(binding, renderer, "material._EmissionColor.r", false), 0.5f);
        binding.SetFloatValue(Bind(binding, renderer, c.attribute, false), 0.25f);
        ASSERT_EQ(c.sent ? 1u : 0u, enlighten.renderers.size()) << c.attribute << " " << c.dynamicLightmap;
        if (!c.sent)
            continue;
        EXPECT_EQ(renderer.GetInstanceID(), enlighten.renderers[0]);
        EXPECT_NEAR(0.5f, enlighten.colors.back().r, 1e-5f);
        EXPECT_NEAR(0.25f, enlighten.colors.back().b, 1e-5f);
    }
    // The recorder outlives this change, so a call through an old pointer would still show up in
    // its list.
    SetIEnlighten(nullptr);
    renderer.SetLightmapIndexInt(0, 1);
    enlighten.renderers.clear();
    binding.SetFloatValue(Bind(binding, renderer, "material._EmissionColor.b", false), 0.75f);
    EXPECT_TRUE(enlighten.renderers.empty()) << "without realtime GI nothing is called";
    SetIEnlighten(previous);
}

TEST_F(RendererBindingTest, SpriteCurvesSetTheSprite)
{
    IAnimationBinding& binding = Binding(kSpriteRendererClassID, 23);
    auto* renderer = static_cast<SpriteRenderer*>(AddComponent(MakeGameObject("Sprite"), kSpriteRendererClassID, nullptr, nullptr));
    ASSERT_NE(nullptr, renderer);
    Sprite* sprite = Make<Sprite>(kSpriteClassID);
    int valueType = 0;
    const BoundCurve bound = Bind(binding, *renderer, "m_Sprite", true, &valueType);
    EXPECT_EQ(213, valueType);
    binding.SetPPtrValue(bound, sprite->GetInstanceID());
    EXPECT_EQ(sprite->GetInstanceID(), renderer->GetSprite().GetInstanceID());
    EXPECT_EQ(sprite->GetInstanceID(), binding.GetPPtrValue(bound));
    // The sprite is an object reference, so the float form is refused, and so is any other
    // attribute even as a reference.
    EXPECT_EQ(~0u, Bind(binding, *renderer, "m_Sprite", false).boundData);
    EXPECT_EQ(~0u, Bind(binding, *renderer, "m_Color", true).boundData);
}

TEST_F(RendererBindingTest, BlendShapeCurvesBindChannelsByNameHash)
{
    IAnimationBinding& binding = Binding(kSkinnedMeshRendererClassID, 20);
    SkinnedMeshRenderer& renderer = MakeTwoBoneRenderer();
    BlendShapeData& shapes = renderer.GetCachedMesh()->GetBlendShapes();
    // The hash covers the bare channel name, without the "blendShape." prefix, and that is also
    // what GenerateBinding has to produce.
    shapes.channels[1].nameHash = ZlibCRC("frown");
    GenericBinding generic;
    ASSERT_TRUE(binding.GenerateBinding("blendShape.frown", false, generic));
    EXPECT_EQ(ZlibCRC("frown"), generic.attribute);
    EXPECT_FALSE(binding.GenerateBinding("blendShape.frown", true, generic));
    // The prefix is compared with case.
    EXPECT_FALSE(binding.GenerateBinding("blendshape.frown", false, generic));

    int valueType = 0;
    const BoundCurve bound = Bind(binding, renderer, "blendShape.frown", false, &valueType);
    EXPECT_EQ(100002, valueType);
    // The hash is looked up when the curve is bound, and boundData then holds the channel index,
    // here 1.
    ASSERT_EQ(1u, bound.boundData);
    binding.SetFloatValue(bound, 40.0f);
    EXPECT_FLOAT_EQ(40.0f, renderer.GetBlendShapeWeight(1));
    EXPECT_FLOAT_EQ(40.0f, binding.GetFloatValue(bound));
    Bind(binding, renderer, "blendShape.missing", false, &valueType);
    // An unknown name still yields a hash, so it is BindValue that finds no channel and returns
    // -1. Had GenerateBinding refused, valueType would still hold the earlier 100002.
    EXPECT_EQ(-1, valueType);

    // Turns an array index into a curve attribute by way of the channel name. Index 2 and the path
    // of another array give an empty string.
    EXPECT_EQ("blendShape.frown", binding.SerializedPropertyPathToCurveAttribute(renderer, "m_BlendShapeWeights.Array.data[1]"));
    EXPECT_EQ("", binding.SerializedPropertyPathToCurveAttribute(renderer, "m_BlendShapeWeights.Array.data[2]"));
    EXPECT_EQ("", binding.SerializedPropertyPathToCurveAttribute(renderer, "m_Materials.Array.data[1]"));
    EXPECT_EQ("m_BlendShapeWeights.Array.data[1]", binding.CurveAttributeToSerializedPath(bound));
}
