#include "Tools/BundleBuilder/Builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Textures/PngDecoder.h"
#include "Runtime/Textures/PngEncoder.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tools/BundleBuilder/DrawingSource.h"
#include "Tools/BundleBuilder/SourceValues.h"

namespace
{
// The pixels of a picture, rows from the bottom; empty when it does not decode.
std::vector<uint8_t> DecodePixels(const PictureAsset& picture)
{
    PngDecoder decoder;
    decoder.OpenMemory(reinterpret_cast<const uint8_t*>(picture.bytes.data()), picture.bytes.size());
    std::vector<uint8_t> pixels(size_t(picture.width) * size_t(picture.height) * 4);
    decoder.Decode(pixels.data(), picture.width * 4, ImageDecoder::kDecodeRowsBottomUp, kTexFormatRGBA32);
    if (decoder.IsFailed())
        pixels.clear();
    return pixels;
}

// The bounds of the pixels of rect (whole pixels, from the picture's lower-left corner) whose
// alpha is above 0, as (left, bottom, right, top) from the rectangle's lower-left corner; false
// when there are none. Transparent pixels cost a software rasteriser as much as visible ones,
// so a trimmed quad draws the same picture with less fill.
bool TrimToVisiblePixels(const std::vector<uint8_t>& pixels, const PictureAsset& picture, const float* rect, float* quad)
{
    if (pixels.empty())
        return false;
    const int left = int(std::floor(rect[0])), bottom = int(std::floor(rect[1]));
    const int right = int(std::ceil(rect[0] + rect[2])), top = int(std::ceil(rect[1] + rect[3]));
    int minX = right, minY = top, maxX = left, maxY = bottom;
    for (int y = bottom; y < top; ++y)
        for (int x = left; x < right; ++x)
            if (pixels[(size_t(y) * size_t(picture.width) + size_t(x)) * 4 + 3] != 0)
            {
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x + 1);
                maxY = std::max(maxY, y + 1);
            }
    if (minX >= maxX)
        return false;
    quad[0] = std::max(float(minX) - rect[0], 0.0f);
    quad[1] = std::max(float(minY) - rect[1], 0.0f);
    quad[2] = std::min(float(maxX) - rect[0], rect[2]);
    quad[3] = std::min(float(maxY) - rect[1], rect[3]);
    return true;
}
// Pixels around every packed rectangle that repeat its edge: two are enough for bilinear
// filtering at any scale the screens draw sprites at, mip maps aside.
constexpr int kPackPadding = 2;

struct PackedRect
{
    int x = 0, y = 0, width = 0, height = 0;
    bool operator<(const PackedRect& other) const
    {
        return std::tie(x, y, width, height) < std::tie(other.x, other.y, other.width, other.height);
    }
};
} // namespace

// A texture over the PNG picture its "file" field names; its size and format are the
// picture's, so the source cannot give them.
bool Builder::MakeProjectPicture(const SourceBlock& block, int classID)
{
    PictureAsset picture;
    const SourceField* file = nullptr;
    if (!ReadSourceFile(block, "picture", "Sprites/Name.png", picture.bytes, file))
        return false;
    PngDecoder decoder;
    decoder.OpenMemory(reinterpret_cast<const uint8_t*>(picture.bytes.data()), picture.bytes.size());
    if (decoder.IsFailed() || decoder.GetWidth() <= 0 || decoder.GetHeight() <= 0)
        return FailAt(m_ProjectPath, file->line, "the picture file " + file->value.text + " is not a PNG image");
    picture.width = decoder.GetWidth();
    picture.height = decoder.GetHeight();
    return AddPicture(block, classID, file, std::move(picture));
}

// The texture of a picture whose PNG bytes and size are known; the block's other fields are
// the texture's own.
bool Builder::AddPicture(const SourceBlock& block, int classID, const SourceField* file, PictureAsset picture)
{
    SourceBlock fields = block;
    fields.fields.erase(fields.fields.begin() + (file - block.fields.data()));
    const auto mipMaps = std::find_if(fields.fields.begin(), fields.fields.end(),
                                      [](const SourceField& field) { return field.name == kMipMapsField; });
    if (mipMaps != fields.fields.end())
    {
        if (mipMaps->value.kind != SourceValue::kBool)
            return FailAt(m_ProjectPath, mipMaps->line, "'mipmaps' is true or false");
        picture.mipMaps = mipMaps->value.text == "true";
        fields.fields.erase(mipMaps);
    }
    picture.texture = MakeNamedAsset(classID, block.name, block.line);
    if (!TakeFields(m_ProjectPath, fields,
                    {"m_Name", "m_Width", "m_Height", "m_CompleteImageSize", "m_TextureFormat", "m_MipMap", "m_ImageCount", "image data"},
                    m_Objects[picture.texture]))
        return false;
    m_Pictures.push_back(std::move(picture));
    return true;
}

