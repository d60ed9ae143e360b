// ApiGLES: render state, vertex arrays and draws.
#include "Runtime/GraphicsDevice/GLES/ApiGLES.h"

#include <algorithm>

#include "Runtime/GraphicsDevice/GLES/RenderStateGLES.h"
#include "Runtime/GraphicsDevice/GfxBuffers.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

// The cache key is the address of the state plus the reference value, not the contents of the
// state. Binding the same object again with the same reference sends nothing, while a new
// reference alone resends the whole set. The state must not be null, because its source is read
// for the enable flag and the masks.
void ApiGLES::BindStencilState(const DeviceStencilStateGLES* state, int reference)
{
    if (m_Caching && m_StencilState == state && m_StencilReference == reference)
        return;
    m_StencilState = state;
    m_StencilReference = reference;
    const GfxStencilState& source = state->sourceState;
    if (source.stencilEnable)
        Enable(kCapStencilTest);
    else
        Disable(kCapStencilTest);
    // Without two-sided support the front-face functions and operations apply to both faces, and
    // the back-face fields are not read.
    if (GetGraphicsCaps().hasTwoSidedStencil)
    {
        gl.glStencilFuncSeparate(GL_FRONT, state->funcFront, reference, source.readMask);
        gl.glStencilOpSeparate(GL_FRONT, state->failFront, state->zFailFront, state->passFront);
        gl.glStencilFuncSeparate(GL_BACK, state->funcBack, reference, source.readMask);
        gl.glStencilOpSeparate(GL_BACK, state->failBack, state->zFailBack, state->passBack);
    }
    else
    {
        gl.glStencilFunc(state->funcFront, reference, source.readMask);
        gl.glStencilOp(state->failFront, state->zFailFront, state->passFront);
    }
    // This call sets the write mask of both faces at once, so it serves either branch above.
    gl.glStencilMask(source.writeMask);
}

// Turning culling off leaves the face last given to GL as it is. Going front, off, front sends the
// face again, because the cached mode changed in between.
void ApiGLES::SetCullMode(int mode)
{
    if (m_Caching && m_CullMode == mode)
        return;
    m_CullMode = mode;
    if (mode == kCullOff)
    {
        Disable(kCapCullFace);
        return;
    }
    gl.glCullFace(mode == kCullFront ? GL_FRONT : GL_BACK);
    Enable(kCapCullFace);
}

void ApiGLES::SetPolygonMode(bool wireframe)
{
    if (!GetGraphicsCaps().gles.hasPolygonMode || gl.glPolygonMode == nullptr)
        return;
    if (m_Caching && m_Wireframe == int(wireframe))
        return;
    m_Wireframe = int(wireframe);
    // GL has a separate polygon offset switch for polygons drawn as lines, so it has to follow the
    // polygon mode for an offset to act on wireframe.
    if (wireframe)
        Enable(kCapPolygonOffsetLine);
    else
        Disable(kCapPolygonOffsetLine);
    gl.glPolygonMode(GL_FRONT_AND_BACK, wireframe ? GL_LINE : GL_FILL);
}

// Clear values are not cached: those of the set bits are sent on each call. The colour array is
// read only with the colour bit, so it may be null otherwise. GL applies the scissor and write
// masks to clears, and a stencil clear thus obeys the mask left by BindStencilState.
void ApiGLES::Clear(GLbitfield bits, const float color[4], int stencil, float depth)
{
    if (bits & GL_COLOR_BUFFER_BIT)
        gl.glClearColor(color[0], color[1], color[2], color[3]);
    if (bits & GL_DEPTH_BUFFER_BIT)
        gl.glClearDepthf(depth);
    if (bits & GL_STENCIL_BUFFER_BIT)
        gl.glClearStencil(stencil);
    gl.glClear(bits);
}

GLuint ApiGLES::CreateVertexArray()
{
    GLuint vertexArray = 0;
    if (gl.glGenVertexArrays == nullptr)
        return vertexArray;
    gl.glGenVertexArrays(1, &vertexArray);
    // A new vertex array has no element-array buffer.
    m_ElementArrayBindings[vertexArray] = 0;
    return vertexArray;
}

void ApiGLES::DeleteVertexArray(GLuint& vertexArray)
{
    if (vertexArray == 0 || vertexArray == kDeletedNameGLES || gl.glDeleteVertexArrays == nullptr)
    {
        vertexArray = 0;
        return;
    }
    // The bound vertex array has no entry here, as its binding lives in m_BufferBindings; for that
    // one the erase does nothing.
    m_ElementArrayBindings.erase(vertexArray);
    if (m_VertexArray == vertexArray)
    {
        // Follows GL's own fallback to vertex array 0 without a bind call. If buffer 7 was saved
        // for array 0, 7 becomes the current binding; with no entry the binding is marked unset.
        auto found = m_ElementArrayBindings.find(0);
        m_VertexArray = 0;
        m_BufferBindings[kBufferTargetElementArray] = found != m_ElementArrayBindings.end() ? found->second : kDeletedNameGLES;
        m_ElementArrayBindings.erase(0);
        if (m_VertexSetupDirty != nullptr)
            *m_VertexSetupDirty |= kVertexSetupElementArrayDirtyBits;
    }
    gl.glDeleteVertexArrays(1, &vertexArray);
    vertexArray = 0;
}

