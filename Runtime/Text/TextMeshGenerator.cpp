#include "Runtime/Text/TextMeshGenerator.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/GraphicsDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayout.h"

namespace TextRendering
{
namespace
{
std::vector<TextMeshGenerator*>* s_Generators = nullptr;
InstanceID s_DefaultFont = 0;

void CreateGeneratorList(void*)
{
    s_Generators = new std::vector<TextMeshGenerator*>();
}

void DestroyGeneratorList(void*)
{
    if (s_Generators == nullptr)
        return;
    TextMeshGenerator::Flush();
    delete s_Generators;
    s_Generators = nullptr;
}

RuntimeInitCallbacks::Registration s_GeneratorListInit(CreateGeneratorList, DestroyGeneratorList, 0);

std::vector<TextMeshGenerator*>& Generators()
{
    // Tests that skip the run-time start-up still get a list.
    if (s_Generators == nullptr)
        CreateGeneratorList(nullptr);
    return *s_Generators;
}

int32_t CurrentFrame()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

float PixelRound(float value)
{
    return std::floor(value + 0.5f);
}

bool SameText(const UTF16String& a, const UTF16String& b)
{
    return a.length == b.length && (a.length == 0 || std::memcmp(a.text, b.text, size_t(a.length) * sizeof(uint16_t)) == 0);
}

bool Matches(const TextMeshGenerator& record, InstanceID font, const UTF16String& text, int anchor, int alignment,
             bool richText, bool pixelCorrect, ColorRGBA32 color, int fontSize, float wrapWidth, float tabSize,
             float lineSpacing, int fontStyle)
{
    if (record.font != font)
        return false;
    if (anchor != TextMeshGenerator::kAnyAnchor && (record.anchor != anchor || record.alignment != alignment))
        return false;
    if (record.wrapWidth != wrapWidth || record.tabSize != tabSize || record.lineSpacing != lineSpacing)
        return false;
    if (record.fontSize != fontSize || record.fontStyle != fontStyle || record.richText != richText ||
        record.pixelCorrect != pixelCorrect)
        return false;
    // The text last: a cache holds the same texts in several colours (a GUI measures in white and
    // draws in its text colour), and the settings rule most records out without reading the text.
    if (record.color.r != color.r || record.color.g != color.g || record.color.b != color.b || record.color.a != color.a)
        return false;
    return SameText(record.text, text);
}

const uint32_t kGeneratedChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);

// Copies the layout's quads, triangles, bounds and carets into the record's mesh, made on first use.
void FillMesh(TextMeshGenerator& record, const TextLayout& layout, const dynamic_array<UIVertex>& vertices)
{
    if (record.mesh == nullptr)
    {
        record.mesh = CreateMeshObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject);
        if (record.mesh == nullptr)
            return;
        record.mesh->SetHideFlags(Object::kHideAndDontSave);
        record.mesh->MarkDynamic();
    }
    else
    {
        record.mesh->Clear(true);
    }
    Mesh& mesh = *record.mesh;
    const uint32_t vertexCount = uint32_t(layout.GetVertexCount());
    mesh.ResizeVertices(vertexCount, kGeneratedChannels);
    mesh.SwizzleColorsForDevice(true);
    StridedChannel<Vector3f> positions = mesh.GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
    StridedChannel<ColorRGBA32> colors = mesh.GetStridedChannel<ColorRGBA32>(kShaderChannelColor, kChannelFormatColor, 4);
    StridedChannel<Vector2f> uvs = mesh.GetStridedChannel<Vector2f>(kShaderChannelTexCoord0, kChannelFormatFloat, 2);
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        const UIVertex& source = vertices[v];
        positions.At(v) = source.position;
        colors.At(v) = source.color;
        uvs.At(v) = source.uv0;
    }
    const int32_t materialCount = layout.GetMaterialCount();
    mesh.SetSubMeshCount(uint32_t(materialCount), false);
    for (int32_t material = 0; material < materialCount; ++material)
    {
        const TextLayoutArray<uint16_t>& indices = layout.GetSubMeshIndices(material);
        if (!indices.empty())
            mesh.SetIndices16(indices.data(), uint32_t(indices.size()), material, kPrimitiveTriangles);
    }
    const Rectf& rect = record.rect;
    mesh.SetBounds(AABB(Vector3f(rect.x + rect.width / 2.0f, rect.y + rect.height / 2.0f, 0.0f),
                        Vector3f(rect.width / 2.0f, rect.height / 2.0f, 0.0f)));
    mesh.SetChannelsDirty(kGeneratedChannels, true);
    record.carets.assign(layout.GetCarets().begin(), layout.GetCarets().end());
}
} // namespace

