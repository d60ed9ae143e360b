/*
 * Builds the engine's stock textures in code and keeps them reachable through instance IDs. Create
 * makes each object, fills its texels, uploads it and stores its ID in s_Slots; it then derives
 * the per-dimension table and calls BindToDevice, which points the device's built-in slots at the
 * textures. The getters resolve the same IDs, so they give null until Create has run. Most 2D
 * textures pass through CreateHiddenTexture2D, whose fixed texel order also makes the
 * random-rotation pattern repeatable. AssignTextureToSlot keeps a slot, its owner's user list and
 * the related shader vectors in step.
 */
#include "Runtime/Textures/BuiltinTextures.h"

#include <cmath>
#include <cstring>

#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/TextureDecodeValues.h"

namespace
{
// Colour space given to the creation helpers: constant colours use kSRGB, while the normal map,
// the ramp and the lookup tables use kLinear because their bytes are data.
enum
{
    kLinear = 0,
    kSRGB = 1
};

// Instance IDs rather than pointers, so a destroyed texture leaves no dangling address here. An ID
// of 0 means not created, and ResolveTexture turns it into null.
struct BuiltinTextureSlots
{
    InstanceID normalMap = 0, white = 0, black = 0, randomRotation = 0, red = 0, grey = 0, grayscaleRamp = 0, halo = 0,
               attenuation = 0, blackCube = 0, default2D = 0, default3D = 0, defaultCube = 0, ditherMask2D = 0, ditherMask3D = 0,
               nhxRoughness = 0;
};
BuiltinTextureSlots s_Slots;
// Device texture IDs indexed by dimension, written at the end of Create. Entries that Create does
// not set stay 0.
TextureID s_DefaultTextureByDimension[6] = {};

// The xorshift-128 generator behind "ZolvaRandomRotation"; each word after the first is
// 1812433253 times the previous plus 1.
struct RotationRandom
{
    // The four state words must not all be 0, or each later output would be 0 as well.
    uint32_t x = 0, y = 1, z = 0x6C078966u, w = 0x714ACB3Fu;

