#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/ScriptBindings/TextGenerator.h"
#include "Runtime/Text/ScriptBindings/Tests/TextBindingsTestSupport.h"
#include "Runtime/Text/Tests/FontTestSupport.h"
#include "Runtime/Text/TextFormatting.h"
#include "Runtime/Text/UIVertex.h"

// The generator tests' fonts and calls: a static fixture font, a dynamic Liberation Sans font over a
// fresh atlas, and the managed calls of TextBindingsTests.TextCalls.
namespace TextBindingsTest
{
inline TextRendering::TextGenerationArguments DefaultArguments()
{
    TextRendering::TextGenerationArguments arguments;
    arguments.fontSize = 10;
    arguments.extents = Vector2f(100.0f, 100.0f);
    // Upper left at the origin.
    arguments.pivot = Vector2f(0.0f, 1.0f);
    return arguments;
}

// What the UI library passes to the generator's populate call (the colour as it holds it).
struct PopulateCall
{
    std::string text = "a";
    Font* font = nullptr;
    ColorRGBA color = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    TextRendering::TextGenerationArguments arguments = DefaultArguments();
};

class TextGeneratorTest : public FontTest
{
protected:
    void SetUp() override { m_Atlas.Start(m_Device); }

    void TearDown() override
    {
        TextRendering::SetFontHooks(TextRendering::FontHooks());
        FontTest::TearDown();
        m_Atlas.Stop();
    }

    // A static font of size 10: every character advances 5 pixels and draws a 4 x 8 quad one pixel
    // right of the pen; lines are 12 pixels high.
    Font* FixtureFont()
    {
        StoredFont source;
        source.fontSize = 10.0f;
        source.lineSpacing = 12.0f;
        source.ascent = 8.0f;
        for (uint32_t c = 32; c < 127; ++c)
            source.characterRects.push_back(Glyph(c, 5.0f, Rectf(1.0f, 0.0f, 4.0f, -8.0f)));
        return LoadFont(source);
    }

    // A dynamic Liberation Sans font of size 16 drawing into a fresh texture.
    Font* AtlasFont(float size = 16.0f)
    {
        auto* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(texture->GetInstanceID());
        StoredFont source = LiberationAtlasSource(size, texture->GetInstanceID());
        return LoadFont(source);
    }

    static ScriptingObject* Invoke(const char* method, std::vector<void*> arguments = {})
    {
        ScriptingException* exception = nullptr;
        ScriptingObject* result = Call(method, std::move(arguments), &exception);
        EXPECT_EQ(exception, nullptr) << method;
        return result;
    }

    static ScriptingObject* NewGenerator()
    {
        ScriptingObject* generator = Invoke("NewGenerator");
        EXPECT_NE(generator, nullptr);
        return generator;
    }

    static int32_t Count(const char* method, ScriptingObject* generator)
    {
        ScriptingObject* result = Invoke(method, {generator});
        return result != nullptr ? Unbox<int32_t>(result) : -1;
    }

    static std::string Text(const char* method, std::vector<void*> arguments)
    {
        return ScriptingStringToStdString(static_cast<ScriptingString*>(Invoke(method, std::move(arguments))));
    }

    // The generator's populate call, through its managed declaration.
    static bool Populate(ScriptingObject* generator, const PopulateCall& call)
    {
        ScriptingClass* klass = ScriptingClassFromName(EngineImage(), "ZolvaEngine", "TextGenerator");
        ScriptingMethod* method = ScriptingClassFindMethod(klass, "INTERNAL_CALL_Populate_Internal_cpp", 21);
        EXPECT_NE(method, nullptr);
        if (method == nullptr)
            return false;
        ScriptingString* text = ScriptingStringNew(call.text.c_str());
        ScriptingObject* font = call.font != nullptr ? GetOrCreateScriptingWrapper(call.font) : nullptr;
        TextRendering::TextGenerationArguments a = call.arguments;
        ColorRGBA color = call.color;
        uint8_t richText = a.richText, bestFit = a.bestFit, updateBounds = a.updateBounds, outOfBounds = a.generateOutOfBounds;
        void* arguments[] = {generator, text, font, &color, &a.fontSize, &a.scaleFactor, &a.lineSpacing, &a.fontStyle,
                             &richText, &bestFit, &a.bestFitMinSize, &a.bestFitMaxSize, &a.verticalOverflow,
                             &a.horizontalOverflow, &updateBounds, &a.anchor, &a.extents.x, &a.extents.y, &a.pivot.x,
                             &a.pivot.y, &outOfBounds};
        ScriptingException* exception = nullptr;
        ScriptingObject* result = ScriptingMethodInvoke(method, nullptr, arguments, &exception);
        EXPECT_EQ(exception, nullptr);
        return result != nullptr && Unbox<uint8_t>(result) != 0;
    }

    template<class Record>
    static std::vector<Record> Records(const char* method, ScriptingObject* generator)
    {
        auto* array = reinterpret_cast<ScriptingArray*>(Invoke(method, {generator}));
        std::vector<Record> records(size_t(ScriptingArrayLength(array)));
        for (size_t i = 0; i < records.size(); ++i)
            records[i] = *static_cast<Record*>(ScriptingArrayElementAddress(array, int(i), int(sizeof(Record))));
        return records;
    }

    static Rectf RectExtents(ScriptingObject* generator)
    {
        ScriptingObject* boxed = Invoke("RectExtents", {generator});
        return boxed != nullptr ? Unbox<Rectf>(boxed) : Rectf(-1.0f, -1.0f, -1.0f, -1.0f);
    }

    // The sizes at which the font rasterised the character, in the order it first did.
    static std::vector<int32_t> RenderedSizes(const Font& font, uint32_t character)
    {
        std::vector<int32_t> sizes;
        for (const CharacterInfo& info : font.GetCharacterRects())
        {
            const int32_t size = info.size != 0 ? info.size : font.GetFontSize();
            if (info.index == character && std::find(sizes.begin(), sizes.end(), size) == sizes.end())
                sizes.push_back(size);
        }
        return sizes;
    }

    // The height of one line at size, as the generator's layout rounds it.
    static float LineHeight(const Font& font, int32_t size)
    {
        return std::floor(float(size) * font.GetLineSpacing() / float(font.GetFontSize()) + 0.5f);
    }

    TestGfxDevice m_Device;
    FontAtlasEnvironment m_Atlas;
};
} // namespace TextBindingsTest
