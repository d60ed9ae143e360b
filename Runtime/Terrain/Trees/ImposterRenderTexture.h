#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Rect.h"

class Camera;
class GameObject;
class RenderTexture;
class TreeDatabase;
struct TreePrototypeRecord;

// The picture far mesh trees are drawn with: every prototype seen from the camera's orientation,
// side by side in one wide render texture, drawn by a hidden orthographic camera. It draws again
// only when the camera turns; after 16 still frames it draws once more into a copy with mip maps
// and uses that until the camera turns again. Owned by a tree renderer; it owns its camera's game
// object and both textures. Main thread.
class ImposterRenderTexture
{
public:
    static constexpr int kTextureHeight = 256;
    static constexpr int kMaximumWidth = 2048;
    static constexpr int kStillFramesBeforeMipmaps = 16;

    explicit ImposterRenderTexture(TreeDatabase& database);
    ~ImposterRenderTexture();
    ImposterRenderTexture(const ImposterRenderTexture&) = delete;
    ImposterRenderTexture& operator=(const ImposterRenderTexture&) = delete;

    // Draws the atlas for the camera's orientation when it turned by 0.1 degree or more since the
    // last drawing; true when the texture in use changed.
    bool UpdateImposters(const Camera& camera);
    RenderTexture* GetTexture() const { return m_UsingMipmapped ? m_MipmappedTexture : m_PlainTexture; }
    // The first factor grows as the camera looks down, the second fades billboards out towards a
    // view from above (at least 0.1).
    void GetBillboardFade(float& a, float& b) const;

    // The prototype's slice of the atlas, normalised: x, y, width, height.
    const Rectf& GetArea(size_t prototype) const { return m_Areas[prototype]; }
    size_t GetAreaCount() const { return m_Areas.size(); }
    int GetWidth() const { return m_Width; }
    // Columns 0 to 2: the imposter camera's right, up and front at the last drawing.
    const Matrix4x4f& GetCameraToWorld() const { return m_CameraToWorld; }
    Camera* GetCamera() const { return m_Camera; }
    GameObject* GetCameraObject() const { return m_CameraObject; }
    RenderTexture* GetPlainTexture() const { return m_PlainTexture; }
    RenderTexture* GetMipmappedTexture() const { return m_MipmappedTexture; }
    bool IsUsingMipmapped() const { return m_UsingMipmapped; }
    int GetStillFrames() const { return m_StillFrames; }

    // The atlas width for the prototypes' billboard aspects, and their areas.
    static int LayoutAtlas(const std::vector<float>& aspects, std::vector<Rectf>& areas);

private:
    static RenderTexture* CreateTexture(int width, int height, bool mipmaps);
    void UseTexture(bool mipmapped);
    void RenderPrototype(const TreePrototypeRecord& record, const Rectf& area);

    TreeDatabase& m_Database;
    std::vector<Rectf> m_Areas;
    int m_Width = 0;
    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    RenderTexture* m_PlainTexture = nullptr;
    RenderTexture* m_MipmappedTexture = nullptr;
    float m_LastPitch;
    float m_LastYaw;
    bool m_UsingMipmapped = true;
    int m_StillFrames = 0;
    Matrix4x4f m_CameraToWorld;
};