// A texture drawn from the drawing its "drawing" field names, then stored as a picture is.
bool Builder::MakeProjectDrawing(const SourceBlock& block, int classID)
{
    SourceDocument drawing;
    const SourceField* file = nullptr;
    if (!ReadSourceDocumentField(block, kDrawingField, "drawing", "Sprites/Name.drawing", drawing, file))
        return false;
    DrawnPicture drawn;
    std::string error;
    if (!DrawPicture(drawing, drawn, error))
        return Fail(error);
    dynamic_array<uint8_t> png(kMemTempAlloc);
    if (!PngEncode(drawn.pixels.data(), drawn.width, drawn.height, drawn.width * 4, kTexFormatRGBA32, &png, &AppendBytesCallback))
        return FailAt(m_ProjectPath, file->line, "the drawing " + file->value.text + " could not be stored as a picture");
    PictureAsset picture;
    picture.bytes.assign(reinterpret_cast<const char*>(png.data()), png.size());
    picture.width = drawn.width;
    picture.height = drawn.height;
    return AddPicture(block, classID, file, std::move(picture));
}

const PictureAsset* Builder::FindPicture(size_t index) const
{
    for (const PictureAsset& picture : m_Pictures)
    {
        if (picture.texture == index)
            return &picture;
    }
    return nullptr;
}

// One level of RGBA32 pixels: sprites draw the picture at its own size.
bool Builder::DecodePicture(const PictureAsset& picture, BuiltObject& built)
{
    auto& texture = *static_cast<Texture2D*>(built.object);
    dynamic_array<uint8_t> scratch(kMemTempAlloc);
    if (!texture.InitTexture(1, 1, kTexFormatRGBA32, picture.mipMaps ? kTexInitMipMaps : 0, 1) ||
        !LoadPNGIntoTexture(texture, reinterpret_cast<const uint8_t*>(picture.bytes.data()), picture.bytes.size(), false,
                            kTexFormatRGBA32, scratch))
        return FailAt(built.path, built.line, "the picture of this texture could not be decoded");
    if (picture.mipMaps)
        texture.RebuildMipMap();
    return true;
}

// count finite numbers: one number, or a tuple of count.
bool Builder::ReadNumbers(const SourceField& field, size_t count, float* out)
{
    const bool single = count == 1 && field.value.kind == SourceValue::kNumber;
    const bool tuple = count > 1 && field.value.kind == SourceValue::kTuple && field.value.items.size() == count;
    const std::string shape = count == 1 ? "a number" : std::to_string(count) + " numbers in a tuple";
    if (!single && !tuple)
        return FailAt(m_ProjectPath, field.line, "'" + field.name + "' takes " + shape);
    for (size_t i = 0; i < count; ++i)
    {
        const SourceValue& item = single ? field.value : field.value.items[i];
        char* end = nullptr;
        out[i] = item.kind == SourceValue::kNumber ? strtof(item.text.c_str(), &end) : NAN;
        if (end == nullptr || *end != '\0' || !std::isfinite(out[i]))
            return FailAt(m_ProjectPath, field.line, "'" + field.name + "' takes " + shape);
    }
    return true;
}

