#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Rect.h"

class Texture;

// The camera a grab pass copies from.
struct GrabPassCamera
{
    Rectf pixelRect; // the camera's render-target pixel rectangle
    bool hdr;
};

// What applying a pass needs of systems built above the shaders: the current camera, the
// scene's fog and temporary render textures. Installed as one global pointer; without it grab
// passes do nothing and fog follows the pass alone. A pass whose variants fail draws with the
// error shader (Shader::GetErrorRuntimeShader) and queues its shader for the deferred checks.
class IPassApplyEnvironment
{
public:
    virtual ~IPassApplyEnvironment() = default;

    // False when no camera is rendering.
    virtual bool GetCurrentCamera(GrabPassCamera& camera) = 0;
    // 0 none, 1 linear, 2 exponential, 3 squared exponential.
    virtual int GetSceneFogMode() = 0;
    // The active render texture's size; false while rendering to the screen.
    virtual bool GetActiveRenderTargetSize(int& width, int& height) = 0;
    // A pooled render texture, null when none can be made. depth: depth-buffer bits code;
    // format: the device's render-texture format code.
    virtual Texture* GetTemporaryRenderTexture(int width, int height, int depth, int format, int flags,
                                               int antiAliasing) = 0;
    virtual void ReleaseTemporaryRenderTexture(Texture* texture) = 0;
    // Copies the rectangle of the current render target into the texture and flips its vertical
    // texel size unless the device's texture origin is at the top.
    virtual void GrabPixels(Texture* texture, int x, int y, int width, int height) = 0;
};

void SetPassApplyEnvironment(IPassApplyEnvironment* environment);
IPassApplyEnvironment* GetPassApplyEnvironment();

// Whether passes set their own stencil state; the deferred renderer turns it off while it owns
// the stencil buffer, and passes then set only their reference.
void SetPassStencilEnabled(bool enabled);
bool IsPassStencilEnabled();

// Returns the grab textures to the temporary pool; called when a camera has rendered.
void ReleaseGrabTextures();
// Forgets the grab textures without releasing them (graphics shut-down).
void ResetGrabTextures();
