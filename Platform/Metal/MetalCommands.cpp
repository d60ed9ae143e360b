/*
 * Carries Metal-style command buffers, render passes, blits and layer drawables out on OpenGL. GL
 * calls are issued as soon as an encoder is made or used, so a commit does not submit recorded
 * work: it presents the drawables, sets a fence and puts the buffer on a shared in-flight list.
 * That list is polled when a buffer is created, committed or waited for, and completed handlers
 * run from those polls on the calling thread. A command buffer has at most one render pass open at
 * a time, and ending the pass performs its resolves and store actions. Presenting copies the
 * drawable's texture into a framebuffer owned by the context and hands that to the installed
 * presenter.
 */
#include <algorithm>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalLayer.h"

namespace
{
// Committed buffers whose fences have not yet been seen signalled; they stay alive until then.
std::vector<std::shared_ptr<MTLCommandBuffer>> s_InFlight;
// Empty until MTLSetPresenter installs one; while it is empty, a present only records the last
// texture.
MTLPresenter s_Presenter;
// Held until the next present or until the presenter goes, so that the last frame stays readable
// after its drawable went back to the layer (which pools only a few textures).
std::shared_ptr<MTLTexture> s_LastPresented;

// Polls each in-flight buffer once without waiting and puts the unfinished ones back. The local
// list also keeps a buffer alive while its handlers run, even if nothing else holds it.
void PollInFlight()
{
    // A handler may commit again; poll over a copy.
    std::vector<std::shared_ptr<MTLCommandBuffer>> buffers;
    buffers.swap(s_InFlight);
    for (const std::shared_ptr<MTLCommandBuffer>& buffer : buffers)
        if (!buffer->PollCompletion(false))
            s_InFlight.push_back(buffer);
}

// Mip sizes halve and round down but stop at 1: a size of 5 gives 2 at level 1, 1 at level 2, and
// at level 3 the shift yields 0, which is raised to 1.
uint32_t LevelSize(uint32_t size, uint32_t level)
{
    return std::max(size >> level, 1u);
}

// The plane of an attachment: the cube face or the depth plane of a 3D texture.
uint32_t AttachmentLayer(const MTLRenderPassAttachmentDescriptor& a)
{
    return a.texture->textureType() == MTLTextureType3D ? a.depthPlane : a.slice;
}

const MTLLayerFormat* FormatOf(const std::shared_ptr<MTLTexture>& texture)
{
    return texture->LayerState()->format;
}
} // namespace

// The names can be deleted only with their context usable, so nothing is done if UseForRelease
// fails. GL ignores the name 0 in these calls, so having just one of the objects is fine.
MTLLayerContext::~MTLLayerContext()
{
    if ((presentTexture == 0 && vertexArray == 0) || !UseForRelease())
        return;
    glDeleteFramebuffers(1, &presentFramebuffer);
    glDeleteTextures(1, &presentTexture);
    glDeleteVertexArrays(1, &vertexArray);
}

// Passing an empty presenter also gives up the last presented texture, so its memory does not
// outlive the presenter.
void MTLSetPresenter(MTLPresenter presenter)
{
    if (!presenter)
        s_LastPresented.reset();
    s_Presenter = std::move(presenter);
}

std::shared_ptr<MTLTexture> MTLLastPresentedTexture()
{
    return s_LastPresented;
}

