/*
 * Replays Metal-style render encoder calls on OpenGL ES. The setters make no GL calls: they record
 * state in the pass object behind m_Pass, and setRenderPipelineState also compares the pipeline
 * with the pass's attachments. A draw call runs PrepareDraw, which pushes the recorded state to GL
 * and tells whether the draw may go ahead; the draw is then issued and the vertex array unbound.
 * The helpers in the unnamed namespaces turn Metal values into GL ones and bind vertex inputs,
 * constants, textures and samplers. GL keeps its state between draws, so the helpers write the off
 * case as well as the on case.
 */
#include <algorithm>
#include <cstring>

#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalLayer.h"
#include "Platform/Metal/MetalShadingLanguage.h"

namespace
{
// The table is indexed by the Metal enum's value, so its order must stay Metal's: 3, less-equal,
// gives GL_LEQUAL. A value of 8 or more gives GL_ALWAYS instead of reading past the table.
GLenum CompareFunction(uint32_t function)
{
    static const GLenum kFunctions[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return function < 8 ? kFunctions[function] : GL_ALWAYS;
}

// GL_INCR and GL_DECR clamp at the ends of the stencil range, so they stand for Metal's clamping
// pair at 3 and 4; the wrapping pair sits at 6 and 7.
GLenum StencilOperation(uint32_t operation)
{
    static const GLenum kOperations[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return operation < 8 ? kOperations[operation] : GL_KEEP;
}

GLenum BlendFactor(uint32_t factor)
{
    static const GLenum kFactors[] = {GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                      GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
                                      GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE};
    return factor < 11 ? kFactors[factor] : GL_ONE;
}

GLenum BlendOperation(uint32_t operation)
{
    static const GLenum kOperations[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    return operation < 5 ? kOperations[operation] : GL_FUNC_ADD;
}

// What GL needs to read one attribute. The first three fields go to the attribute pointer calls;
// bytes, the size of one value, serves the bounds check of constant attributes and must equal
// components times the size of type: Half3 is 3 * 2 = 6.
struct VertexFormat
{
    GLint components;
    GLenum type;
    GLboolean normalized;
    uint32_t bytes;
};

// Returns false for a format that is not listed and leaves out unset, so out may be read after
// true only. BindVertexInputs treats false like a missing buffer and drops the draw.
bool FindVertexFormat(uint32_t format, VertexFormat& out)
{
    switch (format)
    {
        case MTLVertexFormatUChar2:
            out = {2, GL_UNSIGNED_BYTE, GL_FALSE, 2};
            return true;
        case MTLVertexFormatUChar3:
            out = {3, GL_UNSIGNED_BYTE, GL_FALSE, 3};
            return true;
        case MTLVertexFormatUChar4:
            out = {4, GL_UNSIGNED_BYTE, GL_FALSE, 4};
            return true;
        case MTLVertexFormatUChar2Normalized:
            out = {2, GL_UNSIGNED_BYTE, GL_TRUE, 2};
            return true;
        case MTLVertexFormatUChar3Normalized:
            out = {3, GL_UNSIGNED_BYTE, GL_TRUE, 3};
            return true;
        case MTLVertexFormatUChar4Normalized:
            out = {4, GL_UNSIGNED_BYTE, GL_TRUE, 4};
            return true;
        case MTLVertexFormatShort2:
            out = {2, GL_SHORT, GL_FALSE, 4};
            return true;
        case MTLVertexFormatShort4:
            out = {4, GL_SHORT, GL_FALSE, 8};
            return true;
        case MTLVertexFormatHalf2:
            out = {2, GL_HALF_FLOAT, GL_FALSE, 4};
            return true;
        case MTLVertexFormatHalf3:
            out = {3, GL_HALF_FLOAT, GL_FALSE, 6};
            return true;
        case MTLVertexFormatHalf4:
            out = {4, GL_HALF_FLOAT, GL_FALSE, 8};
            return true;
        case MTLVertexFormatFloat:
            out = {1, GL_FLOAT, GL_FALSE, 4};
            return true;
        case MTLVertexFormatFloat2:
            out = {2, GL_FLOAT, GL_FALSE, 8};
            return true;
        case MTLVertexFormatFloat3:
            out = {3, GL_FLOAT, GL_FALSE, 12};
            return true;
        case MTLVertexFormatFloat4:
            out = {4, GL_FLOAT, GL_FALSE, 16};
            return true;
        case MTLVertexFormatInt:
            out = {1, GL_INT, GL_FALSE, 4};
            return true;
        case MTLVertexFormatUInt:
            out = {1, GL_UNSIGNED_INT, GL_FALSE, 4};
            return true;
        default:
            return false;
    }
}

// A constant-step attribute: one value for every vertex, read from the buffer as GL would.
void SetConstantAttribute(GLuint location, const VertexFormat& format, const uint8_t* bytes)
{
    // GL fills the missing components of an array attribute from 0, 0, 0, 1. Starting with the
    // same values makes a constant (5, 6) reach the shader as (5, 6, 0, 1) too.
    float value[4] = {0, 0, 0, 1};
    for (GLint c = 0; c < format.components; ++c)
        switch (format.type)
        {
            case GL_FLOAT:
                memcpy(&value[c], bytes + c * 4, 4);
                break;
            case GL_UNSIGNED_BYTE:
                value[c] = format.normalized ? bytes[c] / 255.0f : float(bytes[c]);
                break;
            case GL_SHORT:
            {
                int16_t v;
                memcpy(&v, bytes + c * 2, 2);
                value[c] = float(v);
                break;
            }
            default:
            {
                // Halves, decoded by their bits.
                uint16_t h;
                memcpy(&h, bytes + c * 2, 2);
                // Splits the half into 1 sign, 5 exponent and 10 mantissa bits. A float's exponent
                // bias is 127 against 15, hence the 112 added below, and its mantissa is 13 bits
                // longer. Example: 0x3C00 has exponent 15 and mantissa 0; 15 + 112 = 127 gives
                // 0x3F800000, which is 1.0. Exponent 31 is infinity or NaN and needs the float's
                // full exponent, since 31 + 112 would be an ordinary number.
                const uint32_t sign = uint32_t(h >> 15) << 31, exponent = (h >> 10) & 31, mantissa = h & 1023;
                uint32_t bits = sign;
                if (exponent == 31)
                    bits |= 0x7F800000u | (mantissa << 13);
                else if (exponent != 0)
                    bits |= ((exponent + 112) << 23) | (mantissa << 13);
                else if (mantissa != 0)
                {
                    // With exponent 0 a half is its mantissa times 2^-24, and 2^24 is 16777216.
                    // The result is a normal float, so the division does the renormalizing. f is
                    // built positive, so the sign is added afterwards.
                    float f = float(mantissa) / 16777216.0f;
                    memcpy(&bits, &f, 4);
                    bits |= sign;
                }
                memcpy(&value[c], &bits, 4);
            }
        }
    glVertexAttrib4fv(location, value);
}

GLenum PrimitiveMode(uint32_t type)
{
    switch (type)
    {
        case MTLPrimitiveTypePoint:
            return GL_POINTS;
        case MTLPrimitiveTypeLine:
            return GL_LINES;
        case MTLPrimitiveTypeLineStrip:
            return GL_LINE_STRIP;
        case MTLPrimitiveTypeTriangleStrip:
            return GL_TRIANGLE_STRIP;
        default:
            return GL_TRIANGLES;
    }
}

// A face without a descriptor must neither reject fragments nor change the stencil, even when the
// other face does: it gets a test that passes, three keeps and a write mask of 0. The caller has
// already enabled the stencil test.
void ApplyStencilFace(GLenum face, const MTLStencilDescriptor* stencil, uint32_t reference)
{
    if (!stencil)
    {
        glStencilFuncSeparate(face, GL_ALWAYS, 0, 0);
        glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
        glStencilMaskSeparate(face, 0);
        return;
    }
    glStencilFuncSeparate(face, CompareFunction(stencil->stencilCompareFunction), GLint(reference), stencil->readMask);
    glStencilOpSeparate(face, StencilOperation(stencil->stencilFailureOperation), StencilOperation(stencil->depthFailureOperation),
                        StencilOperation(stencil->depthStencilPassOperation));
    glStencilMaskSeparate(face, stencil->writeMask);
}

// A missing attachment and one without a texture both count as MTLPixelFormatInvalid, so a
// pipeline matches an empty slot just when it names that format for it.
uint32_t AttachmentFormat(const MTLRenderPassAttachmentDescriptor* attachment)
{
    return attachment && attachment->texture ? attachment->texture->pixelFormat() : MTLPixelFormatInvalid;
}
} // namespace

void MTLRenderCommandEncoder::setViewport(const MTLViewport& viewport)
{
    m_Pass->viewport = viewport;
}

void MTLRenderCommandEncoder::setScissorRect(const MTLScissorRect& rect)
{
    m_Pass->scissor = rect;
}

// The check runs here and not per draw, so a mismatch is logged once per call and PrepareDraw then
// skips the draws in silence through pipelineRefused. A null state is stored as well; it is
// reported when a draw follows.
void MTLRenderCommandEncoder::setRenderPipelineState(const std::shared_ptr<MTLRenderPipelineState>& state)
{
    MTLLayerPassState& pass = *m_Pass;
    pass.pipeline = state;
    pass.pipelineRefused = false;
    if (!state)
        return;
    // The interface refuses a pipeline made for other attachments; so does the layer, once.
    const MTLRenderPipelineDescriptor& d = state->LayerState()->descriptor;
    uint32_t passSamples = 0;
    std::string mismatch;
    // Goes through all colour slots, including those the pass leaves empty, so a pipeline that
    // declares a format for an empty slot is refused too. A later test overwrites mismatch: the
    // message names the last difference found.
    for (uint32_t i = 0; i < MTLRenderPassColorAttachmentDescriptorArray::kCount; ++i)
    {
        const MTLRenderPassColorAttachmentDescriptor* attachment = pass.descriptor.colorAttachments.existing(i);
        if (AttachmentFormat(attachment) != d.colorAttachments[i].pixelFormat)
            mismatch = "colour attachment " + std::to_string(i) + " format";
        if (attachment && attachment->texture)
            passSamples = attachment->texture->sampleCount();
    }
    if (AttachmentFormat(&pass.descriptor.depthAttachment) != d.depthAttachmentPixelFormat)
        mismatch = "depth format";
    if (AttachmentFormat(&pass.descriptor.stencilAttachment) != d.stencilAttachmentPixelFormat)
        mismatch = "stencil format";
    // A depth-only pass has no colour texture to ask, so the depth texture supplies the sample
    // count. If passSamples is still 0 there is nothing to compare with, and the check is left
    // out.
    if (passSamples == 0 && pass.descriptor.depthAttachment.texture)
        passSamples = pass.descriptor.depthAttachment.texture->sampleCount();
    if (passSamples != 0 && passSamples != d.sampleCount)
        mismatch = "sample count";
    if (!mismatch.empty())
    {
        MTLLayerError("the pipeline '%s' does not match the pass (%s): its draws are skipped", d.label.c_str(), mismatch.c_str());
        pass.pipelineRefused = true;
    }
}

void MTLRenderCommandEncoder::setDepthStencilState(const std::shared_ptr<MTLDepthStencilState>& state)
{
    m_Pass->depthStencil = state;
}

void MTLRenderCommandEncoder::setStencilReferenceValue(uint32_t value)
{
    m_Pass->stencilReference = value;
}

void MTLRenderCommandEncoder::setCullMode(uint32_t mode)
{
    m_Pass->cullMode = mode;
}

void MTLRenderCommandEncoder::setFrontFacingWinding(uint32_t winding)
{
    m_Pass->winding = winding;
}

void MTLRenderCommandEncoder::setDepthBias(float depthBias, float slopeScale, float)
{
    m_Pass->depthBias = depthBias;
    m_Pass->slopeScale = slopeScale;
}

void MTLRenderCommandEncoder::setTriangleFillMode(uint32_t mode)
{
    // Shared by all encoders, so the message appears once in the process however often lines are
    // asked for.
    static bool s_Logged = false;
    if (mode == MTLTriangleFillModeLines && !s_Logged)
    {
        s_Logged = true;
        MTLLayerError("OpenGL ES has no line fill: triangles are drawn filled");
    }
}

// Bindings are kept per stage, [0] for vertex and [1] for fragment, as are textures and samplers
// below. An index out of range is ignored without a message. The vertex row serves both the vertex
// attributes and, at index 0, the vertex function's constants.
void MTLRenderCommandEncoder::setVertexBuffer(const std::shared_ptr<MTLBuffer>& buffer, size_t offset, uint32_t index)
{
    if (index < MTLVertexDescriptor::kCount)
        m_Pass->buffers[0][index] = {buffer, offset};
}

void MTLRenderCommandEncoder::setFragmentBuffer(const std::shared_ptr<MTLBuffer>& buffer, size_t offset, uint32_t index)
{
    if (index < MTLVertexDescriptor::kCount)
        m_Pass->buffers[1][index] = {buffer, offset};
}

void MTLRenderCommandEncoder::setVertexTexture(const std::shared_ptr<MTLTexture>& texture, uint32_t index)
{
    if (index < 32)
        m_Pass->textures[0][index] = texture;
}

void MTLRenderCommandEncoder::setFragmentTexture(const std::shared_ptr<MTLTexture>& texture, uint32_t index)
{
    if (index < 32)
        m_Pass->textures[1][index] = texture;
}

void MTLRenderCommandEncoder::setVertexSamplerState(const std::shared_ptr<MTLSamplerState>& sampler, uint32_t index)
{
    if (index < 16)
        m_Pass->samplers[0][index] = sampler;
}

void MTLRenderCommandEncoder::setFragmentSamplerState(const std::shared_ptr<MTLSamplerState>& sampler, uint32_t index)
{
    if (index < 16)
        m_Pass->samplers[1][index] = sampler;
}

namespace
{
// Blending and write masks per attachment; channels are the interface's whatever GL stores.
void ApplyBlending(const MTLRenderPipelineDescriptor& d)
{
    // Runs over all slots, used or not, because a previous pipeline may have left blending or a
    // colour mask behind. Factors and equations stay as they are for a slot without blending; the
    // next pipeline that enables it sets them again.
    for (uint32_t i = 0; i < MTLRenderPassColorAttachmentDescriptorArray::kCount; ++i)
    {
        const MTLRenderPipelineColorAttachmentDescriptor& a = d.colorAttachments[i];
        if (a.blendingEnabled)
        {
            glEnablei(GL_BLEND, i);
            glBlendFuncSeparatei(i, BlendFactor(a.sourceRGBBlendFactor), BlendFactor(a.destinationRGBBlendFactor),
                                 BlendFactor(a.sourceAlphaBlendFactor), BlendFactor(a.destinationAlphaBlendFactor));
            glBlendEquationSeparatei(i, BlendOperation(a.rgbBlendOperation), BlendOperation(a.alphaBlendOperation));
        }
        else
            glDisablei(GL_BLEND, i);
        glColorMaski(i, (a.writeMask & MTLColorWriteMaskRed) != 0, (a.writeMask & MTLColorWriteMaskGreen) != 0,
                     (a.writeMask & MTLColorWriteMaskBlue) != 0, (a.writeMask & MTLColorWriteMaskAlpha) != 0);
    }
}

// Depth and stencil; without a state the interface's default: always pass, write nothing.
void ApplyDepthStencil(const MTLLayerPassState& pass)
{
    const MTLDepthStencilDescriptor defaults;
    const MTLDepthStencilDescriptor& ds = pass.depthStencil ? pass.depthStencil->descriptor() : defaults;
    // The depth test stays on even when the comparison passes everything, because GL writes no
    // depth while GL_DEPTH_TEST is off. A state with depth writes and an always comparison would
    // otherwise leave the depth buffer unchanged.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(CompareFunction(ds.depthCompareFunction));
    glDepthMask(ds.depthWriteEnabled ? GL_TRUE : GL_FALSE);
    if (pass.hasStencil && (ds.frontFaceStencil || ds.backFaceStencil))
    {
        glEnable(GL_STENCIL_TEST);
        ApplyStencilFace(GL_FRONT, ds.frontFaceStencil.get(), pass.stencilReference);
        ApplyStencilFace(GL_BACK, ds.backFaceStencil.get(), pass.stencilReference);
    }
    else
        glDisable(GL_STENCIL_TEST);
}

// The vertex text negates y, which mirrors the picture: GL's front face is the other winding.
void ApplyRasterizer(const MTLLayerPassState& pass)
{
    if (pass.cullMode == MTLCullModeNone)
        glDisable(GL_CULL_FACE);
    else
    {
        glEnable(GL_CULL_FACE);
        glCullFace(pass.cullMode == MTLCullModeFront ? GL_FRONT : GL_BACK);
    }
    glFrontFace(pass.winding == MTLWindingClockwise ? GL_CCW : GL_CW);
    if (pass.depthBias != 0 || pass.slopeScale != 0)
    {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // GL takes the slope factor first and the constant units second, the reverse of
        // setDepthBias.
        glPolygonOffset(pass.slopeScale, pass.depthBias);
    }
    else
        glDisable(GL_POLYGON_OFFSET_FILL);
}

// The vertex inputs: the array of the context, every attribute off, then the function's inputs
// from their buffers. False, logged, when an input has no buffer: the draw is skipped.
bool BindVertexInputs(MTLLayerPassState& pass, const MTLRenderPipelineDescriptor& d)
{
    // Created on the context's first draw and reused later, so its attribute state survives from
    // draw to draw. An attribute left on by the last pipeline would still point at that pipeline's
    // buffer, which is why the loop below turns them all off.
    if (pass.context->vertexArray == 0)
        glGenVertexArrays(1, &pass.context->vertexArray);
    glBindVertexArray(pass.context->vertexArray);
    GLint maxAttributes = 16;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &maxAttributes);
    for (GLint i = 0; i < maxAttributes; ++i)
        glDisableVertexAttribArray(GLuint(i));
    const MTLLayerFunctionSource& vertex = *d.vertexFunction->LayerState()->source;
    for (const MTLLayerVertexInput& input : vertex.inputs)
    {
        // A function with vertex inputs needs a vertex descriptor in its pipeline; one that builds
        // its vertices from the vertex id has no inputs and skips this loop. The attribute names a
        // buffer slot, and the layout of that same slot gives stride and stepping.
        const MTLVertexAttributeDescriptor& attribute = d.vertexDescriptor->attributes[input.location];
        const MTLVertexBufferLayoutDescriptor& layout = d.vertexDescriptor->layouts[attribute.bufferIndex % MTLVertexDescriptor::kCount];
        const MTLLayerBufferBinding& binding = pass.buffers[0][attribute.bufferIndex % MTLVertexDescriptor::kCount];
        VertexFormat format;
        if (!FindVertexFormat(attribute.format, format) || !binding.buffer)
        {
            MTLLayerError("vertex attribute %u has no buffer at index %u: the draw is skipped", input.location, attribute.bufferIndex);
            return false;
        }
        const size_t offset = binding.offset + attribute.offset;
        if (layout.stepFunction == MTLVertexStepFunctionConstant)
        {
            // The value is read here by the CPU, so it must lie wholly inside the buffer: a Float3
            // at offset 16 needs a length of 28.
            if (offset + format.bytes > binding.buffer->length())
                return false;
            SetConstantAttribute(input.location, format, binding.buffer->contents() + offset);
            continue;
        }
        // The attribute pointer calls record the buffer bound to GL_ARRAY_BUFFER at that moment,
        // so this bind comes first. With a buffer bound, their pointer argument is a byte offset.
        glBindBuffer(GL_ARRAY_BUFFER, binding.buffer->GLName());
        glEnableVertexAttribArray(input.location);
        const void* pointer = reinterpret_cast<const void*>(offset);
        if (input.integer)
            glVertexAttribIPointer(input.location, format.components, format.type, GLsizei(layout.stride), pointer);
        else
            glVertexAttribPointer(input.location, format.components, format.type, format.normalized, GLsizei(layout.stride), pointer);
        // Divisor 0 advances per vertex, n advances after n instances. It is written in both cases
        // because the shared vertex array keeps the last one.
        glVertexAttribDivisor(input.location, layout.stepFunction == MTLVertexStepFunctionPerInstance ? layout.stepRate : 0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

// Each stage's constant block, textures and their samplers. False, logged, when a stage's
// constants have no buffer: the draw is skipped.
bool BindStageResources(MTLLayerPassState& pass, const MTLLayerPipelineState& pipeline, const MTLRenderPipelineDescriptor& d)
{
    for (int stage = 0; stage < 2; ++stage)
    {
        const std::shared_ptr<MTLFunction>& function = stage == 0 ? d.vertexFunction : d.fragmentFunction;
        if (!function)
            continue;
        const MTLLayerFunctionState& state = *function->LayerState();
        const bool isVertex = stage == 0;
        if (state.source->constantBytes > 0)
        {
            const MTLLayerBufferBinding& binding = pass.buffers[stage][0];
            if (!binding.buffer)
            {
                MTLLayerError("the %s function's constants have no buffer at index 0: the draw is skipped", isVertex ? "vertex" : "fragment");
                return false;
            }
            const size_t alignment = size_t(pass.context->uniformAlignment);
            // GL accepts a uniform range only at multiples of its alignment, so the range starts
            // at the multiple below and the shader gets the remainder in words. With alignment 256
            // and offset 264, aligned is 256 and the base is 8 / 4 = 2.
            const size_t aligned = binding.offset / alignment * alignment;
            // Follows the array size WriteConstantBuffer declares, so the two formulas must change
            // together: 20 bytes give 2 + 1 = 3 vectors, or 48 bytes.
            const size_t wanted = ((state.source->constantBytes + 15) / 16 + 1) * 16;
            const size_t size = std::min(wanted, binding.buffer->length() - aligned);
            glBindBufferRange(GL_UNIFORM_BUFFER, isVertex ? 0 : 1, binding.buffer->GLName(), GLintptr(aligned), GLsizeiptr(size));
            // glUniform1i writes to the program in use, so PrepareDraw has to call glUseProgram
            // before this function.
            glUniform1i(isVertex ? pipeline.vertexBase : pipeline.fragmentBase, GLint((binding.offset - aligned) / 4));
        }
        for (const MTLLayerTextureUse& use : state.source->textures)
        {
            const GLuint unit = MTLLayerTextureUnit(isVertex, use.index);
            const std::shared_ptr<MTLTexture>& texture = use.index < 32 ? pass.textures[stage][use.index] : nullptr;
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(use.cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, texture ? texture->GLName() : 0);
            // Sampler 0 makes GL use the texture's own parameters. It is bound as well, so that a
            // sampler left on the unit by an earlier draw does not apply here. A sampler argument
            // is tried first, then one declared in the shader text, found by name in the library.
            GLuint sampler = 0;
            if (use.samplerArgument >= 0 && use.samplerArgument < 16 && pass.samplers[stage][size_t(use.samplerArgument)])
                sampler = pass.samplers[stage][size_t(use.samplerArgument)]->GLName();
            else if (!use.constexprSampler.empty())
            {
                const auto& samplers = state.library->samplers;
                if (const auto found = samplers.find(use.constexprSampler); found != samplers.end() && found->second)
                    sampler = found->second->GLName();
            }
            glBindSampler(unit, sampler);
        }
    }
    return true;
}
} // namespace

// The refusals come first, and context->Use() must succeed before the first GL call. A false
// return from the binding steps can leave GL partly set; the next draw writes the state again.
bool MTLRenderCommandEncoder::PrepareDraw()
{
    MTLLayerPassState& pass = *m_Pass;
    if (m_Ended)
    {
        MTLLayerError("a draw after endEncoding is skipped");
        return false;
    }
    if (!pass.pipeline)
    {
        MTLLayerError("a draw without a pipeline state is skipped");
        return false;
    }
    if (pass.pipelineRefused || !pass.context->Use())
        return false;
    const MTLLayerPipelineState& pipeline = *pass.pipeline->LayerState();
    const MTLRenderPipelineDescriptor& d = pipeline.descriptor;
    glBindFramebuffer(GL_FRAMEBUFFER, pass.framebuffer);
    glUseProgram(pipeline.program);
    glViewport(GLint(pass.viewport.originX), GLint(pass.viewport.originY), GLsizei(pass.viewport.width), GLsizei(pass.viewport.height));
    // The vertex text stretches Metal's z of 0..w to GL's -w..w, and the depth range brings it
    // back: z 0.25 at w 1 becomes -0.5, which ends as 0.25 with znear 0 and zfar 1.
    glDepthRangef(float(pass.viewport.znear), float(pass.viewport.zfar));
    glEnable(GL_SCISSOR_TEST);
    glScissor(GLint(pass.scissor.x), GLint(pass.scissor.y), GLsizei(pass.scissor.width), GLsizei(pass.scissor.height));

    ApplyBlending(d);
    ApplyDepthStencil(pass);
    ApplyRasterizer(pass);
    if (!BindVertexInputs(pass, d) || !BindStageResources(pass, pipeline, d))
        return false;
    glActiveTexture(GL_TEXTURE0);
    return true;
}

void MTLRenderCommandEncoder::drawPrimitives(uint32_t primitiveType, uint32_t vertexStart, uint32_t vertexCount)
{
    if (!PrepareDraw())
        return;
    glDrawArrays(PrimitiveMode(primitiveType), GLint(vertexStart), GLsizei(vertexCount));
    // Unbound so that later attribute or index buffer calls do not alter the context's shared
    // vertex array.
    glBindVertexArray(0);
}

void MTLRenderCommandEncoder::drawIndexedPrimitives(uint32_t primitiveType, uint32_t indexCount, uint32_t indexType,
                                                    const std::shared_ptr<MTLBuffer>& indexBuffer, size_t indexBufferOffset)
{
    if (!indexBuffer)
    {
        MTLLayerError("an indexed draw without an index buffer is skipped");
        return;
    }
    if (!PrepareDraw())
        return;
    // GL's fixed-index restart: on for strips, off for lists, which may use every index.
    if (primitiveType == MTLPrimitiveTypeLineStrip || primitiveType == MTLPrimitiveTypeTriangleStrip)
        glEnable(GL_PRIMITIVE_RESTART_FIXED_INDEX);
    else
        glDisable(GL_PRIMITIVE_RESTART_FIXED_INDEX);
    // The index buffer binding belongs to the bound vertex array, so it has to follow PrepareDraw,
    // which binds that array. indexBufferOffset then counts bytes into this buffer, not indices.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer->GLName());
    glDrawElements(PrimitiveMode(primitiveType), GLsizei(indexCount),
                   indexType == MTLIndexTypeUInt32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(indexBufferOffset));
    glBindVertexArray(0);
}
