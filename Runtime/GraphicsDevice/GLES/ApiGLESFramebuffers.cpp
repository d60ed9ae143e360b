// ApiGLES: copies, resolves and queries between framebuffers.
#include "Runtime/GraphicsDevice/GLES/ApiGLES.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

// Copies and resolves between GL framebuffers and reports the bit depths of the current one. A
// blit first asks for the source's sample count, then copies straight to the destination, or
// passes through the intermediate framebuffer when a multisampled source must also change size. A
// resolve is the same-size case: it hands over to the blit where the caps report one and otherwise
// uses the Apple resolve call. Both take the previous read and draw bindings from m_Framebuffers
// before touching them and rebind them at the end.
void ApiGLES::BlitFramebuffer(GLuint source, GLuint destination, GLuint intermediate, int sourceX, int sourceY,
                              int sourceWidth, int sourceHeight, int destinationX, int destinationY,
                              int destinationWidth, int destinationHeight, int kind)
{
    if (gl.glBlitFramebuffer == nullptr)
        return;
    const GLuint previousRead = m_Framebuffers[kFramebufferRead];
    const GLuint previousDraw = m_Framebuffers[kFramebufferDraw];
    // GL_SAMPLES describes the draw framebuffer, so the source is bound there just for this query;
    // both paths below rebind the draw target before copying.
    BindFramebuffer(kFramebufferDraw, source);
    GLint samples = 0;
    gl.glGetIntegerv(GL_SAMPLES, &samples);

    const bool sameSize = sourceWidth == destinationWidth && sourceHeight == destinationHeight;
    const GLenum filter = sameSize ? GL_NEAREST : GL_LINEAR;
    // The flag is true only if the capability was on at entry, so the same test after the copy
    // restores the caller's state and never enables something that was off.
    const bool srgbWrite = GetGraphicsCaps().hasSRGBWriteControl && IsEnabled(kCapFramebufferSRGB) &&
                           (kind == 1 || kind == 3);
    if (srgbWrite)
        Disable(kCapFramebufferSRGB);

    const GLbitfield mask = m_Translate.BlitMask(kind);
    const int sourceRight = sourceX + sourceWidth, sourceTop = sourceY + sourceHeight;
    if (sameSize || samples <= 1)
    {
        BindFramebuffer(kFramebufferRead, source);
        BindFramebuffer(kFramebufferDraw, destination);
        gl.glBlitFramebuffer(sourceX, sourceY, sourceRight, sourceTop, destinationX, destinationY,
                             destinationX + destinationWidth, destinationY + destinationHeight, mask, filter);
    }
    else
    {
        // Multisampled sources can only be resolved at their own size; scale afterwards.
        BindFramebuffer(kFramebufferRead, source);
        // Example: a 4-sample 1920x1080 source going to 1280x720 is resolved here at 1920x1080,
        // then scaled by the second blit. The intermediate keeps the source coordinates, so it
        // must reach at least sourceRight by sourceTop.
        BindFramebuffer(kFramebufferDraw, intermediate);
        gl.glBlitFramebuffer(sourceX, sourceY, sourceRight, sourceTop, sourceX, sourceY, sourceRight, sourceTop, mask,
                             GL_NEAREST);
        BindFramebuffer(kFramebufferRead, intermediate);
        BindFramebuffer(kFramebufferDraw, destination);
        gl.glBlitFramebuffer(sourceX, sourceY, sourceRight, sourceTop, destinationX, destinationY,
                             destinationX + destinationWidth, destinationY + destinationHeight, mask, GL_LINEAR);
    }

    if (srgbWrite)
        Enable(kCapFramebufferSRGB);
    // kDeletedNameGLES is a marker and not a framebuffer to return to; in that case the binding
    // made by the blit stays.
    if (previousRead != kDeletedNameGLES)
        BindFramebuffer(kFramebufferRead, previousRead);
    if (previousDraw != kDeletedNameGLES)
        BindFramebuffer(kFramebufferDraw, previousDraw);
}

// Passes 0 as the intermediate, which is never bound because equal sizes take the direct path of
// the blit.
void ApiGLES::ResolveFramebuffer(GLuint source, GLuint destination, int width, int height, int kind)
{
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    if (gles.hasBlitFramebuffer)
    {
        BlitFramebuffer(source, destination, 0, 0, 0, width, height, 0, 0, width, height, kind);
        return;
    }
    if (!gles.hasMultisampleApple || gl.glResolveMultisampleFramebufferAPPLE == nullptr)
        return;
    const GLuint previousRead = m_Framebuffers[kFramebufferRead];
    const GLuint previousDraw = m_Framebuffers[kFramebufferDraw];
    BindFramebuffer(kFramebufferRead, source);
    BindFramebuffer(kFramebufferDraw, destination);
    // The Apple call takes no arguments: it works on whatever is bound for reading and drawing, so
    // both bindings must come first.
    gl.glResolveMultisampleFramebufferAPPLE();
    if (previousRead != kDeletedNameGLES)
        BindFramebuffer(kFramebufferRead, previousRead);
    if (previousDraw != kDeletedNameGLES)
        BindFramebuffer(kFramebufferDraw, previousDraw);
}

ApiGLES::FramebufferInfo ApiGLES::GetFramebufferInfo()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Zeroed first, so fields whose queries are skipped below read as 0. The guards keep enums the
    // context may not know away from GL, which would record an error for them.
    FramebufferInfo info = {};
    gl.glGetIntegerv(GL_RED_BITS, &info.redBits);
    gl.glGetIntegerv(GL_GREEN_BITS, &info.greenBits);
    gl.glGetIntegerv(GL_BLUE_BITS, &info.blueBits);
    gl.glGetIntegerv(GL_ALPHA_BITS, &info.alphaBits);
    gl.glGetIntegerv(GL_DEPTH_BITS, &info.depthBits);
    if (caps.hasStencil)
        gl.glGetIntegerv(GL_STENCIL_BITS, &info.stencilBits);
    if (caps.hasMultiSample)
    {
        gl.glGetIntegerv(GL_SAMPLES, &info.samples);
        gl.glGetIntegerv(GL_SAMPLE_BUFFERS, &info.sampleBuffers);
    }
    if (caps.gles.hasCoverageSampleNV)
    {
        gl.glGetIntegerv(GL_COVERAGE_SAMPLES_NV, &info.coverageSamples);
        gl.glGetIntegerv(GL_COVERAGE_BUFFERS_NV, &info.coverageBuffers);
    }
    return info;
}