// Expects a texture that is not null; commit checks that before calling.
void MTLLayerPresent(const std::shared_ptr<MTLTexture>& texture)
{
    // Set before the early return, so the last frame can be read back even when no presenter is
    // installed.
    s_LastPresented = texture;
    const std::shared_ptr<MTLLayerContext>& context = texture->LayerState()->context;
    if (!s_Presenter || !context || !context->Use())
        return;
    const uint32_t width = texture->width(), height = texture->height();
    const GLenum format = FormatOf(texture)->internalFormat;
    // The copy target is kept between presents and rebuilt only when size or format changes.
    // glTexStorage2D makes immutable storage, so the old texture has to be deleted rather than
    // resized.
    if (context->presentTexture == 0 || context->presentWidth != width || context->presentHeight != height ||
        context->presentFormat != format)
    {
        if (context->presentTexture != 0)
        {
            glDeleteFramebuffers(1, &context->presentFramebuffer);
            glDeleteTextures(1, &context->presentTexture);
        }
        // Of the drawable's own format, so that the copy keeps its bytes (no sRGB conversion).
        glGenTextures(1, &context->presentTexture);
        glBindTexture(GL_TEXTURE_2D, context->presentTexture);
        glTexStorage2D(GL_TEXTURE_2D, 1, format, GLsizei(width), GLsizei(height));
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &context->presentFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, context->presentFramebuffer);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, context->presentTexture, 0);
        context->presentWidth = width;
        context->presentHeight = height;
        context->presentFormat = format;
    }
    // A framebuffer for this one copy, since the drawable's texture may be a different one at each
    // present. It is bound for drawing while the texture is attached, then for reading as the
    // source of the blit.
    GLuint source = 0;
    glGenFramebuffers(1, &source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, source);
    MTLLayerAttach(GL_COLOR_ATTACHMENT0, *texture, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, context->presentFramebuffer);
    // The scissor test also clips blits, so a rectangle left by an earlier pass would cut the
    // picture.
    glDisable(GL_SCISSOR_TEST);
    // Row 0, the top of the picture, becomes GL's last row.
    glBlitFramebuffer(0, 0, GLint(width), GLint(height), 0, GLint(height), GLint(width), 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &source);
    s_Presenter(context->presentFramebuffer, width, height);
}

// Render passes ------------------------------------------------------------------------------

MTLRenderPassColorAttachmentDescriptorArray& MTLRenderPassColorAttachmentDescriptorArray::operator=(
    const MTLRenderPassColorAttachmentDescriptorArray& other)
{
    // Copies entry by entry, because each array owns its descriptors; sharing them would let a
    // change in one pass descriptor show in another. The new entry is built before the old one is
    // freed, so self-assignment keeps the values.
    for (uint32_t i = 0; i < kCount; ++i)
        m_Entries[i] = other.m_Entries[i] ? std::make_unique<MTLRenderPassColorAttachmentDescriptor>(*other.m_Entries[i]) : nullptr;
    return *this;
}

// Creates the entry on first access, so even reading through this operator fills the slot. Code
// that must tell used slots from unused ones calls existing() instead.
MTLRenderPassColorAttachmentDescriptor& MTLRenderPassColorAttachmentDescriptorArray::operator[](uint32_t index)
{
    std::unique_ptr<MTLRenderPassColorAttachmentDescriptor>& entry = m_Entries.at(index);
    if (!entry)
        entry = std::make_unique<MTLRenderPassColorAttachmentDescriptor>();
    return *entry;
}

void MTLRenderPassColorAttachmentDescriptorArray::setObject(const MTLRenderPassColorAttachmentDescriptor& attachment,
                                                            uint32_t index)
{
    (*this)[index] = attachment;
}

// Returns null both for a slot never accessed and for an index out of range.
const MTLRenderPassColorAttachmentDescriptor* MTLRenderPassColorAttachmentDescriptorArray::existing(uint32_t index) const
{
    return index < kCount ? m_Entries[index].get() : nullptr;
}

