// Filling a fresh dynamic font's atlas with the 95 printable ASCII glyphs at 32 px, uploads going
// to a device that only records them, against a plain FreeType loop that loads and renders the
// same glyphs from the same face in the same run: the loop is the floor of any rasterising atlas.
// The goal is the fill within 1.5x of the loop.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"
#include "Runtime/Text/Tests/FontTestSupport.h"
#include "Runtime/Text/TextFormatting.h"

namespace
{
const int kPixelSize = 32;

class UploadCountingDevice : public TestGfxDevice
{
public:
    void UploadTextureSubData2D(TextureID, const uint8_t* data, int dataSize, int, int, int, int, int, int, int) override
    {
        ++uploads;
        bytes += dataSize;
        benchmark::DoNotOptimize(data);
    }
    int64_t uploads = 0;
    int64_t bytes = 0;
};

std::u16string PrintableAscii()
{
    std::u16string text;
    for (char16_t c = 32; c < 127; ++c)
        text.push_back(c);
    return text;
}

void StartOnce()
{
    static const bool started = [] {
        StartFontClasses();
        GetGraphicsCaps().maxTextureSize = 4096;
        return true;
    }();
    (void)started;
}

void FillAtlas(benchmark::State& state)
{
    StartOnce();
    UploadCountingDevice device;
    SetGfxDevice(&device);
    auto* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    StoredFont source = LiberationAtlasSource(float(kPixelSize), texture->GetInstanceID());
    auto* font = static_cast<Font*>(Object::Produce(Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    CheckedReadInto(StoreSource(source), *font);
    font->AwakeAfterLoad(kDefaultAwakeFromLoad);

    const std::u16string text = PrintableAscii();
    const std::vector<TextRendering::TextFormatChange> none;
    for (auto _ : state)
    {
        state.PauseTiming();
        font->GenerateDynamicTexture();
        state.ResumeTiming();
        font->CacheFontForText(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), 0, 0, none);
    }
    state.counters["glyphs"] = double(font->GetCharacterRects().size());
    DestroySingleObject(font);
    DestroySingleObject(texture);
    SetGfxDevice(nullptr);
}

void FreeTypeLoop(benchmark::State& state)
{
    const std::vector<char> bytes = ReadFileBytes(LiberationFontPath("Regular"));
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 ||
        FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()), 0, &face) != 0)
    {
        state.SkipWithError("FreeType cannot open the font");
        return;
    }
    FT_Set_Char_Size(face, 0, kPixelSize * 64, 72, 72);
    for (auto _ : state)
    {
        for (FT_ULong c = 32; c < 127; ++c)
        {
            FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_HINTING);
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
} // namespace

BENCHMARK(FillAtlas)->Unit(benchmark::kMicrosecond);
BENCHMARK(FreeTypeLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