    // Shifts the state along by one word and returns the new last word. With the seeds above the
    // first t is 0, so the first result is 0x714ACB3F ^ (0x714ACB3F >> 19) = 0x714AC516.
    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};

// Reinterprets the bits through memcpy, which avoids an aliasing violation and lets a constant be
// given to its last bit.
float FloatFromBits(uint32_t bits)
{
    float value;
    memcpy(&value, &bits, 4);
    return value;
}

// Clamps to 0..1, then rounds to the nearest of 256 steps: 0.5 gives 127.5 + 0.5 = 128.
uint8_t ToByte(float value)
{
    if (value < 0.0f)
        return 0;
    if (value > 1.0f)
        return 255;
    return uint8_t(value * 255.0f + 0.5f);
}

// The 16-bit counterpart of ToByte: 0.5 gives 32767.5 + 0.5 = 32768.
uint16_t ToWord(float value)
{
    if (value < 0.0f)
        return 0;
    if (value > 1.0f)
        return 65535;
    return uint16_t(value * 65535.0f + 0.5f);
}

// One texel of a specular lookup: x selects the base of a power and y its exponent n, and the
// normalised result is stored gamma-encoded. width must be above 1, since the column is divided by
// width - 1.
float ComputeNHxRoughness(int x, int y, int width, int height)
{
    const float twoPi = 6.28318530717958647692f;
    // The fourth root spends more columns on bases near 1, where a high exponent changes fastest.
    const float base = std::pow(float(x) / float(width - 1), 0.25f);
    // Subtracting 0.5 keeps r below 1 in the last row: with 64 rows, row 63 gives 63 / 63.5 =
    // 0.992.
    const float r = float(y) / (float(height) - 0.5f);
    // The argument stays between 0.03 and 0.998, so p is negative and never 0, and the divisions
    // by p below are defined. For 64 rows n runs from about 3 million in row 0 down to about 1.1
    // in row 63.
    const float p = std::log2((1.0f - r) * 0.968f + 0.03f);
    const float n = (10.0f / p) * (10.0f / p) * 0.25f;
    float v = (n + 2.0f) / twoPi * std::pow(base, n) / FloatFromBits(0x43DEDC69u);
    v = std::min(std::max(v, 0.0f), 1.0f);
    // The piecewise sRGB encoding curve. After the clamp the last branch is reached only by v = 1,
    // which it leaves at 1.
    if (v <= 0.0f)
        v = 0.0f;
    else if (v <= 0.0031308f)
        v = 12.92f * v;
    else if (v < 1.0f)
        v = 1.055f * std::pow(v, 0.41666f) - 0.055f;
    else
        v = std::pow(v, 0.45454547f);
    // Fades the last column towards 0 in the rows with the highest exponents. With 64 rows this
    // touches rows 0 to 3: row 0 is multiplied by 0, row 1 by 0.315 and row 3 by 0.945.
    if (r <= 0.05f && x >= width - 1)
        v *= r / 0.05f;
    return v;
}

// Produces an object that did not come from a file, so defaults and the awake call are applied by
// hand, in that order. The cast is unchecked: classID must name T or a class derived from it.
template<class T>
T* CreateHiddenObject(int classID)
{
    T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    object->SetDefaults();
    object->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    object->SetHideFlags(Object::kHideAndDontSave);
    return object;
}

// The file's fills are lambdas of (texel, x, y, width, height).
template<class Fill>
Texture2D* CreateFilledTexture2D(const char* name, int width, int height, int format, Fill fill, int colorSpace, bool mips)
{
    // A lambda without captures converts to the plain function pointer that CreateHiddenTexture2D
    // takes, and the real fill travels as userData. Passing the address of the local fill works
    // because all calls to it happen before CreateHiddenTexture2D returns.
    const HiddenTextureFill callFill = [](Texture2D&, uint8_t* texel, int x, int y, int w, int h, void* userData) {
        (*static_cast<Fill*>(userData))(texel, x, y, w, h);
    };
    return CreateHiddenTexture2D(name, width, height, format, callFill, &fill, colorSpace, mips);
}

// The four colour bytes are copied as they stand, in R, G, B, A order, with no colour-space
// conversion; colorSpace only labels them.
Texture2D* CreateConstantTexture2D(const char* name, int size, const uint8_t (&color)[4], int colorSpace, bool mips)
{
    return CreateFilledTexture2D(
        name, size, size, kTexFormatRGBA32, [&](uint8_t* texel, int, int, int, int) { memcpy(texel, color, 4); },
        colorSpace, mips);
}

// Wrap mode 1 is clamp. The setting takes effect through ApplySettings, so changing the field
// alone is not enough.
void ClampAndApply(Texture& texture)
{
    texture.GetSettings().m_WrapMode = 1;
    texture.ApplySettings();
}

// The built-in cube maps are constant, so their fill needs no texel direction.
Cubemap* CreateHiddenCubemap(const char* name, int size, const uint8_t (&color)[4], int colorSpace)
{
    // size must be a power of two, because Cubemap::InitTexture refuses other sizes and the fill
    // below needs the storage it sets up.
    Cubemap* cube = CreateHiddenObject<Cubemap>(kCubemapClassID);
    cube->InitTexture(size, size, kTexFormatRGBA32, 0, 6);
    cube->SetStoredColorSpaceNoDirty(colorSpace);
    cube->SetName(name);
    SharedTextureData* data = cube->GetTextureData();
    // Faces lie GetImageSize bytes apart, and the texels of a face are packed at 4 bytes each to
    // match RGBA32.
    for (int face = 0; face < 6; ++face)
        for (int texel = 0; texel < size * size; ++texel)
            memcpy(data->GetData() + int64_t(face) * data->GetImageSize() + texel * 4, color, 4);
    cube->UpdateImageDataDontTouchMipmap();
    ClampAndApply(*cube);
    return cube;
}

// texels must supply as many bytes as GetDataSize reports for the given size and format, because
// the copy takes its length from the texture and not from the caller.
Texture3D* CreateHiddenTexture3D(const char* name, int width, int height, int depth, int format, const uint8_t* texels, int colorSpace)
{
    Texture3D* texture = CreateHiddenObject<Texture3D>(kTexture3DClassID);
    texture->InitTexture(width, height, depth, format, false);
    texture->SetStoredColorSpaceNoDirty(colorSpace);
    texture->SetName(name);
    memcpy(texture->GetData(), texels, texture->GetDataSize());
    texture->Apply(false);
    return texture;
}

// Sixteen 4 x 4 patterns, pattern p in bytes 16p to 16p + 15.
void MakeDitherPatterns(uint8_t (&patterns)[256])
{
    // The rank at which a cell switches on. Ranks 0 to 7 occur once each; the eight cells marked 9
    // never switch on in patterns 0 to 7, since p stays below 9.
    const int kOrder[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    for (int p = 0; p < 8; ++p)
        for (int j = 0; j < 16; ++j)
        {
            // Pattern p has p cells set: pattern 3 sets ranks 0, 1 and 2, which are cells 0, 10
            // and 8.
            patterns[16 * p + j] = kOrder[j] < p ? 255 : 0;
            // The upper half holds the inverses, so pattern 15 - p has 16 - p cells set. The count
            // therefore goes from 7 in pattern 7 to 9 in pattern 8, and pattern 15 is fully set.
            patterns[16 * (15 - p) + j] = kOrder[j] < p ? 0 : 255;
        }
}

// The same 256 bytes serve both layouts at one byte per texel: the 2D mask stacks pattern p in
// rows 4p to 4p + 3, and the 3D mask holds it as depth slice p.
void CreateDitherMasks()
{
    uint8_t patterns[256];
    MakeDitherPatterns(patterns);
    Texture2D* mask2D = CreateHiddenObject<Texture2D>(kTexture2DClassID);
    mask2D->InitTexture(4, 64, kTexFormatAlpha8, 0, 1);
    mask2D->SetName("ZolvaDitherMask2D");
    mask2D->GetSettings().m_Aniso = 0;
    mask2D->GetSettings().m_FilterMode = 0;
    mask2D->ApplySettings();
    // The data pointer is fetched after the unshare, so the copy goes into the block this texture
    // holds from then on.
    mask2D->UnshareTextureData();
    memcpy(mask2D->GetTextureData()->GetData(), patterns, sizeof(patterns));
    s_Slots.ditherMask2D = mask2D->GetInstanceID();

    // Without 3D support ditherMask3D keeps its ID of 0, and BindToDevice then clears the slot
    // that would use it.
    if (GetGraphicsCaps().has3DTextures)
    {
        Texture3D* mask3D = CreateHiddenObject<Texture3D>(kTexture3DClassID);
        mask3D->InitTexture(4, 4, 16, kTexFormatAlpha8, false);
        mask3D->SetName("ZolvaDitherMask3D");
        mask3D->GetSettings().m_Aniso = 0;
        mask3D->GetSettings().m_FilterMode = 0;
        mask3D->ApplySettings();
        memcpy(mask3D->GetData(), patterns, sizeof(patterns));
        mask3D->Apply(false);
        s_Slots.ditherMask3D = mask3D->GetInstanceID();
    }
    mask2D->UpdateImageData();
}

// Tries the live objects first and asks the loader only when that finds nothing. The cast is
// unchecked, so only IDs of textures may be passed.
Texture* ResolveTexture(InstanceID instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID, 0);
    if (object == nullptr)
        object = Object::LoadObjectByInstanceID(instanceID);
    return static_cast<Texture*>(object);
}

TextureID TextureIDOf(InstanceID instanceID)
{
    Texture* texture = ResolveTexture(instanceID);
    return texture != nullptr ? texture->GetTextureID() : 0;
}

// Maps an unknown name to -1, the index for which AssignTextureToSlot writes no vector.
int FindVector(const char* name)
{
    int index = -1;
    return FindBuiltinVectorParam(name, index) ? index : -1;
}
}