// Builds a framebuffer from the descriptor, performs the load actions at once and returns an
// encoder that owns the pass state. Returns null if another pass is open, the buffer is committed
// or the context cannot be used.
std::shared_ptr<MTLRenderCommandEncoder> MTLCommandBuffer::renderCommandEncoderWithDescriptor(
    const MTLRenderPassDescriptor& descriptor)
{
    // The buffer refers to its encoder without owning it. An encoder the caller dropped has
    // already ended itself in its destructor, so a failed lock means that no pass is open.
    if (std::shared_ptr<MTLRenderCommandEncoder> open = m_OpenEncoder.lock(); open && !open->ended())
    {
        MTLLayerError("a render pass began while another one of the command buffer is encoding");
        return nullptr;
    }
    if (committed())
    {
        MTLLayerError("a render pass began on a committed command buffer");
        return nullptr;
    }
    if (!m_Context || !m_Context->Use())
        return nullptr;
    auto pass = std::make_unique<MTLLayerPassState>();
    pass->context = m_Context;
    // The pass keeps its own copy of the attachments: endEncoding needs their store actions and
    // textures later, when the caller may have changed or destroyed the descriptor.
    pass->descriptor.depthAttachment = descriptor.depthAttachment;
    pass->descriptor.stencilAttachment = descriptor.stencilAttachment;
    glGenFramebuffers(1, &pass->framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, pass->framebuffer);

    // The first attachment met sets the size of the pass, in the order colour slots, depth,
    // stencil. A 1024x512 texture at level 2 gives 256x128. Width 0 can mark "not set yet" because
    // LevelSize never returns 0.
    auto takeSize = [&pass](const MTLRenderPassAttachmentDescriptor& a) {
        if (pass->width == 0)
        {
            pass->width = LevelSize(a.texture->width(), a.level);
            pass->height = LevelSize(a.texture->height(), a.level);
        }
    };
    // Entry i must name attachment i or GL_NONE, so unused slots are kept as gaps. With slots 0
    // and 2 in use the list is attachment 0, none, attachment 2 and the count is 3; with no colour
    // attachment the count stays 0.
    GLenum drawBuffers[MTLRenderPassColorAttachmentDescriptorArray::kCount] = {};
    GLsizei drawBufferCount = 0;
    for (uint32_t i = 0; i < MTLRenderPassColorAttachmentDescriptorArray::kCount; ++i)
    {
        const MTLRenderPassColorAttachmentDescriptor* a = descriptor.colorAttachments.existing(i);
        drawBuffers[i] = GL_NONE;
        if (!a || !a->texture)
            continue;
        pass->descriptor.colorAttachments.setObject(*a, i);
        MTLLayerAttach(GL_COLOR_ATTACHMENT0 + i, *a->texture, a->level, AttachmentLayer(*a));
        drawBuffers[i] = GL_COLOR_ATTACHMENT0 + i;
        drawBufferCount = GLsizei(i + 1);
        takeSize(*a);
    }
    glDrawBuffers(drawBufferCount, drawBuffers);

    const MTLRenderPassDepthAttachmentDescriptor& depth = descriptor.depthAttachment;
    const MTLRenderPassStencilAttachmentDescriptor& stencil = descriptor.stencilAttachment;
    bool depthHoldsStencil = false;
    if (depth.texture)
    {
        // A stencil texture paired with the depth texture has its data in the depth texture's own
        // storage, so attaching that one texture at the combined point serves both.
        depthHoldsStencil = stencil.texture && depth.texture->LayerState()->pairedStencil.lock() == stencil.texture;
        if (stencil.texture && !depthHoldsStencil)
            MTLLayerError("a stencil attachment not made beside the pass's depth attachment is left out");
        MTLLayerAttach(depthHoldsStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, *depth.texture, depth.level,
                       AttachmentLayer(depth));
        takeSize(depth);
    }
    else if (stencil.texture)
    {
        MTLLayerAttach(GL_STENCIL_ATTACHMENT, *stencil.texture, stencil.level, AttachmentLayer(stencil));
        takeSize(stencil);
    }
    // False when the stencil attachment was left out above, so that the clear, discard and store
    // steps below and in endEncoding skip it too.
    pass->hasStencil = depthHoldsStencil || (!depth.texture && stencil.texture);
    if (const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER); status != GL_FRAMEBUFFER_COMPLETE)
        MTLLayerError("the render pass's attachments do not make a complete framebuffer (0x%04X)", status);

    // Load actions. Clears write every channel and ignore the scissor.
    glDisable(GL_SCISSOR_TEST);
    // Clears obey the colour, depth and stencil write masks, and earlier draws may have left some
    // of them off. They are opened here and before the depth and stencil clears.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    std::vector<GLenum> discarded;
    for (uint32_t i = 0; i < MTLRenderPassColorAttachmentDescriptorArray::kCount; ++i)
    {
        const MTLRenderPassColorAttachmentDescriptor* a = descriptor.colorAttachments.existing(i);
        if (!a || !a->texture)
            continue;
        glColorMaski(i, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (a->loadAction == MTLLoadActionClear)
        {
            const MTLClearColor& c = a->clearColor;
            // An unsigned integer attachment must be cleared through the unsigned call; the result
            // of a float clear on it is undefined. The clear colour is converted as a plain
            // number, so a red of 255 stores 255 and is not scaled.
            if (FormatOf(a->texture)->kind == MTLLayerFormatKind::Uint)
            {
                const GLuint value[4] = {GLuint(c.red), GLuint(c.green), GLuint(c.blue), GLuint(c.alpha)};
                glClearBufferuiv(GL_COLOR, GLint(i), value);
            }
            else
            {
                const GLfloat value[4] = {float(c.red), float(c.green), float(c.blue), float(c.alpha)};
                glClearBufferfv(GL_COLOR, GLint(i), value);
            }
        }
        else if (a->loadAction == MTLLoadActionDontCare)
            discarded.push_back(GL_COLOR_ATTACHMENT0 + i);
    }
    const bool clearDepth = depth.texture && depth.loadAction == MTLLoadActionClear;
    const bool clearStencil = pass->hasStencil && stencil.loadAction == MTLLoadActionClear;
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    // Depth and stencil are cleared in a single call when both ask for it; otherwise each is
    // cleared alone, leaving the other's contents untouched.
    if (clearDepth && clearStencil)
        glClearBufferfi(GL_DEPTH_STENCIL, 0, float(depth.clearDepth), GLint(stencil.clearStencil));
    else if (clearDepth)
    {
        const GLfloat value = float(depth.clearDepth);
        glClearBufferfv(GL_DEPTH, 0, &value);
    }
    else if (clearStencil)
    {
        const GLint value = GLint(stencil.clearStencil);
        glClearBufferiv(GL_STENCIL, 0, &value);
    }
    if (depth.texture && depth.loadAction == MTLLoadActionDontCare)
        discarded.push_back(GL_DEPTH_ATTACHMENT);
    if (pass->hasStencil && stencil.loadAction == MTLLoadActionDontCare)
        discarded.push_back(GL_STENCIL_ATTACHMENT);
    // Tells the driver that the old contents of these attachments need not be loaded, which saves
    // bandwidth on tiled GPUs. Their pixels are undefined until drawn.
    if (!discarded.empty())
        glInvalidateFramebuffer(GL_FRAMEBUFFER, GLsizei(discarded.size()), discarded.data());

    std::shared_ptr<MTLRenderCommandEncoder> encoder(new MTLRenderCommandEncoder());
    encoder->m_Pass = std::move(pass);
    // A new pass starts with viewport and scissor covering the whole attachment and a depth range
    // of 0 to 1. The setters come after m_Pass is handed over, since the encoder needs its pass by
    // then.
    encoder->setViewport({0, 0, double(encoder->m_Pass->width), double(encoder->m_Pass->height), 0, 1});
    encoder->setScissorRect({0, 0, encoder->m_Pass->width, encoder->m_Pass->height});
    m_OpenEncoder = encoder;
    return encoder;
}

