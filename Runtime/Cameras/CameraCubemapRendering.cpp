// A camera's render into the six faces of a cube map or a cube render texture.
#include "Runtime/Cameras/Camera.h"

#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GfxDeviceFrameScope.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// The rows of each face's rotation; the camera looks along minus the third row.
const Vector3f kFaceAxes[6][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}},
    {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
    {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

// Each table row becomes a row of the view rotation. Face 0 has the third row (-1, 0, 0), so its
// camera looks along +x. The position goes in negated, because the view moves the world against
// the camera.
Matrix4x4f FaceWorldToCamera(int face, const Vector3f& position)
{
    Matrix4x4f rotation;
    rotation.SetIdentity();
    for (int row = 0; row < 3; ++row)
    {
        rotation.Get(row, 0) = kFaceAxes[face][row].x;
        rotation.Get(row, 1) = kFaceAxes[face][row].y;
        rotation.Get(row, 2) = kFaceAxes[face][row].z;
    }
    rotation.Translate(Vector3f(-position.x, -position.y, -position.z));
    return rotation;
}
} // namespace

// Validates the texture, borrows the camera by overwriting its target, path and projection, then
// culls and renders each face whose bit is set in faceMask, and puts everything back. Returns
// false before any camera state is changed, so the early exits have nothing to restore.
bool Camera::RenderToCubemap(Texture* texture, int faceMask)
{
    auto* cubemap = dynamic_cast<Cubemap*>(texture);
    auto* cubeTarget = cubemap == nullptr ? dynamic_cast<RenderTexture*>(texture) : nullptr;
    if (cubemap != nullptr)
    {
        if (!cubemap->GetIsReadable())
        {
            ErrorString("Unable to render to cubemap, make sure it's marked as'Readable'");
            return false;
        }
        const int format = cubemap->GetTextureFormat();
        // The format matters where the cube map has pixel data to be written by the read back;
        // without data the check is passed over.
        if (cubemap->GetTextureData() != nullptr && format != kTexFormatRGB24 && format != kTexFormatARGB32)
        {
            ErrorString("Unsupported cubemap format - needs to be ARGB32 or RGB24");
            return false;
        }
    }
    else if (cubeTarget != nullptr)
    {
        if (cubeTarget->GetDimension() != kTexDimCube)
        {
            ErrorString("Render texture must be a cubemap");
            return false;
        }
    }
    else
    {
        ErrorString("A valid Cubemap texture or render texture must be provided");
        return false;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!IsGfxDevice() || !caps.hasRenderToTexture || !caps.hasRenderToCubemap)
        return false;

    GfxDevice& device = GetGfxDevice();
    GfxDeviceFrameScope frame(device);
    if (!device.IsValidState())
        return false;
    FlushPendingRendererUpdates();

    // A cube map reads each face back from a square temporary target; a cube render texture is
    // drawn into face by face.
    const int side = texture->GetDataWidth();
    RenderTexture* temporary = nullptr;
    if (cubemap != nullptr)
    {
        TempRenderTextureManager* pool = GetTempRenderTextureManager();
        temporary = pool != nullptr ? pool->GetTempBuffer(side, side, 2, device.GetDefaultRTFormat(), 0, 0, 1) : nullptr;
        if (temporary == nullptr)
        {
            ErrorString("Error while rendering to cubemap - failed to get temporary render texture");
            return false;
        }
    }

    ShaderGlobalState& passState = GetShaderGlobalState();
    CameraRenderState savedState;
    SaveCameraRenderState(savedState);
    const MatrixState savedMatrices = GetMatrixState();
    // Held as a PPtr and resolved again at the end, since scripts run by the face renders may
    // destroy the texture meanwhile.
    const PPtr<RenderTexture> savedTarget = m_TargetTexture;
    const int savedPath = m_RenderingPath;
    const float savedFieldOfView = m_FieldOfView;
    const float savedAspect = m_Aspect;
    const bool savedImplicitAspect = m_ImplicitAspect;

    GetRenderManager().SetCurrentCameraID(GetInstanceID());
    SetTargetTexture(temporary != nullptr ? temporary : cubeTarget);
    // Paths 2 and 3 are the deferred ones; the faces are drawn with path 1, forward, instead.
    if (GetRenderingPath() == 2 || GetRenderingPath() == 3)
        m_RenderingPath = 1;
    // Six square views of 90 degrees meet at their edges and together cover all directions once.
    m_FieldOfView = 90.0f;
    m_Aspect = 1.0f;
    m_ImplicitAspect = false;
    DirtyProjection();
    device.SetUserBackfaceMode(true);

    for (int face = 0; face < 6; ++face)
    {
        // A mask of 5 (binary 101) renders faces 0 and 2; the other faces are neither drawn nor
        // read back.
        if ((faceMask & (1 << face)) == 0)
            continue;
        // ActivateRenderTargets binds this face of a cube render texture. The temporary target of
        // a cube map is flat, hence -1.
        m_TargetCubeFace = cubeTarget != nullptr ? face : -1;
        SetWorldToCameraMatrix(FaceWorldToCamera(face, GetPosition()));
        // A fresh record for each face: the view differs, and a record is filled by one cull.
        CameraCullData cullData;
        // The null shader leaves the camera's own replacement shader in force. This entry is used
        // because it also culls for a disabled camera.
        CullWithReplacement(nullptr, "", cullData);
        Render(cullData, passState, kRenderIfDisabled | kRenderSetupTargets);
        if (cubemap != nullptr)
        {
            // The render may end with another target active, and the read back takes its pixels
            // from the active one.
            RenderTexture::SetActive(temporary, 0, -1, kActivateKeepViewport);
            cubemap->ReadPixels(face, 0, 0, side, side, 0, 0, device.GetInvertProjectionMatrix(), false);
        }
    }
    m_TargetCubeFace = -1;

    SetMatrixState(savedMatrices);
    m_RenderingPath = savedPath;
    m_FieldOfView = savedFieldOfView;
    m_Aspect = savedAspect;
    m_ImplicitAspect = savedImplicitAspect;
    DirtyProjection();
    SetTargetTexture(savedTarget.Resolve());
    // Comes after the camera's own fields are back: it may call SetupRender on the camera that was
    // current, which can be this one, and that reads the target and matrices.
    RestoreCameraRenderState(savedState, passState);
    device.SetUserBackfaceMode(false);
    if (temporary != nullptr)
        GetTempRenderTextureManager()->ReleaseTempBuffer(temporary);
    if (cubemap != nullptr)
    {
        cubemap->SetStoredColorSpaceNoDirty(1);
        // Done once after the loop, so that all the faces read back are handed on together.
        cubemap->UpdateImageData();
    }
    return true;
}