// x is a squared ratio and must not be negative, as the denominator reaches 0 at x = -0.04.
// Halfway through the fade, at x = 0.82, the result is 1 / 21.5 * 0.5 = 0.0233.
float ComputeLightAttenuation(float x)
{
    const float knee = FloatFromBits(0x3F23D70Bu); // 0.64000005
    float attenuation = 1.0f / (1.0f + 25.0f * x);
    if (x >= knee)
    {
        if (x > 1.0f)
            return 0.0f;
        // The divisor is the knee minus 1, so the factor is 1 at the knee and exactly 0 at x = 1,
        // which leaves no step at either end.
        attenuation *= (x - knee) / -0.35999995f + 1.0f;
    }
    return attenuation;
}

// Writes the texels straight into the texture's data and uploads once afterwards. Texels are
// addressed by a whole number of bytes per pixel, so block-compressed formats cannot be filled
// this way.
Texture2D* CreateHiddenTexture2D(const char* name, int width, int height, int format, HiddenTextureFill fill, void* userData,
                                 int colorSpace, bool mips)
{
    Texture2D* texture = CreateHiddenObject<Texture2D>(kTexture2DClassID);
    texture->InitTexture(width, height, format, mips ? kTexInitMipMaps : 0, 1);
    texture->SetStoredColorSpaceNoDirty(colorSpace);
    if (name != nullptr)
        texture->SetName(name);
    texture->GetSettings().m_Aniso = 0;
    uint8_t* texels = texture->GetTextureData()->GetData();
    const int bytesPerPixel = GetBytesFromTextureFormat(format);
    // Fills may depend on this order: the random-rotation fill draws one number per call, and
    // swapping the loops would change its pattern.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            fill(*texture, texels + (int64_t(y) * width + x) * bytesPerPixel, x, y, width, height, userData);
    if (mips)
        texture->UpdateImageData();
    else
        texture->UpdateImageDataDontTouchMipmap();
    return texture;
}