// Dropping an encoder without ending it still performs the resolves and store actions and frees
// the framebuffer.
MTLRenderCommandEncoder::~MTLRenderCommandEncoder()
{
    if (!m_Ended)
        endEncoding();
}

// Resolves multisampled colour, discards what need not be stored and deletes the framebuffer.
// Further calls do nothing.
void MTLRenderCommandEncoder::endEncoding()
{
    if (m_Ended)
        return;
    // Set before the context check, so the command buffer counts the pass as closed even if the
    // context cannot be used.
    m_Ended = true;
    MTLLayerPassState& pass = *m_Pass;
    if (!pass.context->Use())
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, pass.framebuffer);
    glDisable(GL_SCISSOR_TEST);
    std::vector<GLenum> discarded;
    for (uint32_t i = 0; i < MTLRenderPassColorAttachmentDescriptorArray::kCount; ++i)
    {
        const MTLRenderPassColorAttachmentDescriptor* a = pass.descriptor.colorAttachments.existing(i);
        if (!a || !a->texture)
            continue;
        if (a->storeAction == MTLStoreActionMultisampleResolve && a->resolveTexture)
        {
            GLuint resolve = 0;
            glGenFramebuffers(1, &resolve);
            // Only the draw binding changes, so the resolve texture is attached to the temporary
            // framebuffer and not to the pass's own.
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve);
            MTLLayerAttach(GL_COLOR_ATTACHMENT0, *a->resolveTexture, a->resolveLevel, a->resolveSlice);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, pass.framebuffer);
            // A blit reads from one colour attachment, so the source has to be selected for each
            // slot that resolves. Source and destination rectangles are equal, as a multisample
            // resolve cannot scale.
            glReadBuffer(GL_COLOR_ATTACHMENT0 + i);
            glBlitFramebuffer(0, 0, GLint(pass.width), GLint(pass.height), 0, 0, GLint(pass.width), GLint(pass.height),
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glBindFramebuffer(GL_FRAMEBUFFER, pass.framebuffer);
            glDeleteFramebuffers(1, &resolve);
            // Once resolved, the samples themselves are no longer needed; this store action keeps
            // only the resolve texture.
            discarded.push_back(GL_COLOR_ATTACHMENT0 + i);
        }
        else if (a->storeAction == MTLStoreActionDontCare)
            discarded.push_back(GL_COLOR_ATTACHMENT0 + i);
    }
    // Depth and stencil are kept only for a plain store; every other store action discards them.
    if (pass.descriptor.depthAttachment.texture && pass.descriptor.depthAttachment.storeAction != MTLStoreActionStore)
        discarded.push_back(GL_DEPTH_ATTACHMENT);
    if (pass.hasStencil && pass.descriptor.stencilAttachment.storeAction != MTLStoreActionStore)
        discarded.push_back(GL_STENCIL_ATTACHMENT);
    if (!discarded.empty())
        glInvalidateFramebuffer(GL_FRAMEBUFFER, GLsizei(discarded.size()), discarded.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &pass.framebuffer);
    pass.framebuffer = 0;
}