void ApiGLES::BindVertexArray(GLuint vertexArray)
{
    if (gl.glBindVertexArray == nullptr || (m_Caching && m_VertexArray == vertexArray))
        return;
    // Save the outgoing binding before looking up the new one. Leaving array 3 with buffer 9
    // stores 9 under 3, and binding 3 again brings 9 back without a buffer call. With caching off,
    // rebinding the same array stores and reloads its own value.
    if (m_VertexArray != kDeletedNameGLES)
        m_ElementArrayBindings[m_VertexArray] = m_BufferBindings[kBufferTargetElementArray];
    gl.glBindVertexArray(vertexArray);
    m_VertexArray = vertexArray;
    auto found = m_ElementArrayBindings.find(vertexArray);
    if (found != m_ElementArrayBindings.end())
    {
        m_BufferBindings[kBufferTargetElementArray] = found->second;
        m_ElementArrayBindings.erase(found);
    }
    else
        m_BufferBindings[kBufferTargetElementArray] = kDeletedNameGLES;
    if (m_VertexSetupDirty != nullptr)
        *m_VertexSetupDirty |= kVertexSetupElementArrayDirtyBits;
}

// Enabling and pointer set-up are cached separately, so an attribute that changes only its offset
// skips the enable call, and one that was merely disabled skips the pointer call.
void ApiGLES::EnableVertexArrayAttrib(GLuint attribute, GLuint buffer, int kind, int components, int componentType,
                                      GLsizei stride, uintptr_t offset)
{
    if (attribute >= GLuint(kVertexAttribCount))
        return;
    const uint32_t bit = 1u << attribute;
    if (!m_Caching || !(m_EnabledVertexAttribs & bit))
        gl.glEnableVertexAttribArray(attribute);
    m_EnabledVertexAttribs |= bit;

    static const uint32_t kComponentCountCodes[5] = {0, 0, 4, 8, 12};
    static const uint32_t kComponentTypeCodes[5] = {0, 16, 48, 32, 64};
    const int countIndex = std::clamp(components, 1, 4);
    const int typeIndex = std::clamp(componentType, 0, 4);
    // Packs the format into one comparable word: kind in bits 0-1, component count minus one in
    // bits 2-3, type code from bit 4 up. Kind 1 with 4 components of type 2 gives 1 | 12 | 48 =
    // 61.
    const uint32_t format = uint32_t(kind & 3) | kComponentCountCodes[countIndex] | kComponentTypeCodes[typeIndex];
    const VertexAttribCache record{offset, stride, buffer, format};
    VertexAttribCache& cached = m_VertexAttribs[attribute];
    if (m_Caching && cached.offset == record.offset && cached.stride == record.stride &&
        cached.buffer == record.buffer && cached.format == record.format)
        return;
    cached = record;

    // The pointer call records whichever buffer is bound to the array target at that moment, so
    // this bind must come first.
    BindPlainBuffer(kBufferTargetArray, buffer);
    const GLenum type = m_Translate.VertexType(componentType);
    const void* pointer = reinterpret_cast<const void*>(offset);
    if (kind == 2 && gl.glVertexAttribIPointer != nullptr)
        gl.glVertexAttribIPointer(attribute, components, type, stride, pointer);
    else
        gl.glVertexAttribPointer(attribute, components, type, kind == 1 ? GL_TRUE : GL_FALSE, stride, pointer);
}

// The cached set-up stays, since GL also keeps the pointer state of a disabled attribute.
void ApiGLES::DisableVertexArrayAttrib(GLuint attribute)
{
    if (attribute >= GLuint(kVertexAttribCount))
        return;
    const uint32_t bit = 1u << attribute;
    if (m_Caching && !(m_EnabledVertexAttribs & bit))
        return;
    m_EnabledVertexAttribs &= ~bit;
    gl.glDisableVertexAttribArray(attribute);
}

void ApiGLES::DrawArrays(int topology, GLint first, GLsizei count, GLsizei instances)
{
    // A bound program that uses patches overrides the requested topology.
    const GLenum mode = m_ProgramPatches ? GLenum(GL_PATCHES) : TranslateGLES::Topology(topology);
    if (GetGraphicsCaps().hasInstancing && instances > 1)
        gl.glDrawArraysInstanced(mode, first, count, instances);
    else
        gl.glDrawArrays(mode, first, count);
}

// The program and the transform-feedback buffers must be bound beforehand. Capture and draw share
// one mode, as GL requires them to be compatible.
void ApiGLES::DrawCapture(int topology, GLsizei count)
{
    const GLenum mode = TranslateGLES::Topology(topology);
    gl.glBeginTransformFeedback(mode);
    gl.glDrawArrays(mode, 0, count);
    gl.glEndTransformFeedback();
}

void ApiGLES::DrawElements(int topology, uintptr_t byteOffset, GLsizei count, GLint baseVertex, GLsizei instances)
{
    const GLenum mode = m_ProgramPatches ? GLenum(GL_PATCHES) : TranslateGLES::Topology(topology);
    // A byte offset into the bound element-array buffer, not an index count: with 16-bit indices,
    // index 6 starts at byte 12.
    const void* indices = reinterpret_cast<const void*>(byteOffset);
    const GraphicsCaps& caps = GetGraphicsCaps();
    // This path also serves single draws, so the instance count is raised to at least 1; a count
    // of 0 would draw nothing.
    if (caps.hasInstancing && baseVertex != 0 && caps.gles.hasDrawBaseVertex)
        gl.glDrawElementsInstancedBaseVertex(mode, count, GL_UNSIGNED_SHORT, indices, std::max<GLsizei>(instances, 1),
                                             baseVertex);
    else if (caps.hasInstancing && instances > 1)
        gl.glDrawElementsInstanced(mode, count, GL_UNSIGNED_SHORT, indices, instances);
    else
        gl.glDrawElements(mode, count, GL_UNSIGNED_SHORT, indices);
}
