/*
 * Packs a set of textures into one atlas texture and reports where each landed as fractions of the
 * atlas size. PackTextures removes nulls and duplicates, then PackTexturesImpl surveys the inputs,
 * places them in an AtlasNode tree, allocates the atlas and copies the pixels. The copy mode
 * picked by the survey steers all later stages: it aligns the tree to 4-pixel blocks, sets the
 * atlas format and selects CopyBlocks or the blitting loop. Placement can still drop it to a pixel
 * copy, so the format is chosen only afterwards. Placements are pointers into the tree, so the
 * root has to outlive the copying.
 */
#include "Runtime/Textures/Sprites/TextureAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Packing rounds that shrink every texture before packing gives up.
constexpr int kMaxShrinkRounds = 100;

// The smallest power of two not below value (1 for anything up to 1).
int64_t NextPowerOfTwo(int64_t value)
{
    int64_t result = 1;
    // Doubles from 1, so 100 gives 128 and 128 stays 128.
    while (result < value)
        result *= 2;
    return result;
}

// A side above maximum halves until it fits; sides of 9 or less halve once at most.
int ReduceToMaximum(int side, int maximum, bool& reduced)
{
    // A side of 5000 with a maximum of 2048 goes 2500, then 1250. The flag is only ever set, never
    // reset, so one variable can gather the result for both width and height.
    while (side > maximum && side >= 5)
    {
        const int before = side;
        side /= 2;
        reduced = true;
        if (before <= 9)
            break;
    }
    return side;
}

// A texture with the size it takes up in the atlas, which is smaller than its own size once it was
// reduced or shrunk. The node belongs to the packing tree and is valid only until the root is
// replaced.
struct PackedTexture
{
    Texture2D* texture;
    int width;
    int height;
    AtlasNode* node = nullptr;
};
} // namespace

// Recurses only into left children and loops through right ones. At a free leaf it cuts along the
// axis with more room, goes on with the first piece and cuts that along the other axis if needed.
// A 64x32 rectangle with padding 2 in an empty 256x256 node first gets a 256x34 strip, then a
// 66x34 leaf, which is marked used.
AtlasNode* AtlasNode::Insert(bool multipleOf4, float rectWidth, float rectHeight, float padding)
{
    AtlasNode* node = this;
    for (;;)
    {
        // Both children are created together, so a left child alone tells that the node is split.
        if (node->left != nullptr)
        {
            if (AtlasNode* placed = node->left->Insert(multipleOf4, rectWidth, rectHeight, padding))
                return placed;
            node = node->right.get();
            continue;
        }
        // The half pixel absorbs float rounding: with padding 2 a leaf 64 wide takes a rectangle
        // of 62 but not one of 63.
        if (node->used || node->width - padding + 0.5f < rectWidth || node->height - padding + 0.5f < rectHeight)
            return nullptr;
        const float spareWidth = node->width - rectWidth;
        const float spareHeight = node->height - rectHeight;
        // A leaf this close in size is taken whole instead of being cut into slivers. It may
        // therefore be larger than the rectangle plus padding, and users of the node must not take
        // its size for the texture's.
        if ((spareWidth <= 2.0f * padding && spareHeight <= 2.0f * padding) || (multipleOf4 && spareWidth < 4.0f && spareHeight < 4.0f))
        {
            node->used = true;
            return node;
        }
        int splitWidth = int(rectWidth + padding);
        int splitHeight = int(rectHeight + padding);
        if (multipleOf4)
        {
            // Rounds up to whole blocks, 35 becoming 36. The first child still gets the unrounded
            // 35, and the odd pixel belongs to neither child. As the root starts at 0, every
            // position in the tree stays a multiple of 4.
            splitWidth = (splitWidth + 3) & ~3;
            splitHeight = (splitHeight + 3) & ~3;
        }
        node->left = std::make_unique<AtlasNode>();
        node->right = std::make_unique<AtlasNode>();
        AtlasNode& first = *node->left;
        AtlasNode& second = *node->right;
        if (spareWidth > spareHeight)
        {
            first.x = node->x;
            first.y = node->y;
            first.width = rectWidth + padding;
            first.height = node->height;
            second.x = node->x + float(splitWidth);
            second.y = node->y;
            second.width = node->width - float(splitWidth);
            second.height = node->height;
        }
        else
        {
            first.x = node->x;
            first.y = node->y;
            first.width = node->width;
            first.height = rectHeight + padding;
            second.x = node->x;
            second.y = node->y + float(splitHeight);
            second.width = node->width;
            second.height = node->height - float(splitHeight);
        }
        // The first piece is exactly the rectangle plus padding along the cut axis, so it passes
        // the fit test on the next turn.
        node = &first;
    }
}