// Blits --------------------------------------------------------------------------------------

void MTLBlitCommandEncoder::generateMipmapsForTexture(const std::shared_ptr<MTLTexture>& texture)
{
    // Runs at once, without waiting for the commit. A texture without a usable context is skipped
    // silently.
    const MTLLayerTextureState& state = *texture->LayerState();
    if (!state.context || !state.context->Use())
        return;
    // GL generates mipmaps only for formats it can both filter and render to, so integer formats,
    // for example, are refused with a message.
    if (state.format->kind != MTLLayerFormatKind::Normalized || !state.format->renderable)
    {
        MTLLayerError("mipmaps of format %u are not generated", texture->pixelFormat());
        return;
    }
    glBindTexture(state.target, texture->GLName());
    glGenerateMipmap(state.target);
    glBindTexture(state.target, 0);
}

void MTLBlitCommandEncoder::copyFromTexture(const std::shared_ptr<MTLTexture>& source, uint32_t sourceSlice,
                                            uint32_t sourceLevel, MTLOrigin sourceOrigin, MTLSize sourceSize,
                                            const std::shared_ptr<MTLTexture>& destination, uint32_t destinationSlice,
                                            uint32_t destinationLevel, MTLOrigin destinationOrigin)
{
    const MTLLayerTextureState& from = *source->LayerState();
    const MTLLayerTextureState& to = *destination->LayerState();
    if (!from.context || !from.context->Use())
        return;
    // Compares the addresses of the format entries, so both textures must refer to the same entry.
    // No conversion is attempted.
    if (from.format != to.format)
    {
        MTLLayerError("a texture copy between formats %u and %u is refused", source->pixelFormat(), destination->pixelFormat());
        return;
    }
    // Cube faces are the z coordinate of a copy.
    const bool fromCube = from.target == GL_TEXTURE_CUBE_MAP, toCube = to.target == GL_TEXTURE_CUBE_MAP;
    // Clears an error left by an earlier call, so that it is not reported as a failure of this
    // copy.
    glGetError();
    // For a cube map the slice replaces the origin's z: slice 4 copies from or to face 4. A depth
    // of 0 is raised to 1, as a depth of 0 would copy nothing.
    glCopyImageSubData(source->GLName(), from.target, GLint(sourceLevel), GLint(sourceOrigin.x), GLint(sourceOrigin.y),
                       GLint(fromCube ? sourceSlice : sourceOrigin.z), destination->GLName(), to.target,
                       GLint(destinationLevel), GLint(destinationOrigin.x), GLint(destinationOrigin.y),
                       GLint(toCube ? destinationSlice : destinationOrigin.z), GLsizei(sourceSize.width),
                       GLsizei(sourceSize.height), GLsizei(std::max(sourceSize.depth, 1u)));
    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
        MTLLayerError("a texture copy failed (GL error 0x%04X)", error);
}