// The early return skips the binding too, so when the textures already live a device gets them
// only through its own call to BindToDevice.
void BuiltinTextures::Create()
{
    // Made together and destroyed together (shutdown destroys every object): one that still
    // lives means all do.
    if (ResolveTexture(s_Slots.white) != nullptr)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Chooses between two bytes per texel and one for the lookup tables. The lambdas capture the
    // same flag as the format choice, since the bytes they write must match the pixel size.
    const bool has16Bit = caps.supportsTextureFormat[kTexFormatAlphaLum16];

    // 127 decodes to 127 / 255 * 2 - 1, about -0.004, and 255 to 1, so the stored normal points
    // almost straight along blue.
    s_Slots.normalMap = CreateConstantTexture2D("ZolvaNormalMap", 4, {127, 127, 255, 127}, kLinear, false)->GetInstanceID();
    s_Slots.white = CreateConstantTexture2D("ZolvaWhite", 4, {255, 255, 255, 255}, kSRGB, false)->GetInstanceID();
    s_Slots.black = CreateConstantTexture2D("ZolvaBlack", 4, {0, 0, 0, 0}, kSRGB, false)->GetInstanceID();

    RotationRandom random;
    // This is the float just above 2^-23. The largest 23-bit draw, 8388607, times it rounds to 1,
    // so the angles cover a full turn.
    const float step = FloatFromBits(0x34000001u);
    const float twoPi = FloatFromBits(0x40C90FDBu);
    s_Slots.randomRotation = CreateFilledTexture2D(
                                 "ZolvaRandomRotation", 16, 16, kTexFormatRGBA32,
                                 [&](uint8_t* texel, int, int, int, int) {
                                     const float angle = float(random.Next() & 0x7FFFFFu) * step * twoPi;
                                     const float c = std::cos(angle), s = std::sin(angle);
                                     // The texel holds the rotation matrix (c, -s, s, c), moved
                                     // from -1..1 to 0..1. An angle of 0 gives the bytes 255, 128,
                                     // 128, 255.
                                     texel[0] = ToByte(c * 0.5f + 0.5f);
                                     texel[1] = ToByte(-s * 0.5f + 0.5f);
                                     texel[2] = ToByte(s * 0.5f + 0.5f);
                                     texel[3] = ToByte(c * 0.5f + 0.5f);
                                 },
                                 kLinear, false)
                                 ->GetInstanceID();

    // Alpha is 0 here, not 255, and this is the only texture in the function created with mip
    // levels.
    s_Slots.red = CreateConstantTexture2D("ZolvaRed", 4, {255, 0, 0, 0}, kSRGB, true)->GetInstanceID();
    s_Slots.grey = CreateConstantTexture2D("ZolvaGrey", 4, {127, 127, 127, 127}, kSRGB, false)->GetInstanceID();

    // Column x holds the value x in all four channels; the width of 256 keeps it within a byte.
    Texture2D* ramp = CreateFilledTexture2D(
        "ZolvaGrayscaleRamp", 256, 2, kTexFormatRGBA32, [](uint8_t* texel, int x, int, int, int) { memset(texel, x, 4); }, kLinear, false);
    ClampAndApply(*ramp);
    s_Slots.grayscaleRamp = ramp->GetInstanceID();

    Texture2D* halo = CreateFilledTexture2D(
        "ZolvaHalo", 64, 64, kTexFormatAlpha8,
        [](uint8_t* texel, int x, int y, int, int) {
            // A radial falloff of 1 - d2 around texel (32, 32), which gets 255. Texel (48, 32) has
            // d2 = 0.25 and gets 191, and texel (0, 32) has d2 = 1 and gets 0.
            const float dx = (float(x) - 32.0f) / 32.0f, dy = (float(y) - 32.0f) / 32.0f;
            const float d2 = dx * dx + dy * dy;
            *texel = d2 > 1.0f ? 0 : ToByte(1.0f - d2);
        },
        kLinear, false);
    ClampAndApply(*halo);
    s_Slots.halo = halo->GetInstanceID();

    Texture2D* attenuation = CreateFilledTexture2D(
        "ZolvaAttenuation", 1024, 1, has16Bit ? kTexFormatAlphaLum16 : kTexFormatAlpha8,
        [has16Bit](uint8_t* texel, int x, int, int, int) {
            // Column x samples x / 1024, so x = 1 itself is never stored. The last column holds
            // about 0.000104, which is 7 in 16 bits and 0 in 8.
            const float value = ComputeLightAttenuation(float(x) / 1024.0f);
            if (has16Bit)
            {
                const uint16_t word = ToWord(value);
                memcpy(texel, &word, 2);
            }
            else
                *texel = ToByte(value);
        },
        kLinear, false);
    // With clamping, a lookup past the end reads the dark last texel; wrapping would return to the
    // bright start.
    ClampAndApply(*attenuation);
    s_Slots.attenuation = attenuation->GetInstanceID();

    s_Slots.blackCube = CreateHiddenCubemap("ZolvaBlackCube", 1, {0, 0, 0, 0}, kSRGB)->GetInstanceID();
    s_Slots.default2D = CreateConstantTexture2D("ZolvaDefault2D", 16, {128, 128, 128, 128}, kSRGB, false)->GetInstanceID();
    if (caps.has3DTextures)
    {
        const uint8_t grey[4] = {128, 128, 128, 128};
        s_Slots.default3D = CreateHiddenTexture3D("ZolvaDefault3D", 1, 1, 1, kTexFormatRGBA32, grey, kSRGB)->GetInstanceID();
    }
    s_Slots.defaultCube = CreateHiddenCubemap("ZolvaDefaultCube", 1, {128, 128, 128, 128}, kSRGB)->GetInstanceID();
    CreateDitherMasks();

    Texture2D* roughness = CreateFilledTexture2D(
        "ZolvaNHxRoughness", 256, 64, has16Bit ? kTexFormatAlphaLum16 : kTexFormatAlpha8,
        [has16Bit](uint8_t* texel, int x, int y, int width, int height) {
            const float value = ComputeNHxRoughness(x, y, width, height);
            if (has16Bit)
            {
                const uint16_t word = ToWord(value);
                memcpy(texel, &word, 2);
            }
            else
                *texel = ToByte(value);
        },
        kLinear, false);
    ClampAndApply(*roughness);
    s_Slots.nhxRoughness = roughness->GetInstanceID();

    // The table is derived from the slots, so it must follow the creation of all three defaults. A
    // missing 3D default yields 0, and kTexDimAny shares the 2D texture.
    s_DefaultTextureByDimension[kTexDim2D] = TextureIDOf(s_Slots.default2D);
    s_DefaultTextureByDimension[kTexDim3D] = TextureIDOf(s_Slots.default3D);
    s_DefaultTextureByDimension[kTexDimCube] = TextureIDOf(s_Slots.defaultCube);
    s_DefaultTextureByDimension[kTexDimAny] = s_DefaultTextureByDimension[kTexDim2D];
    BindToDevice();
}

