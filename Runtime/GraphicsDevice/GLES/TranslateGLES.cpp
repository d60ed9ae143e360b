/*
 * Maps engine enumeration values, used as plain array indices, to GL enumerations. Constant tables
 * serve the static methods, while five member tables hold the values that depend on the context
 * and are read by the const methods. The constructor puts those members in a defined state and
 * Init then fills them from the capabilities and the graphics level, so Init has to run before
 * texture, vertex, buffer or label lookups give usable values. The order of each table is its
 * contract: moving an entry changes the meaning of an engine value.
 */
#include "Runtime/GraphicsDevice/GLES/TranslateGLES.h"

#include <iterator>

#include "Runtime/GraphicsDevice/GLES/GfxDeviceLevelGL.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

namespace
{
// N is deduced from the array, so the bound follows the table's length. The sign is tested before
// the cast to size_t, and an index equal to N already gives the marker.
template<size_t N>
GLenum Lookup(const GLenum (&table)[N], int index)
{
    return index >= 0 && size_t(index) < N ? table[index] : kInvalidEnumGLES;
}

// Indices 0 and 8 both give GL_ALWAYS; 4 gives GL_LEQUAL.
const GLenum kCompareFunctions[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const GLenum kStencilOperations[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
const GLenum kBlendFactors[] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
                                GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE,
                                GL_ONE_MINUS_SRC_ALPHA};
// Entries 5 to 20 are logical operations, which ES cannot blend with.
const GLenum kBlendEquations[] = {
    GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX,
    kInvalidEnumGLES, kInvalidEnumGLES, kInvalidEnumGLES, kInvalidEnumGLES, kInvalidEnumGLES, kInvalidEnumGLES,
    kInvalidEnumGLES, kInvalidEnumGLES, kInvalidEnumGLES, kInvalidEnumGLES, kInvalidEnumGLES, kInvalidEnumGLES,
    kInvalidEnumGLES, kInvalidEnumGLES, kInvalidEnumGLES, kInvalidEnumGLES,
    GL_MULTIPLY_KHR, GL_SCREEN_KHR, GL_OVERLAY_KHR, GL_DARKEN_KHR, GL_LIGHTEN_KHR, GL_COLORDODGE_KHR,
    GL_COLORBURN_KHR, GL_HARDLIGHT_KHR, GL_SOFTLIGHT_KHR, GL_DIFFERENCE_KHR, GL_EXCLUSION_KHR, GL_HSL_HUE_KHR,
    GL_HSL_SATURATION_KHR, GL_HSL_COLOR_KHR, GL_HSL_LUMINOSITY_KHR};
// Searched in both directions: ShaderStage reads it by index and StageFromGLStage looks for the
// value, so entries must stay distinct and in step with kShaderStageNames.
const GLenum kShaderStages[] = {GL_VERTEX_SHADER, GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
                                GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER, GL_COMPUTE_SHADER};
const char* const kShaderStageNames[] = {"vertex shader", "tessellation control shader",
                                         "tessellation evaluation shader", "geometry evaluation shader",
                                         "fragment evaluation shader", "compute evaluation shader"};
// Index 2 has no GL counterpart here; the marker holds its place so that lines stay at 3 and 4 and
// points at 5.
const GLenum kTopologies[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, kInvalidEnumGLES, GL_LINES, GL_LINE_STRIP, GL_POINTS};
// Two halves of three: without mipmaps, then with. Filter 2 blends between mip levels, so the
// first half has no entry for it.
const GLenum kMinFilters[] = {GL_NEAREST, GL_LINEAR, kInvalidEnumGLES,
                              GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
// Magnification never reads mip levels, so filter 2 shares GL_LINEAR with filter 1.
const GLenum kMagFilters[] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
const GLenum kWrapModes[] = {GL_REPEAT, GL_CLAMP_TO_EDGE};
const GLenum kBlitMasks[] = {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT,
                             GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT};
// Indexed by bit position, not by a mask: bit 3 gives GL_TEXTURE_FETCH_BARRIER_BIT. A caller with
// several bits translates them one at a time and combines the results.
const GLenum kMemoryBarrierBits[] = {
    GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT, GL_ELEMENT_ARRAY_BARRIER_BIT, GL_UNIFORM_BARRIER_BIT,
    GL_TEXTURE_FETCH_BARRIER_BIT, GL_SHADER_IMAGE_ACCESS_BARRIER_BIT, GL_COMMAND_BARRIER_BIT,
    GL_PIXEL_BUFFER_BARRIER_BIT, GL_TEXTURE_UPDATE_BARRIER_BIT, GL_BUFFER_UPDATE_BARRIER_BIT,
    GL_FRAMEBUFFER_BARRIER_BIT, GL_TRANSFORM_FEEDBACK_BARRIER_BIT, GL_ATOMIC_COUNTER_BARRIER_BIT,
    GL_SHADER_STORAGE_BARRIER_BIT};
// The explicit size makes a surplus entry a compile error, but a shortfall would be filled with
// zeros instead of the marker, so kCapabilityCountGLES must change together with the list.
const GLenum kCapabilities[kCapabilityCountGLES] = {
    GL_BLEND, GL_COLOR_LOGIC_OP, GL_CULL_FACE, GL_DEBUG_OUTPUT, GL_DEBUG_OUTPUT_SYNCHRONOUS, GL_DEPTH_CLAMP,
    GL_DEPTH_TEST, GL_DITHER, GL_FRAMEBUFFER_SRGB, GL_LINE_SMOOTH, GL_MULTISAMPLE, GL_POLYGON_OFFSET_FILL,
    GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT, GL_POLYGON_SMOOTH, GL_PRIMITIVE_RESTART,
    GL_PRIMITIVE_RESTART_FIXED_INDEX, GL_RASTERIZER_DISCARD, GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_ALPHA_TO_ONE,
    GL_SAMPLE_COVERAGE, GL_SAMPLE_SHADING, GL_SAMPLE_MASK, GL_SCISSOR_TEST, GL_STENCIL_TEST,
    GL_TEXTURE_CUBE_MAP_SEAMLESS, GL_PROGRAM_POINT_SIZE, GL_ALPHA_TEST};
}

TranslateGLES::TranslateGLES()
{
    // GL_FRAMEBUFFER is the one target usable before Init; the other tables start with the marker
    // so that an early lookup is recognisable.
    std::fill(std::begin(m_FramebufferTargets), std::end(m_FramebufferTargets), GL_FRAMEBUFFER);
    std::fill(std::begin(m_TextureTargets), std::end(m_TextureTargets), kInvalidEnumGLES);
    std::fill(std::begin(m_VertexTypes), std::end(m_VertexTypes), kInvalidEnumGLES);
    std::fill(std::begin(m_BufferTargets), std::end(m_BufferTargets), kInvalidEnumGLES);
    std::fill(std::begin(m_ObjectLabels), std::end(m_ObjectLabels), kInvalidEnumGLES);
}

void TranslateGLES::Init(const GraphicsCaps& caps, int level)
{
    // Slot 0 is the draw target and slot 1 the read target. Without separate binding points both
    // become GL_FRAMEBUFFER, so binding one slot then replaces the other.
    const bool separateFramebuffers = caps.gles.hasSeparateReadDrawFramebuffer;
    m_FramebufferTargets[0] = separateFramebuffers ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    m_FramebufferTargets[1] = separateFramebuffers ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;

    // Entry 0 stands for dimension 2, the offset that TextureTarget subtracts.
    m_TextureTargets[0] = GL_TEXTURE_2D;
    m_TextureTargets[1] = caps.has3DTextures ? GL_TEXTURE_3D : kInvalidEnumGLES;
    m_TextureTargets[2] = GL_TEXTURE_CUBE_MAP;

    // The order matches VertexChannelFormat. The OES half-float enum has a different value from
    // the core one, so the level decides which of them goes into slot 1.
    const GLenum vertexTypes[] = {GL_FLOAT, IsGfxLevelES2(level) ? GLenum(GL_HALF_FLOAT_OES) : GLenum(GL_HALF_FLOAT),
                                  GL_UNSIGNED_BYTE, GL_BYTE, GL_UNSIGNED_INT};
    std::copy(std::begin(vertexTypes), std::end(vertexTypes), m_VertexTypes);

    // Must follow the order of BufferTargetGLES, because BufferTarget indexes the copy directly.
    const GLenum bufferTargets[kBufferTargetCount] = {
        GL_ELEMENT_ARRAY_BUFFER, GL_ARRAY_BUFFER, GL_COPY_WRITE_BUFFER, GL_COPY_READ_BUFFER, GL_PIXEL_PACK_BUFFER,
        GL_PIXEL_UNPACK_BUFFER, GL_DISPATCH_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER, GL_PARAMETER_BUFFER,
        GL_QUERY_BUFFER, GL_UNIFORM_BUFFER, GL_TRANSFORM_FEEDBACK_BUFFER, GL_SHADER_STORAGE_BUFFER,
        GL_ATOMIC_COUNTER_BUFFER};
    std::copy(std::begin(bufferTargets), std::end(bufferTargets), m_BufferTargets);

    // Same order as ObjectLabelKindGLES. The first six kinds have label enums of their own; the
    // others are named by their ordinary GL enums.
    const GLenum objectLabels[kObjectLabelCount] = {
        GL_BUFFER_OBJECT_EXT, GL_SHADER_OBJECT_EXT, GL_PROGRAM_OBJECT_EXT, GL_VERTEX_ARRAY_OBJECT_EXT,
        GL_QUERY_OBJECT_EXT, GL_PROGRAM_PIPELINE_OBJECT_EXT, GL_TRANSFORM_FEEDBACK, GL_SAMPLER, GL_TEXTURE,
        GL_RENDERBUFFER, GL_FRAMEBUFFER};
    std::copy(std::begin(objectLabels), std::end(objectLabels), m_ObjectLabels);
}

GLenum TranslateGLES::CompareFunction(int func) { return Lookup(kCompareFunctions, func); }
GLenum TranslateGLES::StencilOperation(int op) { return Lookup(kStencilOperations, op); }
GLenum TranslateGLES::BlendFactor(int mode) { return Lookup(kBlendFactors, mode); }
GLenum TranslateGLES::BlendEquation(int op) { return Lookup(kBlendEquations, op); }
GLenum TranslateGLES::ShaderStage(int stage) { return Lookup(kShaderStages, stage); }

// An unknown stage gives an empty string and not null, so the result can go straight into a
// message.
const char* TranslateGLES::ShaderStageName(int stage)
{
    return stage >= 0 && stage < kShaderStageCountGLES ? kShaderStageNames[stage] : "";
}

// The inverse of ShaderStage, by linear search. The index comes back as a GLenum, so compare it
// with kInvalidEnumGLES before using it as an array index.
GLenum TranslateGLES::StageFromGLStage(GLenum glStage)
{
    for (int i = 0; i < kShaderStageCountGLES; ++i)
    {
        if (kShaderStages[i] == glStage)
            return GLenum(i);
    }
    return kInvalidEnumGLES;
}

GLenum TranslateGLES::Topology(int topology) { return Lookup(kTopologies, topology); }

GLenum TranslateGLES::MinFilter(int filter, bool mipmaps)
{
    // Checked before the offset is added: otherwise filter 3 without mipmaps would read the mipmap
    // half, and -1 with mipmaps would land on entry 2.
    if (filter < 0 || filter > 2)
        return kInvalidEnumGLES;
    // Filter 1 gives entry 1, GL_LINEAR, without mipmaps and entry 4, GL_LINEAR_MIPMAP_NEAREST,
    // with them.
    return kMinFilters[filter + (mipmaps ? 3 : 0)];
}

GLenum TranslateGLES::MagFilter(int filter) { return Lookup(kMagFilters, filter); }
GLenum TranslateGLES::WrapMode(int wrap) { return Lookup(kWrapModes, wrap); }
GLenum TranslateGLES::BlitMask(int mask) { return Lookup(kBlitMasks, mask); }
GLenum TranslateGLES::MemoryBarrierBit(int bit) { return Lookup(kMemoryBarrierBits, bit); }
GLenum TranslateGLES::Capability(int index) { return Lookup(kCapabilities, index); }

GLenum TranslateGLES::FramebufferTarget(int slot) const { return Lookup(m_FramebufferTargets, slot); }

GLenum TranslateGLES::TextureTarget(int dimension) const
{
    // Dimensions 2, 3 and 4 become entries 0, 1 and 2. A smaller dimension turns negative and
    // gives the marker, as does 3 when the device has no 3D textures.
    return Lookup(m_TextureTargets, dimension - 2);
}

GLenum TranslateGLES::VertexType(int type) const { return Lookup(m_VertexTypes, type); }
