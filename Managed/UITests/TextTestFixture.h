#pragma once

#include <string>
#include <vector>

#include "Managed/UITests/GraphicTestFixture.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/Text/Tests/FontTestSupport.h"

namespace UITest
{
// Texts over fonts made for the test and destroyed after it: the engine's own font file (the one
// the bundle builder stores as the built-in "Arial.ttf") as a dynamic font drawing into a fresh
// texture, and a font of fixed glyphs.
class TextTest : public GraphicTest
{
protected:
    void SetUp() override
    {
        // The host's device reports no limit; a dynamic font's atlas needs one.
        if (GetGraphicsCaps().maxTextureSize == 0)
            GetGraphicsCaps().maxTextureSize = 4096;
        GraphicTest::SetUp();
    }

    void TearDown() override
    {
        for (auto it = m_Assets.rbegin(); it != m_Assets.rend(); ++it)
        {
            if (Object* asset = FindLiveObject(*it))
                DestroyObjectImmediately(asset, false);
        }
    }

    TextRendering::Font* Load(StoredFont& source)
    {
        auto* font = static_cast<TextRendering::Font*>(Object::Produce(TextRendering::Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Assets.push_back(font->GetInstanceID());
        EXPECT_TRUE(CheckedReadInto(StoreSource(source), *font));
        font->AwakeAfterLoad(kDefaultAwakeFromLoad);
        return font;
    }

    TextRendering::Font* BuiltinFont()
    {
        auto* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Assets.push_back(texture->GetInstanceID());
        StoredFont source = LiberationAtlasSource(16.0f, texture->GetInstanceID());
        source.name = "Arial.ttf";
        source.fontNames = {"Arial"};
        return Load(source);
    }

    // Every printable character advances 5 pixels and draws a 4 x 8 quad; lines are 12 high.
    TextRendering::Font* StaticFont(float size)
    {
        StoredFont source;
        source.fontSize = size;
        source.lineSpacing = 12.0f;
        source.ascent = 8.0f;
        for (uint32_t c = 32; c < 127; ++c)
            source.characterRects.push_back(Glyph(c, 5.0f, Rectf(1.0f, 0.0f, 4.0f, -8.0f)));
        return Load(source);
    }

    // A TestText of the given size under parent, drawing text with font.
    MadeGraphic MakeText(const char* name, Transform* parent, TextRendering::Font* font, const char* text, float width = 200.0f,
                         float height = 50.0f)
    {
        MadeGraphic made = MakeGraphic(name, parent, "TestText", {}, width, height);
        CallOk("TextScenarios", "SetFont", {made.graphic, font != nullptr ? Wrap(font) : nullptr});
        CallOk("TextScenarios", "SetText", {made.graphic, Str(text)});
        return made;
    }

    static Transform* TransformOf(Canvas* canvas) { return canvas->GetGameObject().GetTransform(); }

    static std::string Call(const char* scenario, std::vector<void*> arguments = {})
    {
        return CallText("TextScenarios", scenario, std::move(arguments));
    }

    std::vector<InstanceID> m_Assets;
};
} // namespace UITest