// A sprite names its picture texture and may give its rectangle, pivot and scale; the rest of
// its fields are the class's own.
bool Builder::MakeProjectSprite(const SourceBlock& block, int classID)
{
    SpriteSource source;
    source.line = block.line;
    SourceBlock rest = block;
    rest.fields.clear();
    for (const SourceField& field : block.fields)
    {
        if (field.name == "texture")
        {
            if (field.value.kind != SourceValue::kReference || !field.value.member.empty())
                return FailAt(m_ProjectPath, field.line, "'texture' names a texture of the project: texture = @Name");
            source.textureName = field.value.text;
            source.textureLine = field.line;
        }
        else if (field.name == "rect")
        {
            if (!ReadNumbers(field, 4, source.rect))
                return false;
            source.hasRect = true;
        }
        else if (field.name == "pivot")
        {
            if (!ReadNumbers(field, 2, source.pivot))
                return false;
        }
        else if (field.name == "pixelsPerUnit")
        {
            if (!ReadNumbers(field, 1, &source.pixelsPerUnit))
                return false;
            if (!(source.pixelsPerUnit > 0.0f))
                return FailAt(m_ProjectPath, field.line, "'pixelsPerUnit' must be above 0");
        }
        else if (field.name == "trimmed")
        {
            if (field.value.kind != SourceValue::kBool)
                return FailAt(m_ProjectPath, field.line, "'trimmed' is true or false");
            source.trimmed = field.value.text == "true";
        }
        else
            rest.fields.push_back(field);
    }
    if (source.textureName.empty())
        return FailAt(m_ProjectPath, block.line, "a sprite names its texture: texture = @Name");
    source.sprite = MakeNamedAsset(classID, block.name, block.line);
    if (!TakeFields(m_ProjectPath, rest, {"m_Name", "m_Rect", "m_Offset", "m_PixelsToUnits", "m_RD"}, m_Objects[source.sprite]))
        return false;
    m_Sprites.push_back(std::move(source));
    return true;
}

// A picture that several sprites cut up is laid out anew: each rectangle on its own, apart from
// the others by a border that repeats its edge pixels outwards, so that filtering at a sprite's
// edge never reads a neighbour's pixels. The rectangles go onto shelves, tallest first, as wide
// as the picture was (or the widest rectangle); each sprite's rectangle moves to its place.
// Pictures cut at fractions of a pixel, or with one sprite or none, stay as they are.
bool Builder::PackSpritePictures()
{
    for (PictureAsset& picture : m_Pictures)
    {
        const std::string& name = m_Objects[picture.texture].object->GetName();
        std::vector<SpriteSource*> cuts;
        bool whole = true;
        for (SpriteSource& source : m_Sprites)
        {
            if (source.textureName != name || !source.hasRect)
                continue;
            cuts.push_back(&source);
            for (float value : source.rect)
                whole = whole && value == std::floor(value);
            whole = whole && source.rect[0] >= 0 && source.rect[1] >= 0 && source.rect[2] > 0 && source.rect[3] > 0 &&
                    source.rect[0] + source.rect[2] <= float(picture.width) && source.rect[1] + source.rect[3] <= float(picture.height);
        }
        if (cuts.size() < 2 || !whole)
            continue;
        std::map<PackedRect, PackedRect> places;
        for (const SpriteSource* source : cuts)
            places[{int(source->rect[0]), int(source->rect[1]), int(source->rect[2]), int(source->rect[3])}] = {};
        std::vector<PackedRect> order;
        int shelfWidth = picture.width;
        for (const auto& [from, to] : places)
        {
            order.push_back(from);
            shelfWidth = std::max(shelfWidth, from.width + 2 * kPackPadding);
        }
        std::stable_sort(order.begin(), order.end(), [](const PackedRect& a, const PackedRect& b) { return a.height > b.height; });
        int x = 0, y = 0, shelfHeight = 0;
        for (const PackedRect& from : order)
        {
            const int width = from.width + 2 * kPackPadding, height = from.height + 2 * kPackPadding;
            if (x + width > shelfWidth)
            {
                x = 0;
                y += shelfHeight;
                shelfHeight = 0;
            }
            places[from] = {x + kPackPadding, y + kPackPadding, from.width, from.height};
            x += width;
            shelfHeight = std::max(shelfHeight, height);
        }
        const int packedHeight = y + shelfHeight;
        const std::vector<uint8_t> pixels = DecodePixels(picture);
        if (pixels.empty())
            return FailAt(m_ProjectPath, cuts.front()->textureLine, "the picture of texture " + name + " could not be decoded");
        std::vector<uint8_t> packed(size_t(shelfWidth) * size_t(packedHeight) * 4, 0);
        for (const auto& [from, to] : places)
        {
            for (int row = -kPackPadding; row < to.height + kPackPadding; ++row)
                for (int column = -kPackPadding; column < to.width + kPackPadding; ++column)
                {
                    const int sourceX = from.x + std::clamp(column, 0, from.width - 1);
                    const int sourceY = from.y + std::clamp(row, 0, from.height - 1);
                    memcpy(&packed[(size_t(to.y + row) * shelfWidth + size_t(to.x + column)) * 4],
                           &pixels[(size_t(sourceY) * picture.width + size_t(sourceX)) * 4], 4);
                }
        }
        dynamic_array<uint8_t> png(kMemTempAlloc);
        if (!PngEncode(packed.data(), shelfWidth, packedHeight, shelfWidth * 4, kTexFormatRGBA32, &png, &AppendBytesCallback))
            return FailAt(m_ProjectPath, cuts.front()->textureLine, "the packed picture of texture " + name + " could not be stored");
        picture.bytes.assign(reinterpret_cast<const char*>(png.data()), png.size());
        picture.width = shelfWidth;
        picture.height = packedHeight;
        for (SpriteSource* source : cuts)
        {
            const PackedRect& to = places[{int(source->rect[0]), int(source->rect[1]), int(source->rect[2]), int(source->rect[3])}];
            source->rect[0] = float(to.x);
            source->rect[1] = float(to.y);
        }
    }
    return true;
}