// Looks up each name among the built-in parameters and skips those it does not find. Several names
// may share one texture: the lightmap entries, for example, all start out black.
void BuiltinTextures::BindToDevice()
{
    const struct
    {
        const char* slot;
        // Points at the slot rather than holding a copy of the ID. The two dynamic-lightmap rows
        // that name the same vectors also name the same texture, so their order does not matter.
        InstanceID* texture;
        const char* texelSize;
        const char* decode;
    } kBindings[] = {
        {"white", &s_Slots.white, "white_TexelSize", "white_HDR"},
        {"black", &s_Slots.black, "black_TexelSize", "black_HDR"},
        {"red", &s_Slots.red, "red_TexelSize", "red_HDR"},
        {"gray", &s_Slots.grey, "gray_TexelSize", "gray_HDR"},
        {"grey", &s_Slots.grey, "grey_TexelSize", "grey_HDR"},
        {"grayscaleRamp", &s_Slots.grayscaleRamp, "grayscaleRamp_TexelSize", "grayscaleRamp_HDR"},
        {"greyscaleRamp", &s_Slots.grayscaleRamp, "greyscaleRamp_TexelSize", "greyscaleRamp_HDR"},
        {"bump", &s_Slots.normalMap, "bump_TexelSize", "bump_HDR"},
        {"blackCube", &s_Slots.blackCube, "blackCube_TexelSize", "blackCube_HDR"},
        {"lightmap", &s_Slots.black, "lightmap_TexelSize", "lightmap_HDR"},
        {"zolva_Lightmap", &s_Slots.black, "zolva_Lightmap_TexelSize", "zolva_Lightmap_HDR"},
        {"zolva_LightmapInd", &s_Slots.black, "zolva_LightmapInd_TexelSize", "zolva_LightmapInd_HDR"},
        {"zolva_DynamicLightmap", &s_Slots.black, "zolva_DynamicLightmap_TexelSize", "zolva_DynamicLightmap_HDR"},
        {"zolva_DynamicDirectionality", &s_Slots.black, "zolva_DynamicLightmapDirectionality_TexelSize",
         "zolva_DynamicLightmapDirectionality_HDR"},
        {"zolva_DynamicNormal", &s_Slots.black, "zolva_DynamicLightmapDirectionality_TexelSize", "zolva_DynamicLightmapDirectionality_HDR"},
        {"_DitherMaskLOD", &s_Slots.ditherMask3D, "_DitherMaskLOD_TexelSize", "_DitherMaskLOD_HDR"},
        {"_DitherMaskLOD2D", &s_Slots.ditherMask2D, "_DitherMaskLOD2D_TexelSize", "_DitherMaskLOD2D_HDR"},
        {"zolva_RandomRotation16", &s_Slots.randomRotation, "zolva_RandomRotation16_TexelSize", "zolva_RandomRotation16_HDR"},
        {"zolva_NHxRoughness", &s_Slots.nhxRoughness, "zolva_NHxRoughness_TexelSize", "zolva_NHxRoughness_HDR"},
        {"zolva_SpecCube0", &s_Slots.blackCube, "zolva_SpecCube_TexelSize", "zolva_SpecCube0_HDR"},
    };
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    for (const auto& binding : kBindings)
    {
        int slot = -1;
        if (!FindBuiltinTexEnvParam(binding.slot, slot))
            continue;
        AssignTextureToSlot(values.texEnvs[slot], ResolveTexture(*binding.texture), FindVector(binding.texelSize), FindVector(binding.decode));
    }
}

