/*
 * Translates Metal pixel format values into the GL formats, transfer types and sizes the layer
 * works with. One constant table holds a row for each format the layer stores, and both functions
 * answer from it: the lookup returns a pointer to the matching row, and the size query runs that
 * lookup and then corrects the row's size for kinds where it is not a per-texel figure. The table
 * is never written and lives as long as the program, so a row pointer can be kept without
 * ownership. A format with no row counts as not stored, and gives null from the lookup and 0 from
 * the size query.
 */
#include "Platform/Metal/MetalLayer.h"

namespace
{
using K = MTLLayerFormatKind;

// Metal format, GL internal format, upload format and type, bytes per texel (per block when
// compressed), kind, stored with red and blue exchanged, sampled as alpha, colour-renderable.
const MTLLayerFormat kFormats[] = {
    {MTLPixelFormatA8Unorm, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, K::Normalized, false, true, false},
    {MTLPixelFormatR8Unorm, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, K::Normalized, false, false, true},
    {MTLPixelFormatR8Unorm_sRGB, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 1, K::Normalized, false, false, true, MTLLayerConversion::RedInRGBA},
    {MTLPixelFormatR16Unorm, GL_R16_EXT, GL_RED, GL_UNSIGNED_SHORT, 2, K::Normalized, false, false, true},
    {MTLPixelFormatR16Float, GL_R16F, GL_RED, GL_HALF_FLOAT, 2, K::Normalized, false, false, true},
    {MTLPixelFormatB5G6R5Unorm, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, K::Normalized, false, false, true},
    {MTLPixelFormatA1BGR5Unorm, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2, K::Normalized, false, false, true, MTLLayerConversion::ReadAs8888},
    {MTLPixelFormatABGR4Unorm, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2, K::Normalized, false, false, true},
    {MTLPixelFormatR32Uint, GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, 4, K::Uint, false, false, true},
    {MTLPixelFormatR32Float, GL_R32F, GL_RED, GL_FLOAT, 4, K::Normalized, false, false, true},
    {MTLPixelFormatRG16Float, GL_RG16F, GL_RG, GL_HALF_FLOAT, 4, K::Normalized, false, false, true},
    {MTLPixelFormatRGBA8Unorm, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, K::Normalized, false, false, true},
    {MTLPixelFormatRGBA8Unorm_sRGB, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, K::Normalized, false, false, true},
    {MTLPixelFormatBGRA8Unorm, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, K::Normalized, true, false, true},
    {MTLPixelFormatBGRA8Unorm_sRGB, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, K::Normalized, true, false, true},
    {MTLPixelFormatRGB10A2Unorm, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 4, K::Normalized, false, false, true},
    {MTLPixelFormatRG11B10Float, GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, 4, K::Normalized, false, false, true},
    {MTLPixelFormatRG32Uint, GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT, 8, K::Uint, false, false, true},
    {MTLPixelFormatRG32Float, GL_RG32F, GL_RG, GL_FLOAT, 8, K::Normalized, false, false, true},
    {MTLPixelFormatRGBA16Float, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, K::Normalized, false, false, true},
    {MTLPixelFormatRGBA32Uint, GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT, 16, K::Uint, false, false, true},
    {MTLPixelFormatRGBA32Float, GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, K::Normalized, false, false, true},
    {MTLPixelFormatPVRTC_RGB_2BPP, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, K::Decoded, false, false, false},
    {MTLPixelFormatPVRTC_RGB_2BPP_sRGB, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, K::Decoded, false, false, false},
    {MTLPixelFormatPVRTC_RGB_4BPP, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, K::Decoded, false, false, false},
    {MTLPixelFormatPVRTC_RGB_4BPP_sRGB, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, K::Decoded, false, false, false},
    {MTLPixelFormatPVRTC_RGBA_2BPP, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, K::Decoded, false, false, false},
    {MTLPixelFormatPVRTC_RGBA_2BPP_sRGB, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, K::Decoded, false, false, false},
    {MTLPixelFormatPVRTC_RGBA_4BPP, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, K::Decoded, false, false, false},
    {MTLPixelFormatPVRTC_RGBA_4BPP_sRGB, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, K::Decoded, false, false, false},
    {MTLPixelFormatEAC_R11Unorm, GL_COMPRESSED_R11_EAC, 0, 0, 8, K::Compressed, false, false, false},
    {MTLPixelFormatEAC_R11Snorm, GL_COMPRESSED_SIGNED_R11_EAC, 0, 0, 8, K::Compressed, false, false, false},
    {MTLPixelFormatEAC_RG11Unorm, GL_COMPRESSED_RG11_EAC, 0, 0, 16, K::Compressed, false, false, false},
    {MTLPixelFormatEAC_RG11Snorm, GL_COMPRESSED_SIGNED_RG11_EAC, 0, 0, 16, K::Compressed, false, false, false},
    {MTLPixelFormatEAC_RGBA8, GL_COMPRESSED_RGBA8_ETC2_EAC, 0, 0, 16, K::Compressed, false, false, false},
    {MTLPixelFormatEAC_RGBA8_sRGB, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 0, 0, 16, K::Compressed, false, false, false},
    {MTLPixelFormatETC2_RGB8, GL_COMPRESSED_RGB8_ETC2, 0, 0, 8, K::Compressed, false, false, false},
    {MTLPixelFormatETC2_RGB8_sRGB, GL_COMPRESSED_SRGB8_ETC2, 0, 0, 8, K::Compressed, false, false, false},
    {MTLPixelFormatETC2_RGB8A1, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, 8, K::Compressed, false, false, false},
    {MTLPixelFormatETC2_RGB8A1_sRGB, GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, 8, K::Compressed, false, false, false},
    // Depth is stored with a packed stencil; see MTLLayerTextureState::pairedStencil.
    {MTLPixelFormatDepth32Float, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, 8, K::Depth, false, false, false},
    {MTLPixelFormatStencil8, GL_STENCIL_INDEX8, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, 1, K::Stencil, false, false, false},
};
} // namespace