// Command buffers ----------------------------------------------------------------------------

std::shared_ptr<MTLCommandBuffer> MTLCommandQueue::commandBuffer()
{
    // Creating a buffer is a regular chance to retire finished ones, so completed handlers of
    // earlier buffers may run inside this call.
    PollInFlight();
    std::shared_ptr<MTLCommandBuffer> buffer(new MTLCommandBuffer());
    buffer->m_Context = m_Context;
    return buffer;
}

// A fence exists only if commit found a usable context, so m_Context is not null whenever m_Fence
// is set.
MTLCommandBuffer::~MTLCommandBuffer()
{
    if (m_Fence && m_Context->UseForRelease())
        glDeleteSync(static_cast<GLsync>(m_Fence));
}

std::shared_ptr<MTLBlitCommandEncoder> MTLCommandBuffer::blitCommandEncoder()
{
    if (std::shared_ptr<MTLRenderCommandEncoder> open = m_OpenEncoder.lock(); open && !open->ended())
    {
        MTLLayerError("a blit began while a render pass of the command buffer is encoding");
        return nullptr;
    }
    return std::make_shared<MTLBlitCommandEncoder>();
}

// Only queues the drawable; commit presents the queue in the order of these calls. A null drawable
// is ignored.
void MTLCommandBuffer::presentDrawable(const std::shared_ptr<CAMetalDrawable>& drawable)
{
    if (drawable)
        m_Presented.push_back(drawable);
}

void MTLCommandBuffer::addCompletedHandler(std::function<void(MTLCommandBuffer*)> handler)
{
    // After the commit the buffer may already have completed and run its handlers, so a late one
    // might never be called.
    if (committed())
    {
        MTLLayerError("a completed handler added after the commit is refused");
        return;
    }
    m_Handlers.push_back(std::move(handler));
}

// Ends a pass left open, presents the queued drawables, then fences the work and enters the
// in-flight list. The pass must end first, or its resolves would be missing from what is
// presented.
void MTLCommandBuffer::commit()
{
    if (committed())
    {
        MTLLayerError("a command buffer is committed only once");
        return;
    }
    if (std::shared_ptr<MTLRenderCommandEncoder> open = m_OpenEncoder.lock(); open && !open->ended())
    {
        MTLLayerError("a command buffer was committed while its render pass was encoding; the pass ends here");
        open->endEncoding();
    }
    m_Status = MTLCommandBufferStatusCommitted;
    if (!m_Context || !m_Context->Use())
        return;
    for (const std::shared_ptr<CAMetalDrawable>& drawable : m_Presented)
        if (drawable->texture())
            MTLLayerPresent(drawable->texture());
    glFlush();
    // Placed after the presents, so completion covers their copies as well as the passes and
    // blits.
    m_Fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Earlier buffers are polled before this one joins the list, so this poll does not reach the
    // new buffer.
    PollInFlight();
    // The list shares ownership, so the caller may drop the buffer right after the commit and its
    // handlers can still run.
    s_InFlight.push_back(shared_from_this());
}

