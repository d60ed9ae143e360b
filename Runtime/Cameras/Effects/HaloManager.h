#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class Material;
class Matrix4x4f;
struct FlareVertex;

enum
{
    kHaloManagerClassID = 127
};

// One halo: a glow of a size around a world position, seen by cameras whose culling mask holds its
// layer bit.
struct HaloEntry
{
    Vector3f position{0.0f, 0.0f, 0.0f};
    ColorRGBA32 color{0, 0, 0, 255};
    float size = 1.0f;
    int id = 0;
    uint32_t layerMask = 1;
};

// The scene's halos (game-manager slot 21), in the order they were added: halo components' and
// lights'. A renderable at queue 3000 for its whole life, drawing every halo for the current camera
// as a camera-facing fan with the "Hidden/Internal-Halo" material. Main thread only.
class HaloManager : public LevelGameManager, public Renderable
{
public:
    enum
    {
        kClassID = kHaloManagerClassID,
        kRenderQueue = 3000
    };
    // Halos drawn per camera at most: their strips fill one 16-bit indexed chunk.
    enum
    {
        kMaxHalos = 3120,
        kVerticesPerHalo = 21
    };

    explicit HaloManager(MemLabelId label);
    ~HaloManager() override;

    // Joins the render manager's renderables (once, however often it is awoken).
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CleanupBeforeDestroy() override;
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "HaloManager"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        LevelGameManager::Transfer(transfer);
    }

    // A new entry whose id is 1 for the first, else the last entry's id plus 1.
    int AddHalo();
    // The first entry of that id; an unknown id changes nothing.
    void UpdateHalo(int id, const Vector3f& position, const ColorRGBA32& color, float size, uint32_t layerMask);
    // Erases the first entry of that id, keeping the others' order; an unknown id changes nothing.
    void RemoveHalo(int id);
    const std::vector<HaloEntry>& GetEntries() const { return m_Entries; }

    // The halos of the current camera; nothing under a replacement shader.
    void RenderRenderable(const CameraCullData& cullData, ShaderGlobalState& passState) override;

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    std::vector<HaloEntry> m_Entries;
};

// Writes the 21-vertex strips of the halos among the first count entries that lie at least their
// size in front of the camera and on a layer of cullingMask into out (room for 21 × count); those
// nearer than twice their size fade toward the camera. Returns how many halos it wrote.
int WriteHaloStrips(const HaloEntry* entries, int count, const Matrix4x4f& worldToCamera, uint32_t cullingMask,
                    bool linearColorSpace, FlareVertex* out);

// The loaded scene's halo manager, or null.
HaloManager* GetHaloManagerPtr();
// The process-wide material over "Hidden/Internal-Halo", made on first need; null while the shader
// is missing.
Material* GetHaloMaterial();