bool Texture2D::PackTextures(int maximumAtlasSize, int textureCount, Texture2D* const* textures, Rectf* outRects, int padding,
                             bool rebuildMipMaps, bool makeNoLongerReadable)
{
    const int maximum = std::min(maximumAtlasSize, GetGraphicsCaps().maxTextureSize);
    // Each texture is packed once, however often it is given.
    std::vector<Texture2D*> distinct;
    // Maps each input to its entry in distinct, with -1 for null. Inputs A, null, A, B give
    // distinct A, B and indices 0, -1, 0, 1.
    std::vector<int> distinctIndex(size_t(std::max(textureCount, 0)), -1);
    for (int i = 0; i < textureCount; ++i)
    {
        if (textures[i] == nullptr)
        {
            outRects[i] = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
            continue;
        }
        auto found = std::find(distinct.begin(), distinct.end(), textures[i]);
        distinctIndex[size_t(i)] = int(found - distinct.begin());
        if (found == distinct.end())
            distinct.push_back(textures[i]);
    }
    if (!distinct.empty())
    {
        // Results go to a temporary array first, so a failed packing leaves the caller's
        // rectangles for non-null textures as they were.
        std::vector<Rectf> rects(distinct.size());
        if (!PackTexturesImpl(maximum, int(distinct.size()), distinct.data(), rects.data(), padding, false))
            return false;
        for (int i = 0; i < textureCount; ++i)
        {
            if (distinctIndex[size_t(i)] >= 0)
                outRects[i] = rects[size_t(distinctIndex[size_t(i)])];
        }
    }
    // Reached even when every input was null; the texture then keeps its present contents and the
    // call still succeeds.
    if (rebuildMipMaps)
        RebuildMipMapAndUpload(makeNoLongerReadable);
    return true;
}