TextMeshGenerator::~TextMeshGenerator()
{
    if (mesh != nullptr)
        DestroySingleObject(mesh);
}

Font* TextMeshGenerator::GetDefaultFont()
{
    Font* font = PPtr<Font>(s_DefaultFont).Resolve();
    if (font == nullptr && s_DefaultFont == 0)
    {
        font = static_cast<Font*>(GetBuiltinResourceManager().GetResource(Font::kClassID, "Arial.ttf"));
        s_DefaultFont = font != nullptr ? font->GetInstanceID() : 0;
    }
    return font;
}

TextMeshGenerator* TextMeshGenerator::Get(const UTF16String& text, Font* font, int anchor, int alignment, bool richText,
                                          bool pixelCorrect, ColorRGBA32 color, int fontSize, float wrapWidth,
                                          float tabSize, float lineSpacing, int fontStyle)
{
    if (font == nullptr)
        font = GetDefaultFont();
    bool overridesDropped = false;
    if (font != nullptr && !font->IsDynamic())
    {
        overridesDropped = fontSize != 0 || fontStyle != 0;
        fontSize = 0;
        fontStyle = 0;
    }
    if (alignment == kAlignmentFromAnchor && anchor >= 0 && anchor <= 8)
        alignment = anchor % 3;
    const InstanceID fontID = font != nullptr ? font->GetInstanceID() : 0;

    const int32_t frame = CurrentFrame();
    std::vector<TextMeshGenerator*>& generators = Generators();
    for (TextMeshGenerator* record : generators)
    {
        if (Matches(*record, fontID, text, anchor, alignment, richText, pixelCorrect, color, fontSize, wrapWidth, tabSize,
                    lineSpacing, fontStyle))
        {
            record->lastUsedFrame = frame;
            return record;
        }
    }

    if (overridesDropped)
        WarningString("Font size and style overrides are only supported for dynamic fonts.");
    TextMeshGenerator* record = new TextMeshGenerator();
    record->font = fontID;
    record->anchor = anchor == kAnyAnchor ? 0 : anchor;
    record->alignment = alignment;
    record->pixelCorrect = pixelCorrect;
    record->wrapWidth = wrapWidth;
    record->lineSpacing = lineSpacing;
    record->tabSize = tabSize;
    record->richText = richText;
    record->fontSize = fontSize;
    record->fontStyle = fontStyle;
    record->color = color;
    record->text = text;
    record->Generate();
    record->lastUsedFrame = frame;
    // Generating may rebuild a font's atlas, which empties the list: append afterwards.
    Generators().push_back(record);
    return record;
}

void TextMeshGenerator::Generate()
{
    Font* resolved = PPtr<Font>(font).Resolve();
    if (resolved == nullptr)
        return;
    dynamic_array<UIVertex> vertices(kMemTempAlloc);
    vertices.resize(size_t(text.length) * 4 + 4);
    TextLayoutSettings settings;
    settings.color = color;
    settings.fontSize = fontSize;
    settings.extents = Vector2f(wrapWidth, FLT_MAX);
    settings.richText = richText;
    settings.fontStyle = fontStyle;
    settings.sizeScale = 1.0f;
    settings.lineSpacing = lineSpacing;
    settings.scale = 1.0f;
    settings.alignment = alignment;
    settings.tabSize = int32_t(tabSize);
    settings.pixelCorrect = pixelCorrect;
    settings.continueOutOfBounds = false;
    TextLayout layout(text, *resolved, settings, vertices);
    layout.Prepare();
    layout.Layout();
    rect = layout.GetTextRect();
    FillMesh(*this, layout, vertices);
}