// Keeps the rule that a slot is on the user list of the texture it shows, so the old owner is left
// before anything else changes.
void AssignTextureToSlot(TexEnv& slot, Texture* texture, int texelSizeIndex, int decodeIndex)
{
    Texture* owner = static_cast<Texture*>(const_cast<void*>(slot.owner));
    if (owner != nullptr && owner != texture)
        owner->DetachUser(&slot, slot.userIndex);
    // Only the slot is reset; the texel-size and decode vectors keep their last values.
    if (texture == nullptr)
    {
        slot.texture = 0;
        slot.resolvedTexture = 0;
        slot.textureDimension = kTexDimNone;
        return;
    }
    // Reads slot.owner afresh instead of the saved pointer, so after a detach the attach depends
    // on the field having been cleared. Assigning the same texture again skips both calls and only
    // refreshes the values.
    if (slot.owner == nullptr)
        texture->AttachUser(&slot);
    slot.texture = texture->GetTextureID();
    slot.resolvedTexture = slot.texture;
    slot.textureDimension = texture->GetDimension();
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    const float width = float(texture->GetGLWidth()), height = float(texture->GetGLHeight());
    // A 16 x 16 texture gives (0.0625, 0.0625, 16, 16).
    if (texelSizeIndex >= 0)
        values.SetVector(texelSizeIndex, Vector4f(1.0f / width, 1.0f / height, width, height));
    if (decodeIndex >= 0)
        values.SetVector(decodeIndex, GetTextureDecodeValues(texture->GetUsageMode(), texture->GetColorSpaceForDevice(), 1.0f));
}

Texture* GetWhiteTexture()
{
    return ResolveTexture(s_Slots.white);
}

Texture* GetBlackTexture()
{
    return ResolveTexture(s_Slots.black);
}

Texture* GetAttenuationTexture()
{
    return ResolveTexture(s_Slots.attenuation);
}

Texture* GetHaloTexture()
{
    return ResolveTexture(s_Slots.halo);
}

// The downcast holds because only CreateHiddenCubemap supplies the ID in this slot.
Cubemap* GetBlackCubeTexture()
{
    return static_cast<Cubemap*>(ResolveTexture(s_Slots.blackCube));
}

TextureID GetBlackTextureID()
{
    return TextureIDOf(s_Slots.black);
}

TextureID GetBlackCubeTextureID()
{
    return TextureIDOf(s_Slots.blackCube);
}

// Returns the ID stored by Create without resolving the object, unlike the getters above. The
// index is used directly, so dimension must lie in 0..5.
TextureID GetDefaultTextureForDimension(int dimension)
{
    return s_DefaultTextureByDimension[dimension];
}
