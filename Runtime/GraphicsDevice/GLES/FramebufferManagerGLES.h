#pragma once

#include "Runtime/GraphicsDevice/GLES/RenderSurfaceGLES.h"

class GfxDeviceGLES;
struct ReadbackImageDesc;

// Framebuffer name of a set-up that renders to whatever framebuffer the platform has bound:
// the back buffer before the shell names its framebuffer.
constexpr GLuint kPlatformFramebufferGLES = GLuint(-1);

// What the GLES device renders to. Set-ups become pending on SetRenderTargets and are bound
// (made current) only when a draw, clear or read-back needs them; each distinct set-up gets one
// cached framebuffer. Load actions (clear on first use) are carried out at that bind, store
// actions (discard) when the next set-up is made pending.
//
// The default set-up is the back buffer. Until the shell names its framebuffer it renders to the
// framebuffer the platform had bound, which is re-bound when rendering comes back to it.
// Owned by the device; used on the thread that owns the GL context.
class FramebufferManagerGLES
{
public:
    enum SlotKind
    {
        kSlotDefault = 0,
        kSlotPending = 1,
        kSlotCurrent = 2
    };

    explicit FramebufferManagerGLES(GfxDeviceGLES& device);
    ~FramebufferManagerGLES();
    FramebufferManagerGLES(const FramebufferManagerGLES&) = delete;
    FramebufferManagerGLES& operator=(const FramebufferManagerGLES&) = delete;

    // Builds the default set-up from the two built-in back-buffer records (reset first) rendering
    // to `framebuffer`, and makes it pending and current.
    void Init(GLuint framebuffer);
    // The platform's own surfaces become the back buffer: the records are copied into the two
    // built-in ones, and the default set-up renders to `framebuffer` from then on. A pending or
    // current default set-up follows at its next bind.
    void SetBackBuffer(const RenderSurfaceGLES* color, const RenderSurfaceGLES* depth, GLuint framebuffer);
    RenderSurfaceGLES* GetDefaultColor() { return &m_BackBufferColor; }
    RenderSurfaceGLES* GetDefaultDepth() { return &m_BackBufferDepth; }

    FramebufferCacheGLES& GetCache() { return m_Cache; }
    const FramebufferSetupGLES& GetSetup(SlotKind kind) const { return *Slot(kind); }
    bool IsBound() const { return m_Bound; }

    // Makes a set-up pending: pending discards are carried out first; the requested viewport and
    // scissor become the size of colour attachment 0 (when it has one); nothing is bound yet.
    void SetRenderTargets(const FramebufferSetupGLES& setup);
    // Makes a slot's set-up pending, first marking its colour 0 and depth to be cleared on load.
    void SetRenderTargetsKind(SlotKind kind, bool markClear);
    void MakeSetupCurrent(SlotKind kind);
    // The first bind after this asks the shell to finish the present it holds back, so that the
    // shell's copy of the previous frame comes before anything of the next is drawn.
    void FinishShellPresentAtNextBind() { m_FinishShellPresent = true; }
    void BindPendingRenderTarget();
    // The pending set-up's colour attachments and depth need not be cleared when bound.
    void DropLoadActions();
    // flags: GfxClearFlags. Binds the target and drops the parts a dummy surface cannot hold.
    void Clear(int flags, const float color[4], float depth, uint32_t stencil);
    void SetViewport(const int rect[4]);
    void SetScissor(const int rect[4]);
    // Bit i of colorFlags: colour attachment i.
    void InvalidateAttachments(uint32_t colorFlags, bool depth);

    GLuint GetOrCreateFramebuffer(const FramebufferSetupGLES& setup);
    GLuint FramebufferForColor(RenderSurfaceGLES* surface);
    GLuint FramebufferForDepth(RenderSurfaceGLES* surface);

    // Drops the surface's framebuffers and storage; the record is freed when asked.
    void DestroySurface(RenderSurfaceGLES* surface, bool freeRecord);
    // A surface whose storage belongs to someone else goes away: its cached framebuffers are
    // forgotten (not deleted) and a set-up that still uses it falls back to the default one.
    void ForgetExternalSurface(const RenderSurfaceGLES* surface);
    void DiscardContents(RenderSurfaceGLES* surface);
    // Render-texture format of the current colour target (0 for a dummy).
    int CurrentRenderTargetFormat() const;
    // Copies a rectangle of the current target into the destination's texture at (0, 0).
    void GrabIntoSurface(RenderSurfaceGLES* destination, int x, int y, int width, int height);
    // Resolves a multisampled colour surface into the texture of a single-sample one.
    void ResolveInto(RenderSurfaceGLES* source, RenderSurfaceGLES* destination);
    void ResolveDepthInto(RenderSurfaceGLES* depth);
    // Reads a rectangle of the current target into the image; false for formats it cannot read.
    bool ReadPixels(const ReadbackImageDesc& image, int x, int y, int width, int height, int destinationX,
                    int destinationY);

    // The GL state was reset: nothing counts as sent or bound.
    void ResetState();
    // The contexts went away: the cache is emptied without deleting GL objects.
    void Forget();
    // The platform binds its framebuffer anew (a frame begins): the one remembered is stale.
    void ForgetPlatformFramebuffer();

private:
    // Marks every colour attachment of the set-up as needing no clear on load.
    static void KeepColorAttachments(const FramebufferSetupGLES& setup);

    FramebufferSetupGLES* Slot(SlotKind kind);
    const FramebufferSetupGLES* Slot(SlotKind kind) const;
    bool NeedsResolve(const RenderSurfaceGLES* source, const RenderSurfaceGLES* destination);
    // The framebuffer GL should bind for a set-up's name (the platform's for the marker).
    GLuint ResolveName(GLuint framebuffer) const;
    GLuint CurrentGLFramebuffer() const;
    // The draw binding, asked of GL when the cache does not know it.
    GLuint BoundDrawFramebuffer() const;
    void BindFramebufferName(GLuint framebuffer);
    void FlushDiscards();
    void SendViewportAndScissor(bool onlyChanged);
    // A single-sample texture surface of the current target's size and format, for resolving.
    RenderSurfaceGLES* CreateResolveTemporary(const RenderSurfaceGLES& target);

    GfxDeviceGLES& m_Device;
    FramebufferCacheGLES m_Cache;
    FramebufferSetupGLES m_Default;
    // Kept apart from the cache, which holds only framebuffers made for surfaces.
    GLuint m_DefaultFramebuffer;
    FramebufferSetupGLES m_Current;
    FramebufferSetupGLES m_Pending;
    GLuint m_CurrentFramebuffer;
    GLuint m_PendingFramebuffer;
    // What the platform had bound when rendering last left its framebuffer; deleted when unknown.
    GLuint m_PlatformFramebuffer;
    int m_SentViewport[4];
    int m_SentScissor[4];
    int m_Viewport[4];
    int m_Scissor[4];
    bool m_Bound;
    bool m_FinishShellPresent = false;
    RenderSurfaceGLES m_BackBufferColor;
    RenderSurfaceGLES m_BackBufferDepth;
};