// Returns true once the fence is signalled, running the handlers the first time that is seen.
// Without a fence or a usable context it returns false, even when asked to wait.
bool MTLCommandBuffer::PollCompletion(bool wait)
{
    if (m_Status == MTLCommandBufferStatusCompleted)
        return true;
    if (!m_Fence || !m_Context->Use())
        return false;
    // A timeout of 0 only asks for the state. The flush bit makes sure the fence itself reaches
    // the GPU; otherwise a wait might never finish.
    GLenum result = glClientWaitSync(static_cast<GLsync>(m_Fence), GL_SYNC_FLUSH_COMMANDS_BIT, 0);
    // Waits in steps of 1000000000 ns, one second each, until the fence signals. A failed wait
    // also leaves the loop and is then reported as not completed.
    while (wait && result == GL_TIMEOUT_EXPIRED)
        result = glClientWaitSync(static_cast<GLsync>(m_Fence), GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000);
    if (result != GL_ALREADY_SIGNALED && result != GL_CONDITION_SATISFIED)
        return false;
    // Set before the handlers run, so a handler that waits on this same buffer returns from
    // PollCompletion at once and does not run them again.
    m_Status = MTLCommandBufferStatusCompleted;
    std::vector<std::function<void(MTLCommandBuffer*)>> handlers;
    // Moving the handlers out lets each run once, and whatever they captured is released when this
    // call returns.
    handlers.swap(m_Handlers);
    for (const std::function<void(MTLCommandBuffer*)>& handler : handlers)
        handler(this);
    return true;
}

void MTLCommandBuffer::waitUntilCompleted()
{
    if (!committed())
    {
        MTLLayerError("waitUntilCompleted on a command buffer that was not committed");
        return;
    }
    PollCompletion(true);
    // Takes this buffer, now completed, off the in-flight list and runs the handlers of others
    // that have finished meanwhile.
    PollInFlight();
}

// Layers -------------------------------------------------------------------------------------

std::shared_ptr<CAMetalDrawable> CAMetalLayer::nextDrawable()
{
    // No device or no drawables gives null, while missing textures give a drawable whose texture
    // is null; commit skips such a drawable when presenting.
    if (!device || !m_DrawablesAvailable)
        return nullptr;
    if (!m_TexturesAvailable)
        return std::make_shared<CAMetalDrawable>(nullptr);
    constexpr size_t kDrawables = 3;
    // Textures of another size or format are dropped; one no drawable holds any longer is reused.
    m_Textures.erase(std::remove_if(m_Textures.begin(), m_Textures.end(),
                                    [this](const std::shared_ptr<MTLTexture>& t) {
                                        return t->width() != drawableWidth || t->height() != drawableHeight ||
                                               t->pixelFormat() != pixelFormat;
                                    }),
                     m_Textures.end());
    // A count of 1 means that only the pool holds the texture. The last presented one is also held
    // by s_LastPresented, so it is not handed out and overwritten while it must stay readable.
    for (const std::shared_ptr<MTLTexture>& texture : m_Textures)
        if (texture.use_count() == 1)
            return std::make_shared<CAMetalDrawable>(texture);
    std::shared_ptr<MTLTexture> texture = device->newTextureWithDescriptor(
        MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(pixelFormat, drawableWidth, drawableHeight, false));
    // With all three pooled textures in use, a fourth is still made but not pooled, so it is freed
    // with its last holder. If creation failed, the drawable carries a null texture.
    if (texture && m_Textures.size() < kDrawables)
        m_Textures.push_back(texture);
    return std::make_shared<CAMetalDrawable>(texture);
}
