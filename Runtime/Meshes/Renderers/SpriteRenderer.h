#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/GraphicsDevice/BatchedMeshDrawing.h"
#include "Runtime/Meshes/Renderers/Renderer.h"

class GameObject;
class Sprite;

// Draws one Sprite's own triangle mesh tinted by a colour: alone through the device's dynamic
// vertex buffer, or with the sprite renderers the render loop groups after it through one dynamic
// batch. The sprite's texture reaches the shader through the renderer's property block ("_MainTex",
// "_MainTex_TexelSize"), so every sprite of one material stays batchable. The sprite is held by
// reference and resolved at each use: a destroyed sprite simply draws nothing. Main thread only.
class SpriteRenderer final : public Renderer, public IBatchRenderer
{
public:
    explicit SpriteRenderer(MemLabelId label);
    ~SpriteRenderer() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    int GetClassIDVirtual() const override { return kSpriteRendererClassID; }
    ZOLVA_TRANSFER_SLOTS
    void UpdateLocalAABB() override;
    void UpdateTransformInfo() override;

    // Draws the sprite alone; false without a sprite with geometry or without a buffer chunk.
    bool Render(int subsetIndex, const ChannelAssigns& channels) override;
    bool CanDynamicBatch() const override { return true; }
    IBatchRenderer* GetBatchRenderer() override { return this; }
    // Draws a run of sprite renderers (other renderers in the run are skipped) in groups of at
    // most kMaxSpriteBatchIndices indices and of one property block each.
    void RenderDynamicBatch(const MeshBatch& batch, const ChannelAssigns& channels) override;
    // A sprite renderer has no mesh: always false.
    bool GetRendererMeshInfo(RendererMeshInfo& info) const override;

    // Nothing when unchanged; otherwise the bounds follow the new sprite and its texture goes
    // into the property block.
    void SetSprite(PPtr<Sprite> sprite);
    PPtr<Sprite> GetSprite() const { return m_Sprite; }
    // Gamma-space tint, read when drawing: setting it needs no other bookkeeping.
    void SetColor(const ColorRGBA& color) { m_Color = color; }
    const ColorRGBA& GetColor() const { return m_Color; }

    // The built-in "Sprites-Default.mat", null until LoadDefaultMaterial found it.
    static Material* GetDefaultMaterial();
    // Runs when the engine's graphics are up: the built-in resources can be read from then on.
    static void LoadDefaultMaterial();

    static const char* GetTypeString() { return "SpriteRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Renderer::Transfer(transfer);
        transfer.Transfer(m_Sprite, "m_Sprite");
        transfer.Transfer(m_Color, "m_Color");
        transfer.Align();
    }

    static void RegisterClass();
    static void InitializeClass();
    static void CleanupClass();
    static void InstallClassCallbacks();

    enum
    {
        kMaxSpriteBatchIndices = 2048
    };

private:
    void RefreshTextureProperties();
    // What a batched draw reads of each sprite renderer (its type, block pointer, sprite and
    // colour), fetched some instances ahead: the renderers lie apart in memory.
    void PrefetchBatchFields() const
    {
        PrefetchRecord();
        __builtin_prefetch(&m_Sprite);
        __builtin_prefetch(&m_Color.a);
    }

    PPtr<Sprite> m_Sprite;
    ColorRGBA m_Color = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
};

// The outline of the sprite the game object's SpriteRenderer draws (Sprite::GenerateOutline with
// these settings; a negative extrude takes the sprite's own), replacing paths. False, with paths
// untouched, without a sprite renderer or without a sprite. Polygon colliders take their shape
// from it.
bool GenerateSpriteRendererOutline(GameObject& gameObject, float detail, uint8_t alphaTolerance, int options,
                                   float extrude, std::vector<std::vector<Vector2f>>& paths);