// The result points into the table, so nobody frees it, and two formats can be compared by
// pointer. The Metal value is the only usable key: MTLPixelFormatRGBA8Unorm and
// MTLPixelFormatBGRA8Unorm both map to GL_RGBA8 and differ only in swapRedBlue, so a search by GL
// format would be ambiguous.
const MTLLayerFormat* MTLLayerFindFormat(uint32_t metalFormat)
{
    // A linear scan in which the first match wins. Each Metal format is listed once, so the order
    // of rows has no effect; a second row for the same format would never be reached.
    for (const MTLLayerFormat& format : kFormats)
        if (format.metal == metalFormat)
            return &format;
    // Callers must test for null before reading a field, as the size query below does.
    return nullptr;
}

// Gives the size of a texel as the interface lays it out, which can differ from GL's storage.
// MTLPixelFormatR8Unorm_sRGB gives 1 although GL holds it with four channels. Depth gives 4
// although its row says 8, because the row counts GL's packed pair of a 32-bit float and a 32-bit
// stencil word.
uint32_t MTLPixelFormatBytesPerPixel(uint32_t format)
{
    const MTLLayerFormat* found = MTLLayerFindFormat(format);
    // The null test has to come first, since the other two read the row. Compressed rows hold
    // bytes per block: 8 bytes for the 16 texels of an ETC2_RGB8 block is half a byte each, which
    // no whole number can express. Decoded rows hold the 4 bytes of the RGBA8 result, not the size
    // of the PVRTC data. Both give 0, so a caller must check for 0 before dividing by the result
    // or sizing memory with it.
    if (!found || found->kind == K::Compressed || found->kind == K::Decoded)
        return 0;
    // Depth reads back as one float per texel.
    return found->kind == K::Depth ? 4 : found->bytesPerPixel;
}