// Each sprite's stored rectangle, pivot offset (in pixels from the rectangle's centre), scale
// and render data: its texture and one quad around the pivot (over its visible pixels only when
// trimmed), in units.
bool Builder::DressSprites()
{
    if (!PackSpritePictures())
        return false;
    for (const SpriteSource& source : m_Sprites)
    {
        const PictureAsset* picture = nullptr;
        for (const PictureAsset& candidate : m_Pictures)
        {
            if (source.textureName == m_Objects[candidate.texture].object->GetName())
                picture = &candidate;
        }
        if (picture == nullptr)
            return FailAt(m_ProjectPath, source.textureLine, "no texture made from a picture file is named " + source.textureName);
        const float width = float(picture->width);
        const float height = float(picture->height);
        const float full[4] = {0.0f, 0.0f, width, height};
        const float* rect = source.hasRect ? source.rect : full;
        if (!(rect[2] > 0.0f && rect[3] > 0.0f && rect[0] >= 0.0f && rect[1] >= 0.0f && rect[0] + rect[2] <= width &&
              rect[1] + rect[3] <= height))
            return FailAt(m_ProjectPath, source.line,
                          "the sprite's rectangle does not fit its " + std::to_string(picture->width) + " x " +
                              std::to_string(picture->height) + " texture");
        const float ppu = source.pixelsPerUnit;
        const float pivotX = source.pivot[0] * rect[2];
        const float pivotY = source.pivot[1] * rect[3];
        // The quad's extent inside the rectangle, in pixels from its lower-left corner.
        float quad[4] = {0.0f, 0.0f, rect[2], rect[3]};
        if (source.trimmed && !TrimToVisiblePixels(DecodePixels(*picture), *picture, rect, quad))
            return FailAt(m_ProjectPath, source.line, "the trimmed sprite's rectangle has no visible pixel");
        const float x0 = (quad[0] - pivotX) / ppu, x1 = (quad[2] - pivotX) / ppu;
        const float y0 = (quad[1] - pivotY) / ppu, y1 = (quad[3] - pivotY) / ppu;
        std::vector<SourceValue> vertices;
        const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        for (const auto& corner : corners)
            vertices.push_back(TupleValue({TupleValue({FloatValue(corner[0]), FloatValue(corner[1]), FloatValue(0.0f)})}));
        std::vector<SourceValue> indices;
        for (const char* index : {"0", "1", "2", "2", "3", "0"})
            indices.push_back(NumberValue(index));
        const SourceValue rectValue = TupleValue({FloatValue(rect[0]), FloatValue(rect[1]), FloatValue(rect[2]), FloatValue(rect[3])});
        SourceValue renderData;
        renderData.kind = SourceValue::kStruct;
        renderData.fields.emplace_back("texture", ObjectValue(m_Objects[picture->texture].instanceID));
        renderData.fields.emplace_back("vertices", ListValue(std::move(vertices)));
        renderData.fields.emplace_back("indices", ListValue(std::move(indices)));
        renderData.fields.emplace_back("textureRect", rectValue);
        // Texture pixel of a vertex: its position in units times the scale, from the pivot.
        renderData.fields.emplace_back("uvTransform", TupleValue({FloatValue(ppu), FloatValue(rect[0] + pivotX), FloatValue(ppu),
                                                                  FloatValue(rect[1] + pivotY)}));
        BuiltObject& sprite = m_Objects[source.sprite];
        sprite.fields.push_back(MakeField("m_Rect", rectValue));
        sprite.fields.push_back(MakeField("m_Offset", TupleValue({FloatValue(pivotX - rect[2] * 0.5f), FloatValue(pivotY - rect[3] * 0.5f)})));
        sprite.fields.push_back(MakeField("m_PixelsToUnits", FloatValue(ppu)));
        sprite.fields.push_back(MakeField("m_RD", renderData));
    }
    return true;
}
