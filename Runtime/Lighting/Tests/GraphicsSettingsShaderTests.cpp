/*
 * Tests how graphics settings turn their shader references into something usable: light materials
 * made from a render path shader with enough passes, and preloaded variant collections warmed up.
 * The fixture generates shader text with a chosen number of passes and makes a new settings object
 * for each test. Materials made by the code under test come back through a slot pointer. The tests
 * then put them at the front of the inherited objects list, ahead of the shaders they use. The
 * last test reaches the same validation through the hook table and the global manager slot.
 */
#include <gtest/gtest.h>

#include "Runtime/Cameras/Culling/LightingHooks.h"
#include "Runtime/Lighting/DeferredLightHooks.h"
#include "Runtime/Lighting/GraphicsSettings.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"

namespace
{
class GraphicsSettingsShaderTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        // A failed assertion here ends the set-up and skips the test body, so no test runs with
        // settings still null.
        ASSERT_NE(nullptr, LoadErrorShader());
        settings = static_cast<GraphicsSettings*>(
            Object::Produce(kGraphicsSettingsClassID, 0, kMemManager, kCreateObjectDefault));
        objects.push_back(settings);
    }

    // All the passes go into one subshader, so the count a test asks for is the count of that
    // subshader: 2 gives two copies of the same pass text.
    Shader* ShaderWithPasses(const char* name, int passes)
    {
        std::string subShader;
        for (int i = 0; i < passes; ++i)
            subShader += ProgramPass();
        return MakeShader(ShaderText(name, {subShader}));
    }

    GraphicsSettings* settings = nullptr;
};
}

TEST_F(GraphicsSettingsShaderTest, RenderPathShaderNeedsItsPassesAndIsMadeOnce)
{
    Shader* onePass = ShaderWithPasses("Deferred/One", 1);
    Shader* twoPasses = ShaderWithPasses("Deferred/Two", 2);
    Shader* otherTwo = ShaderWithPasses("Deferred/OtherTwo", 2);
    Material* slot = nullptr;

    // A reference that was not set makes no material and leaves the slot null.
    BuiltinShaderSettings missing;
    GraphicsSettings::ValidateRenderPathShader(missing, slot, 2);
    EXPECT_EQ(nullptr, slot);

    BuiltinShaderSettings deferred;
    deferred.m_Shader = PPtr<Shader>(onePass);
    {
        // One pass against a minimum of 2: the call logs the message and makes nothing.
        LogCapture log;
        GraphicsSettings::ValidateRenderPathShader(deferred, slot, 2);
        EXPECT_NE(std::string::npos, log.Text().find("This custom render path shader needs to have at least 2 passes."));
    }
    EXPECT_EQ(nullptr, slot);

    deferred.m_Shader = PPtr<Shader>(twoPasses);
    GraphicsSettings::ValidateRenderPathShader(deferred, slot, 2);
    ASSERT_NE(nullptr, slot);
    objects.insert(objects.begin(), slot);
    Material* first = slot;
    EXPECT_EQ(twoPasses, slot->GetShader());
    EXPECT_EQ(61, slot->GetHideFlags());

    // The slot is filled now, so validating again keeps the material. A changed shader is put on
    // that same material, and pointers to it stay good.
    GraphicsSettings::ValidateRenderPathShader(deferred, slot, 2);
    EXPECT_EQ(first, slot);
    deferred.m_Shader = PPtr<Shader>(otherTwo);
    GraphicsSettings::ValidateRenderPathShader(deferred, slot, 2);
    EXPECT_EQ(first, slot);
    EXPECT_EQ(otherTwo, slot->GetShader());
}

TEST_F(GraphicsSettingsShaderTest, PreloadedCollectionsWarmUpOnceEach)
{
    ShaderVariantCollection* collection = static_cast<ShaderVariantCollection*>(
        Object::Produce(ShaderVariantCollection::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    objects.insert(objects.begin(), collection);
    settings->m_PreloadedShaders.emplace_back(collection);
    // No object is made for this ID, so the warm-up has to get past it to reach the second entry,
    // which repeats the first.
    settings->m_PreloadedShaders.emplace_back(-4321);
    settings->m_PreloadedShaders.emplace_back(collection);

    settings->WarmUpPreloadedShaders();

    EXPECT_TRUE(collection->IsWarmedUp());
}

TEST_F(GraphicsSettingsShaderTest, TheDeferredLoopsTakeTheirLightMaterialsFromTheirOwnSettings)
{
    settings->m_LegacyDeferred.m_Shader = PPtr<Shader>(ShaderWithPasses("Deferred/Legacy", 2));
    settings->m_Deferred.m_Shader = PPtr<Shader>(ShaderWithPasses("Deferred/Shading", 2));
    LightingHooks hooks;
    InstallDeferredLightHooks(hooks);
    ASSERT_NE(nullptr, hooks.validateDeferredLightMaterial);

    Material* legacy = nullptr;
    Material* shading = nullptr;
    hooks.validateDeferredLightMaterial(2, legacy);
    EXPECT_EQ(nullptr, legacy) << "no graphics settings loaded";
    SetGameManagerAt(kGameManagerSlotGraphicsSettings, settings);
    // The first argument picks the record: 2 takes m_LegacyDeferred, 3 takes m_Deferred.
    hooks.validateDeferredLightMaterial(2, legacy);
    hooks.validateDeferredLightMaterial(3, shading);
    // The manager slot is global. It is cleared before the assertions, since a failing one leaves
    // the test early and would leave the slot pointing at this test's settings.
    SetGameManagerAt(kGameManagerSlotGraphicsSettings, nullptr);
    ASSERT_NE(nullptr, legacy);
    ASSERT_NE(nullptr, shading);
    objects.insert(objects.begin(), legacy);
    objects.insert(objects.begin(), shading);
    EXPECT_EQ(settings->m_LegacyDeferred.m_Shader.Resolve(), legacy->GetShader());
    EXPECT_EQ(settings->m_Deferred.m_Shader.Resolve(), shading->GetShader());
}