Vector2f TextMeshGenerator::GetCursorPosition(const TextMeshGenerator& generator, const Rectf& rect, int index)
{
    if (index < 0)
        index = 0;
    else
    {
        index = std::min(index, int(generator.text.length));
        if (4 * int64_t(index) + 4 > 65535)
            index = TextLayout::kMaxCharacters;
    }
    const Vector2f anchor = GetAnchorPointInRect(generator, rect);
    // A text cut by the layout has fewer carets than characters: the last one stands for the rest.
    if (generator.carets.empty())
        return anchor;
    const Vector2f& caret = generator.carets[std::min(size_t(index), generator.carets.size() - 1)];
    return Vector2f(caret.x + anchor.x, caret.y + anchor.y);
}

int TextMeshGenerator::GetCursorIndexAtPosition(const TextMeshGenerator& generator, const Rectf& rect, const Vector2f& point)
{
    const Vector2f anchor = GetAnchorPointInRect(generator, rect);
    const float dx = point.x - anchor.x;
    const float dy = point.y - anchor.y;
    float lineHeight = 0.0f;
    if (const Font* font = PPtr<Font>(generator.font).Resolve())
    {
        lineHeight = generator.fontSize != 0 && font->GetFontSize() != 0
                         ? float(generator.fontSize) * font->GetLineSpacing() / float(font->GetFontSize())
                         : font->GetLineSpacing();
    }
    if (generator.pixelCorrect)
        lineHeight = PixelRound(lineHeight);
    const float top = dy - lineHeight;

    const std::vector<Vector2f>& carets = generator.carets;
    const int count = int(carets.size());
    int lo = 0;
    int hi = count - 1;
    while (lo <= hi)
    {
        const int mid = (lo + hi) >> 1;
        const Vector2f& caret = carets[size_t(mid)];
        if (caret.y <= top)
        {
            lo = mid + 1;
            continue;
        }
        if (caret.y > dy)
        {
            hi = mid - 1;
            continue;
        }
        const Vector2f& following = carets[size_t(mid + 1 < count ? mid + 1 : mid)];
        const float next = following.y == caret.y ? following.x : 10000.0f;
        if ((caret.x + next) / 2.0f < dx)
        {
            lo = mid + 1;
            continue;
        }
        const Vector2f& preceding = carets[size_t(mid > 0 ? mid - 1 : 0)];
        const float previous = preceding.y == caret.y ? preceding.x : -10000.0f;
        if ((caret.x + previous) / 2.0f > dx)
        {
            hi = mid - 1;
            continue;
        }
        return mid;
    }
    return hi < 0 ? 0 : hi;
}

void TextMeshGenerator::Flush()
{
    // The list is emptied before the records go, so that nothing meets a half-deleted cache.
    std::vector<TextMeshGenerator*>& generators = Generators();
    std::vector<TextMeshGenerator*> records;
    records.swap(generators);
    for (TextMeshGenerator* record : records)
        delete record;
}

void TextMeshGenerator::GarbageCollect()
{
    const int32_t frame = CurrentFrame();
    std::vector<TextMeshGenerator*>& generators = Generators();
    for (size_t i = generators.size(); i-- > 0;)
    {
        if (frame - generators[i]->lastUsedFrame > 5)
        {
            delete generators[i];
            generators.erase(generators.begin() + std::ptrdiff_t(i));
        }
    }
}

const std::vector<TextMeshGenerator*>& TextMeshGenerator::GetCachedGenerators()
{
    return Generators();
}

Vector2f GetAnchorPointInRect(const Rectf& rect, int anchor, float textHeight, bool pixelCorrect)
{
    if (anchor < 0 || anchor > 8)
        return Vector2f(0.0f, 0.0f);
    Vector2f point(rect.x, rect.y);
    switch (anchor % 3)
    {
        case 1:
            point.x = anchor == 7 ? (rect.x + (rect.x + rect.width)) / 2.0f : rect.x + rect.width / 2.0f;
            break;
        case 2:
            point.x = rect.x + rect.width;
            break;
        default:
            break;
    }
    switch (anchor / 3)
    {
        case 1:
            point.y = (2.0f * rect.y + rect.height - textHeight) / 2.0f;
            break;
        case 2:
            point.y = rect.y + rect.height - textHeight;
            break;
        default:
            break;
    }
    if (pixelCorrect)
        point = Vector2f(PixelRound(point.x), PixelRound(point.y));
    return point;
}

Vector2f GetAnchorPointInRect(const TextMeshGenerator& generator, const Rectf& rect)
{
    return GetAnchorPointInRect(rect, generator.anchor, generator.rect.height, generator.pixelCorrect);
}
} // namespace TextRendering
