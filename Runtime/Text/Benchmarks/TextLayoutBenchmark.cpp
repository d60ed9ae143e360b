// The UI's text per frame: 100 labels of 24 characters laid out through the scripting text
// generator with a warm atlas, against a plain loop that writes the same quads from a precomputed
// glyph table, advancing the pen only: the floor of any layout. The goal is the generator within
// 4x of the loop.
// The text meshes' text per frame: asking the text mesh cache for the same 100 labels once they
// are cached, against generating them (layout and mesh) from an empty cache. The goal is the
// cached requests within 0.1x of the generation.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"
#include "Runtime/Text/ScriptBindings/TextGenerator.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/Tests/FontTestSupport.h"
#include "Runtime/Text/UIVertex.h"
#include "Runtime/Text/UTF16String.h"

namespace
{
// One timed iteration of each benchmark covers all of these labels.
const int kLabelCount = 100;
const int kPixelSize = 24;

std::vector<std::string> Labels()
{
    std::vector<std::string> labels;
    for (int i = 0; i < kLabelCount; ++i)
    {
        char label[32];
        // The index makes each label distinct, and the padding fixes the length at 24 characters:
        // label 3 is "Score 003 of player 0111". With the terminator that fits the 32 bytes.
        std::snprintf(label, sizeof(label), "Score %03d of player %04d", i, i * 37 % 10000);
        labels.push_back(label);
    }
    return labels;
}

// A dynamic Liberation Sans font whose atlas holds every glyph the labels use.
struct WarmFont
{
    WarmFont()
    {
        // A static local runs its initialiser once per process, however many WarmFont objects the
        // benchmarks build.
        static const bool started = [] {
            StartFontClasses();
            GetGraphicsCaps().maxTextureSize = 4096;
            return true;
        }();
        (void)started;
        // The device is installed before the texture and font are produced, so that any graphics
        // work they cause goes to the test device.
        SetGfxDevice(&device);
        texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // The font's source refers to the texture by instance ID, so the texture has to exist
        // first.
        StoredFont source = LiberationAtlasSource(float(kPixelSize), texture->GetInstanceID());
        font = static_cast<Font*>(Object::Produce(Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        CheckedReadInto(StoreSource(source), *font);
        font->AwakeAfterLoad(kDefaultAwakeFromLoad);
    }
    ~WarmFont()
    {
        // The font goes before the texture it refers to. The device is a member, so it outlives
        // this body and is still there while both are destroyed.
        DestroySingleObject(font);
        DestroySingleObject(texture);
        SetGfxDevice(nullptr);
    }

    TestGfxDevice device;
    Texture2D* texture = nullptr;
    Font* font = nullptr;
};

// Shared by the warm-up and the timed calls of GeneratorPopulate, so both ask for the same layout.
TextRendering::TextGenerationArguments LabelArguments()
{
    TextRendering::TextGenerationArguments arguments;
    arguments.fontSize = kPixelSize;
    arguments.extents = Vector2f(400.0f, 40.0f);
    arguments.pivot = Vector2f(0.5f, 0.5f);
    arguments.anchor = 4;
    return arguments;
}

void GeneratorPopulate(benchmark::State& state)
{
    WarmFont warm;
    const std::vector<std::string> labels = Labels();
    const TextRendering::TextGenerationArguments arguments = LabelArguments();
    std::vector<TextRendering::TextGenerator> generators(labels.size());
    // An untimed pass with the same labels and arguments, so that first-use work such as rendering
    // glyphs is not measured.
    for (size_t i = 0; i < labels.size(); ++i)
        generators[i].Populate(labels[i], warm.font, arguments);
    for (auto _ : state)
    {
        for (size_t i = 0; i < labels.size(); ++i)
        {
            // DoNotOptimize keeps the compiler from discarding results that nothing else reads.
            benchmark::DoNotOptimize(generators[i].Populate(labels[i], warm.font, arguments));
            benchmark::DoNotOptimize(generators[i].GetVertices().data());
        }
    }
    // Counts the first label's vertices only, not the sum over all the labels.
    state.counters["vertices"] = double(generators[0].GetVertexCount());
}

void PrecomputedQuads(benchmark::State& state)
{
    WarmFont warm;
    const std::vector<std::string> labels = Labels();
    struct Glyph
    {
        Rectf vert;
        Rectf uv;
        float advance;
    };
    // Indexed directly by character code. Entries below 32 are not filled, and the labels contain
    // only letters, digits and spaces.
    std::vector<Glyph> table(128);
    for (uint32_t c = 32; c < 128; ++c)
    {
        bool flipped = false;
        warm.font->GetCharacterRenderInfo(c, kPixelSize, 0, table[c].vert, table[c].uv, flipped);
        table[c].advance = warm.font->GetCharacterAdvance(c, kPixelSize, 0);
    }
    std::vector<dynamic_array<UIVertex>> outputs(labels.size());
    // Sized before the timing, so the loop never allocates. A label of 24 characters gets 100
    // vertices, of which the loop writes 96.
    for (size_t i = 0; i < labels.size(); ++i)
        outputs[i].resize(labels[i].size() * 4 + 4);
    const ColorRGBA32 white(255, 255, 255, 255);
    for (auto _ : state)
    {
        for (size_t i = 0; i < labels.size(); ++i)
        {
            UIVertex* quad = outputs[i].data();
            float pen = 0.0f;
            for (char c : labels[i])
            {
                // The mask keeps the index inside the 128 entries whatever the character is.
                const Glyph& glyph = table[size_t(uint8_t(c)) & 127];
                const float left = pen + glyph.vert.x;
                const float right = left + glyph.vert.width;
                // The sign flips, so y grows downwards in the output: a vert.y of -5 with a height
                // of -18 gives a top of 5 and a bottom of 23.
                const float top = -glyph.vert.y;
                const float bottom = -(glyph.vert.y + glyph.vert.height);
                // The corners run top left, top right, bottom right, bottom left; the texture
                // coordinates below must keep the same order.
                quad[0].position = Vector3f(left, top, 0.0f);
                quad[1].position = Vector3f(right, top, 0.0f);
                quad[2].position = Vector3f(right, bottom, 0.0f);
                quad[3].position = Vector3f(left, bottom, 0.0f);
                quad[0].uv0 = Vector2f(glyph.uv.x, glyph.uv.y + glyph.uv.height);
                quad[1].uv0 = Vector2f(glyph.uv.x + glyph.uv.width, glyph.uv.y + glyph.uv.height);
                quad[2].uv0 = Vector2f(glyph.uv.x + glyph.uv.width, glyph.uv.y);
                quad[3].uv0 = Vector2f(glyph.uv.x, glyph.uv.y);
                for (int v = 0; v < 4; ++v)
                    quad[v].color = white;
                quad += 4;
                // Advanced after the quad is written, so each glyph starts where the previous
                // one's advance ended.
                pen += glyph.advance;
            }
            benchmark::DoNotOptimize(outputs[i].data());
        }
    }
}
// The labels as the text mesh cache is asked for them: centred, pixel-correct, white.
TextRendering::TextMeshGenerator* RequestMesh(const UTF16String& label, Font& font)
{
    // Both cache benchmarks request through here, so that their arguments match and the lookup
    // asks for exactly what was generated.
    return TextRendering::TextMeshGenerator::Get(label, &font, 4, TextRendering::TextMeshGenerator::kAlignmentFromAnchor,
                                                 false, true, ColorRGBA32(255, 255, 255, 255), kPixelSize, 0.0f, 4.0f,
                                                 1.0f, 0);
}

// Converted up front by the callers, which keeps the conversion to UTF-16 out of the timed loops.
std::vector<UTF16String> Labels16()
{
    std::vector<UTF16String> labels;
    for (const std::string& label : Labels())
        labels.emplace_back(label.c_str());
    return labels;
}

void TextMeshCacheGenerate(benchmark::State& state)
{
    WarmFont warm;
    const std::vector<UTF16String> labels = Labels16();
    for (auto _ : state)
    {
        // Empties the cache in every iteration, so each label is generated anew; the flush itself
        // is part of the measured time.
        TextRendering::TextMeshGenerator::Flush();
        for (const UTF16String& label : labels)
            benchmark::DoNotOptimize(RequestMesh(label, *warm.font)->mesh);
    }
    // The cache outlives this function, so it is emptied while the font its entries were made with
    // still exists.
    TextRendering::TextMeshGenerator::Flush();
}

void TextMeshCacheLookup(benchmark::State& state)
{
    WarmFont warm;
    const std::vector<UTF16String> labels = Labels16();
    // Fills the cache before the timing, so the loop below measures repeated requests only.
    for (const UTF16String& label : labels)
        RequestMesh(label, *warm.font);
    for (auto _ : state)
    {
        for (const UTF16String& label : labels)
            benchmark::DoNotOptimize(RequestMesh(label, *warm.font)->mesh);
    }
    // Must be read before the flush below, which empties the cache.
    state.counters["cached"] = double(TextRendering::TextMeshGenerator::GetCachedGenerators().size());
    TextRendering::TextMeshGenerator::Flush();
}
} // namespace

// Times are per iteration, so 250 microseconds here means 2.5 per label.
BENCHMARK(TextMeshCacheGenerate)->Unit(benchmark::kMicrosecond);
BENCHMARK(TextMeshCacheLookup)->Unit(benchmark::kMicrosecond);
BENCHMARK(GeneratorPopulate)->Unit(benchmark::kMicrosecond);
BENCHMARK(PrecomputedQuads)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
