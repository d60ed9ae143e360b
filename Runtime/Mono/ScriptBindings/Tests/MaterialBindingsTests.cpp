/*
 * Calls the managed MaterialCalls and RendererCalls methods on native materials and renderers,
 * then checks what happened on both sides. A test builds its native objects through the fixture,
 * wraps them for the call, and reads back either the native object or the native pointer cached in
 * the returned wrapper. The fixture records the instance ID of what it creates, and tests add the
 * materials that a script call creates. Teardown destroys the recorded objects in reverse, and
 * only then lets the base fixture tear down.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptBindings/Tests/RenderingTestClasses.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/Tests/CoreObjectTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"

using namespace BindingsTest;

namespace
{
// A main colour, a main texture and a float the scripts set as an integer.
std::string TintShaderText()
{
    // _Steps is declared Float, so SetInt has to convert its value. The single ProgramPass is the
    // npasses=1 that the Blit test expects in its message.
    return "Shader \"Test/Tint\" {\n"
           "Properties {\n"
           "  _Color (\"Main Color\", Color) = (1, 1, 1, 1)\n"
           "  _MainTex (\"Base\", 2D) = \"white\" {}\n"
           "  _Steps (\"Steps\", Float) = 0\n"
           "}\n"
           "SubShader {\n" +
           ProgramPass() + "}\n}\n";
}

FastPropertyName Name(const char* text)
{
    return FastPropertyName(text);
}

// Materials and renderers over a recording device; everything made here goes before the shaders.
class MaterialBindingsTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        m_Shader = MakeShader(TintShaderText());
        // A fatal failure during set-up keeps the test body from running, so no test works with an
        // unsupported shader.
        ASSERT_TRUE(m_Shader->IsSupported());
    }
    void TearDown() override
    {
        // Newest first: MakeRenderer records its game object before the slot materials, so those
        // materials go before the renderer that uses them. The renderer itself isn't recorded,
        // because it is a component of the recorded game object.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
        {
            // IDs are looked up again here instead of keeping pointers, so the type check below
            // runs only on an object that is still found.
            Object* object = Object::IDToPointer(*it, 0);
            if (object != nullptr && object->IsDerivedFrom(kGameObjectClassID))
                DestroyObjectImmediately(static_cast<GameObject*>(object), false);
            else
                DestroySingleObject(object);
        }
        ShaderAssetTest::TearDown();
    }

    // Records the object for teardown and hands the same pointer back, so it can wrap a creation
    // expression. The object must not be null, as its ID is read at once.
    template<class T>
    T* Keep(T* object)
    {
        m_Made.push_back(object->GetInstanceID());
        return object;
    }

    Material* MakeMaterial(const char* name)
    {
        Material* material = Keep(CreateMaterialObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject));
        material->SetName(name);
        material->SetShader(m_Shader);
        return material;
    }

    // Registers a material that a script call created, which the fixture has not seen yet. A
    // wrapper without a native object gives null and records nothing. The cast is unchecked, so
    // the wrapper must belong to a material.
    Material* Kept(ScriptingObject* wrapper)
    {
        auto* material = static_cast<Material*>(ScriptingObjectGetCachedPtr(wrapper));
        return material != nullptr ? Keep(material) : nullptr;
    }

    // Gives every slot a material of its own, so tests can tell the slots apart by instance ID. A
    // count of 0 leaves the renderer without slots.
    Renderer* MakeRenderer(int materialCount)
    {
        GameObject* gameObject = Keep(CreateGameObject("Drawn", "MeshRenderer", nullptr));
        auto* renderer = static_cast<Renderer*>(gameObject->QueryComponentByType(kRendererClassID));
        // The slots have to exist before SetMaterial fills them by index.
        renderer->SetMaterialCount(materialCount);
        for (int i = 0; i < materialCount; ++i)
            renderer->SetMaterial(PPtr<Material>(MakeMaterial("Slot")), i);
        return renderer;
    }

    Shader* m_Shader = nullptr;
    // Instance IDs in creation order; TearDown relies on that order.
    std::vector<InstanceID> m_Made;
};
}

TEST_F(MaterialBindingsTest, PropertyToIDInternsNamesAndGivesMinusOneForNull)
{
    EXPECT_EQ(Value<int>("MaterialCalls", "PropertyToID", {nullptr}), -1);
    const int first = Value<int>("MaterialCalls", "PropertyToID", {Str("_ScriptOnlyName")});
    EXPECT_GE(first, 0);
    EXPECT_EQ(Value<int>("MaterialCalls", "PropertyToID", {Str("_ScriptOnlyName")}), first);
    // Script and native code must share one name table, or an ID obtained in a script would
    // address another property natively.
    EXPECT_EQ(first, Name("_ScriptOnlyName").index);
    EXPECT_NE(Value<int>("MaterialCalls", "PropertyToID", {Str("_Color")}), first);
    // The empty text is a name like any other.
    const int empty = Value<int>("MaterialCalls", "PropertyToID", {Str("")});
    EXPECT_GE(empty, 0);
    EXPECT_EQ(Value<int>("MaterialCalls", "PropertyToID", {Str("")}), empty);
}

TEST_F(MaterialBindingsTest, SetIntStoresAFloat)
{
    Material* material = MakeMaterial("Counter");
    // The integer is passed by address, so it needs a variable.
    int three = 3;
    CallOk("MaterialCalls", "SetInt", {Wrap(material), Str("_Steps"), &three});
    EXPECT_EQ(material->GetFloat(Name("_Steps")), 3.0f);
    EXPECT_TRUE(Value<uint8_t>("MaterialCalls", "Has", {Wrap(material), Str("_Steps")}) != 0);
    EXPECT_FALSE(Value<uint8_t>("MaterialCalls", "Has", {Wrap(material), Str("_Missing")}) != 0);
}

TEST_F(MaterialBindingsTest, MainColourAndTextureUseTheirFixedNames)
{
    Material* material = MakeMaterial("Tinted");
    ColorRGBA green(0.0f, 1.0f, 0.0f, 0.5f);
    CallOk("MaterialCalls", "SetMainColor", {Wrap(material), &green});
    EXPECT_EQ(material->GetColor(Name("_Color")), green);
    EXPECT_EQ(Value<ColorRGBA>("MaterialCalls", "MainColor", {Wrap(material)}), green);
    EXPECT_EQ(Value<ColorRGBA>("MaterialCalls", "GetColor", {Wrap(material), Str("_Color")}), green);

    // The shader names "white" as the default for _MainTex, yet a material with no texture
    // assigned reads as null.
    EXPECT_EQ(CallOk("MaterialCalls", "MainTexture", {Wrap(material)}), nullptr);
    Texture2D* texture = Keep(static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    material->SetTexture(Name("_MainTex"), texture);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(CallOk("MaterialCalls", "MainTexture", {Wrap(material)})), texture);
}

TEST_F(MaterialBindingsTest, CopyConstructorMakesAnIndependentMaterial)
{
    Material* source = MakeMaterial("Original");
    source->SetFloat(Name("_Steps"), 7.0f);
    ScriptingObject* wrapper = CallOk("MaterialCalls", "Copy", {Wrap(source)});
    Material* copy = Kept(wrapper);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->GetCachedScriptingObject(), wrapper) << "the copy is bound to the object under construction";
    EXPECT_STREQ(copy->GetName(), "Original");
    EXPECT_EQ(copy->GetShader(), m_Shader);
    EXPECT_EQ(copy->GetFloat(Name("_Steps")), 7.0f);
    // Changing the copy to 1 must leave the source at 7, which shows that the property values are
    // not shared.
    copy->SetFloat(Name("_Steps"), 1.0f);
    EXPECT_EQ(source->GetFloat(Name("_Steps")), 7.0f);

    // A null source has to surface as a managed exception with an empty message.
    ScriptingException* exception = nullptr;
    Call("MaterialCalls", "Copy", {nullptr}, &exception);
    EXPECT_EQ(Describe(exception), "System.NullReferenceException: ");
}

// Setting the shared material makes slot 0 exist and leaves the other slots alone.
TEST_F(MaterialBindingsTest, SharedMaterialSlotCounts)
{
    struct Case
    {
        int slots;
        int slotsAfter;
    };
    // With 0 slots one is added; with 3 the count stays at 3 and slots 1 and 2 must keep their
    // IDs.
    const Case cases[] = {{0, 1}, {1, 1}, {3, 3}};
    for (Case c : cases)
    {
        Renderer* renderer = MakeRenderer(c.slots);
        std::vector<InstanceID> before;
        for (int i = 0; i < c.slots; ++i)
            before.push_back(renderer->GetMaterial(i).GetInstanceID());
        Material* replacement = MakeMaterial("Replacement");
        CallOk("RendererCalls", "SetShared", {Wrap(renderer), Wrap(replacement)});
        ASSERT_EQ(renderer->GetMaterialCount(), c.slotsAfter) << c.slots << " slots";
        EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), replacement->GetInstanceID());
        for (int i = 1; i < c.slots; ++i)
            EXPECT_EQ(renderer->GetMaterial(i).GetInstanceID(), before[size_t(i)]) << "slot " << i;
        EXPECT_EQ(ScriptingObjectGetCachedPtr(CallOk("RendererCalls", "Shared", {Wrap(renderer)})), replacement);

        // Assigning null empties slot 0 but does not remove it: the count stays, and the instance
        // ID reads 0.
        CallOk("RendererCalls", "SetShared", {Wrap(renderer), nullptr});
        EXPECT_EQ(renderer->GetMaterialCount(), c.slotsAfter);
        EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), 0);
        EXPECT_EQ(CallOk("RendererCalls", "Shared", {Wrap(renderer)}), nullptr);
    }
}

TEST_F(MaterialBindingsTest, RendererWithoutMaterials)
{
    // A renderer without slots gives an empty array, not null. The count is checked last because
    // reading must not add a slot.
    Renderer* renderer = MakeRenderer(0);
    EXPECT_EQ(CallOk("RendererCalls", "Shared", {Wrap(renderer)}), nullptr);
    auto* materials = reinterpret_cast<ScriptingArray*>(CallOk("RendererCalls", "All", {Wrap(renderer)}));
    ASSERT_NE(materials, nullptr);
    EXPECT_EQ(ScriptingArrayLength(materials), 0);
    EXPECT_EQ(renderer->GetMaterialCount(), 0);
}

// Reading material or materials gives the renderer its own copies, made once.
TEST_F(MaterialBindingsTest, MaterialsAreInstantiatedForTheRenderer)
{
    Renderer* renderer = MakeRenderer(2);
    const InstanceID shared0 = renderer->GetMaterial(0).GetInstanceID();
    Material* own = Kept(CallOk("RendererCalls", "Own", {Wrap(renderer)}));
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own->GetInstanceID(), shared0);
    // The read also replaces the slot's content, so the renderer now uses its own copy in place of
    // the shared material.
    EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), own->GetInstanceID());
    EXPECT_STREQ(own->GetName(), "Slot (Instance)");

    auto* materials = reinterpret_cast<ScriptingArray*>(CallOk("RendererCalls", "All", {Wrap(renderer)}));
    ASSERT_EQ(ScriptingArrayLength(materials), 2);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(*ScriptingArrayElementRef(materials, 0)), own) << "slot 0 already is the renderer's";
    // Only slot 1 was copied by this call, so only that material still has to be recorded for
    // teardown.
    Material* second = Kept(*ScriptingArrayElementRef(materials, 1));
    EXPECT_EQ(renderer->GetMaterial(1).GetInstanceID(), second->GetInstanceID());
    EXPECT_EQ(second->GetOwnerRendererID(), renderer->GetInstanceID());
}

// The order is stored in 16 bits and read back with its sign.
TEST_F(MaterialBindingsTest, SortingOrderKeepsItsSign)
{
    Renderer* renderer = MakeRenderer(0);
    // The qualified call writes just the Renderer part, without fields of a derived class, which
    // keeps the order at the end of the bytes.
    std::vector<uint8_t> bytes = WriteWith(0, [&](NativeStreamWriter& writer) { renderer->Renderer::Transfer(writer); });
    // The order is the renderer's last stored field, then two bytes of alignment.
    bytes[bytes.size() - 4] = 0xFF;
    // Both bytes of the order are now 0xFF, so byte order doesn't matter: 0xFFFF is -1 as a signed
    // 16-bit value and would be 65535 without the sign.
    bytes[bytes.size() - 3] = 0xFF;
    ReadWith<NativeStreamReader>(bytes, 0, [&](NativeStreamReader& reader) { renderer->Renderer::Transfer(reader); });
    ASSERT_EQ(renderer->GetSortingOrder(), -1);
    EXPECT_EQ(Value<int>("RendererCalls", "SortingOrder", {Wrap(renderer)}), -1);
    EXPECT_EQ(Value<int>("RendererCalls", "SortingLayerID", {Wrap(renderer)}), renderer->GetSortingLayerID());
}

TEST_F(MaterialBindingsTest, BlitTakesAMaterialPassAndRefusesAMissingMaterialOrPass)
{
    Material* material = MakeMaterial("Tinted");
    BindingsLogRecorder recorder;
    // Pass 0 is the material's only pass; -1 is no index but must be accepted silently too.
    for (int pass : {0, -1})
    {
        CallOk("MaterialCalls", "BlitToScreen", {Wrap(material), &pass});
        EXPECT_TRUE(recorder.entries.empty()) << "pass " << pass;
    }
    // With one pass, 5 is out of range. That is reported as a log entry, while the null material
    // below raises an exception.
    int outside = 5;
    CallOk("MaterialCalls", "BlitToScreen", {Wrap(material), &outside});
    ASSERT_EQ(recorder.entries.size(), 1u);
    const std::string& text = recorder.entries[0].text;
    // Only the first line is compared; whatever the log adds after a line break is ignored.
    EXPECT_EQ(text.substr(0, text.find('\n')), "Invalid pass number (5) for Graphics.Blit. Material=Tinted, npasses=1");

    ScriptingException* exception = nullptr;
    int first = 0;
    Call("MaterialCalls", "BlitToScreen", {nullptr, &first}, &exception);
    EXPECT_EQ(Describe(exception), "System.NullReferenceException: ");
}