namespace
{
// What the textures allow: a block copy while every texture is DXT1 or DXT5, none was reduced and
// all or none have mip maps (DXT1 is expanded into DXT5 blocks when both come), otherwise a pixel
// copy; a 16-bit atlas when every texture is 16-bit.
struct AtlasSurvey
{
    // Starts at DXT1 and moves only one way: a DXT5 texture raises 1 to 2, and anything that rules
    // out a block copy sets 0, which no later texture can undo.
    int copyMode = 1; // 0 pixel copy, 1 DXT1 blocks, 2 DXT5 blocks
    bool all16Bit = true;
    bool anyMipMaps = false;
    bool allMipMaps = true;
    int64_t totalArea = 0;
};

AtlasSurvey SurveyTextures(Texture2D* const* textures, int textureCount, int maximum, std::vector<PackedTexture>& packed)
{
    AtlasSurvey survey;
    for (int i = 0; i < textureCount; ++i)
    {
        Texture2D* texture = textures[i];
        bool reduced = false;
        PackedTexture entry{texture, ReduceToMaximum(texture->GetDataWidth(), maximum, reduced),
                            ReduceToMaximum(texture->GetDataHeight(), maximum, reduced)};
        if (reduced)
            survey.copyMode = 0;
        // A texture without CPU data counts as ARGB32, which forces a pixel copy. CopyBlocks
        // relies on this, as it reads the texture data without checking for null.
        const int format = texture->GetTextureData() != nullptr ? texture->GetTextureFormat() : kTexFormatARGB32;
        if (format == kTexFormatDXT5)
            survey.copyMode = survey.copyMode == 1 ? 2 : survey.copyMode;
        else if (format != kTexFormatDXT1)
            survey.copyMode = 0;
        survey.all16Bit = survey.all16Bit && (format == kTexFormatARGB4444 || format == kTexFormatRGBA4444) && texture->GetTextureData() != nullptr;
        survey.anyMipMaps = survey.anyMipMaps || texture->HasMipMap();
        survey.allMipMaps = survey.allMipMaps && texture->HasMipMap();
        // Uses the reduced sizes, in 64 bits because the sum over many large textures can exceed
        // an int.
        survey.totalArea += int64_t(entry.width) * entry.height;
        packed.push_back(entry);
    }
    if (survey.anyMipMaps && !survey.allMipMaps)
        survey.copyMode = 0;
    return survey;
}

// Places the textures, largest first, in a tree over width by height, growing the atlas until they
// fit; at the maximum size every texture shrinks instead, which rules out a block copy. False when
// they still do not fit after the last round. The placements point into root.
bool PlaceTextures(std::vector<PackedTexture>& packed, int maximum, int padding, int& copyMode, int& width, int& height, AtlasNode& root)
{
    int shrinkRounds = 0;
    for (;;)
    {
        // Replacing the root frees the whole previous tree, so node pointers from the last attempt
        // are dead. Each attempt starts again from the first entry, and success means every
        // pointer was set anew.
        root = AtlasNode();
        root.width = float(width);
        root.height = float(height);
        bool placedAll = true;
        for (PackedTexture& entry : packed)
        {
            entry.node = root.Insert(copyMode != 0, float(entry.width), float(entry.height), float(padding));
            if (entry.node == nullptr)
            {
                placedAll = false;
                break;
            }
        }
        if (placedAll)
            break;
        // Grow the shorter side, never past the maximum; at the maximum shrink every texture.
        if (width == maximum && height == maximum)
        {
            for (PackedTexture& entry : packed)
            {
                // Sides go 100, 75, 56 over successive rounds. A texture with either side below 5
                // keeps its size, so neither side shrinks to nothing.
                if (entry.width >= 5 && entry.height >= 5)
                {
                    entry.width = entry.width * 3 / 4;
                    entry.height = entry.height * 3 / 4;
                }
            }
            // The sizes no longer match the stored blocks. The next attempt also stops aligning
            // positions to 4 pixels.
            copyMode = 0;
            if (++shrinkRounds >= kMaxShrinkRounds)
                return false;
        }
        else if (width == maximum)
            height = std::min(height * 2, maximum);
        else if (height == maximum)
            width = std::min(width * 2, maximum);
        else if (width >= height)
            height = std::min(height * 2, maximum);
        else
            width = std::min(width * 2, maximum);
    }
    return true;
}

// The atlas's format: the blocks' own for a block copy, else 16 bits where every texture has them
// and the device takes them, else 32.
int AtlasFormat(int copyMode, bool all16Bit)
{
    // Only a pixel copy reaches the 16-bit choices, since a 16-bit texture has already cleared the
    // copy mode in the survey.
    int format = kTexFormatARGB32;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (copyMode == 1)
        format = kTexFormatDXT1;
    else if (copyMode == 2)
        format = kTexFormatDXT5;
    else if (all16Bit && caps.supportsTextureFormat[kTexFormatARGB4444])
        format = kTexFormatARGB4444;
    else if (all16Bit && caps.supportsTextureFormat[kTexFormatRGBA4444])
        format = kTexFormatRGBA4444;
    return format;
}

// Copies each texture's blocks to its place, level by level while the place stays on whole blocks.
void CopyBlocks(const std::vector<PackedTexture>& packed, int format, int width, int height, int atlasLevels, uint8_t* atlasData)
{
    const int blockBytes = format == kTexFormatDXT1 ? 8 : 16;
    for (const PackedTexture& entry : packed)
    {
        const int levels = std::min(entry.texture->CountDataMipmaps(), atlasLevels);
        const int sourceFormat = entry.texture->GetTextureFormat();
        const uint8_t* source = entry.texture->GetTextureData()->GetData();
        uint8_t* destination = atlasData;
        int x = int(entry.node->x), y = int(entry.node->y);
        int nodeWidth = int(entry.node->width), nodeHeight = int(entry.node->height);
        int sourceWidth = entry.texture->GetDataWidth(), sourceHeight = entry.texture->GetDataHeight();
        int atlasWidth = width, atlasHeight = height;
        for (int level = 1;; ++level)
        {
            // Blocks per row times block row, plus block column. In a 256-wide atlas, x 64 and y
            // 32 give 256 * 8 / 4 + 16 = block 528, at byte 4224 for DXT1.
            uint8_t* target = destination + (int64_t(atlasWidth) * (y / 4) / 4 + x / 4) * blockBytes;
            // The formats differ only when a DXT1 texture goes into a DXT5 atlas.
            if (sourceFormat == format)
                CopyCompressedBlocksPadded(format, source, sourceWidth, sourceHeight, target, atlasWidth, atlasHeight, false);
            else
                ExpandToAlphaBlocks(source, sourceWidth, sourceHeight, target, atlasWidth, atlasHeight);
            // Levels lie one after another in both buffers, so each pointer moves by the size of
            // its own level, before the sizes are halved below.
            source += CalculateImageSize(sourceWidth, sourceHeight, sourceFormat);
            destination += CalculateImageSize(atlasWidth, atlasHeight, format);
            x /= 2;
            y /= 2;
            // A block can't be written at a position that is not a multiple of 4. A texture at x
            // 64, y 0 copies at 64, 32, 16, 8 and 4 if its size and level count allow, and stops
            // when x becomes 2.
            if (x % 4 != 0 || y % 4 != 0 || nodeWidth < 8 || nodeHeight < 8 || level >= levels)
                break;
            nodeWidth /= 2;
            nodeHeight /= 2;
            sourceWidth = std::max(sourceWidth / 2, 4);
            sourceHeight = std::max(sourceHeight / 2, 4);
            atlasWidth = std::max(atlasWidth / 2, 4);
            atlasHeight = std::max(atlasHeight / 2, 4);
        }
    }
}
} // namespace

bool Texture2D::PackTexturesImpl(int maximumAtlasSize, int textureCount, Texture2D* const* textures, Rectf* outRects, int padding,
                                 bool extraMipMaps)
{
    const int maximum = std::max(maximumAtlasSize, 8);
    std::vector<PackedTexture> packed;
    AtlasSurvey survey = SurveyTextures(textures, textureCount, maximum, packed);
    const bool atlasMipMaps = survey.anyMipMaps || extraMipMaps;

    // Large textures go first, while the free space is least broken up. This loses the caller's
    // order, which is why the rectangles are matched back by pointer below.
    std::sort(packed.begin(), packed.end(), [](const PackedTexture& a, const PackedTexture& b) {
        return int64_t(a.width) * a.height > int64_t(b.width) * b.height;
    });

    // The first guess is the smallest near-square that holds the total area. Four 100x100 textures
    // cover 40000 pixels: the root is 200, so width is 256, and 40000 / 256 = 156 makes height 256
    // too. PlaceTextures grows it if padding or shape get in the way.
    int width = int(std::min<int64_t>(maximum, NextPowerOfTwo(int64_t(std::sqrt(double(survey.totalArea))))));
    int height = int(std::min<int64_t>(maximum, NextPowerOfTwo(survey.totalArea / width)));
    AtlasNode root;
    if (!PlaceTextures(packed, maximum, padding, survey.copyMode, width, height, root))
        return false;

    for (const PackedTexture& entry : packed)
    {
        // Finds the first match only, so each texture may appear just once in the input;
        // PackTextures ensures that.
        const int index = int(std::find(textures, textures + textureCount, entry.texture) - textures);
        const float x = entry.node->x;
        const float y = entry.node->y;
        const float w = float(width);
        const float h = float(height);
        // Covers the texture without its padding: one 128 wide at x 64 in a 512-wide atlas gets x
        // 0.125 and width 0.25.
        outRects[index] = Rectf(x / w, y / h, (float(entry.width) + x) / w - x / w, (float(entry.height) + y) / h - y / h);
    }

    const int format = AtlasFormat(survey.copyMode, survey.all16Bit);
    if (!InitTexture(width, height, format, atlasMipMaps ? kTexInitMipMaps : 0, 1))
    {
        ErrorString("Unable to init atlas texture");
        return false;
    }
    // The data pointer is fetched after this call because the clear and the copies below write
    // straight through it.
    UnshareTextureData();
    SharedTextureData* atlasData = GetTextureData();
    // Padding and unused space are not written by the copies, so they keep these zeros.
    memset(atlasData->GetData(), 0, atlasData->GetDataSize());

    if (survey.copyMode != 0)
    {
        CopyBlocks(packed, format, width, height, CountDataMipmaps(), atlasData->GetData());
        return true;
    }
    // Otherwise each texture's levels are blitted to its place; a block-compressed level is decoded
    // first.
    Image extracted;
    for (const PackedTexture& entry : packed)
    {
        const int levels = std::min(entry.texture->CountDataMipmaps(), CountDataMipmaps());
        int x = int(entry.node->x), y = int(entry.node->y);
        // Takes the padding off the leaf again and caps the result at the packed size, since
        // Insert may hand out a leaf with room to spare.
        int rectWidth = std::min(std::max(1, int(entry.node->width - float(padding))), entry.width);
        int rectHeight = std::min(std::max(1, int(entry.node->height - float(padding))), entry.height);
        int packWidth = entry.width, packHeight = entry.height;
        for (int level = 0; level < levels; ++level)
        {
            ImageReference atlasLevel;
            GetWriteImageReference(atlasLevel, 0, level);
            ImageReference target = atlasLevel.ClipImage(x, y, rectWidth, rectHeight);
            int levelWidth, levelHeight;
            const uint8_t* levelData = entry.texture->GetLevelData(0, level, levelWidth, levelHeight);
            const int sourceFormat = levelData != nullptr ? entry.texture->GetTextureFormat() : kTexFormatARGB32;
            // The blitter reads no block-compressed level: those are extracted (decoded) instead.
            if (levelData != nullptr && !IsAnyCompressedTextureFormat(sourceFormat))
            {
                const ImageReference source(levelWidth, levelHeight, GetRowBytesFromWidthAndFormat(levelWidth, sourceFormat), sourceFormat,
                                            const_cast<uint8_t*>(levelData));
                // The sizes differ when the texture was reduced or shrunk for packing, and the
                // blit then has to scale.
                target.BlitImage(source, rectWidth == levelWidth && rectHeight == levelHeight ? 0 : 2);
            }
            else
            {
                extracted.SetImage(packWidth, packHeight, kTexFormatRGBA32, false);
                // A texture that cannot give its pixels leaves its place cleared rather than showing
                // whatever the scratch image held.
                if (entry.texture->ExtractImage(extracted, 0))
                    target.BlitImage(extracted, rectWidth == packWidth && rectHeight == packHeight ? 0 : 2);
            }
            // Position and size halve with each level to follow the atlas's own mip chain. The
            // scratch image size stops at 1 so that it is never empty.
            x /= 2;
            y /= 2;
            rectWidth /= 2;
            rectHeight /= 2;
            packWidth = std::max(packWidth / 2, 1);
            packHeight = std::max(packHeight / 2, 1);
        }
    }
    return true;
}

void Texture2D::RebuildMipMapAndUpload(bool makeNoLongerReadable)
{
    // A block-compressed atlas keeps the levels that CopyBlocks put there; only other formats have
    // theirs rebuilt from the top level.
    if (GetTextureData() == nullptr || !IsAnyCompressedTextureFormat(GetTextureFormat()))
        RebuildMipMap();
    if (makeNoLongerReadable)
    {
        // As Apply does: the CPU copy goes after the upload and the device copy stays.
        m_IsReadable = false;
        m_KeptOnDevice = true;
    }
    // Comes last so that it works with the rebuilt levels and the flags set above.
    AwakeAfterLoad(kDefaultAwakeFromLoad);
}
