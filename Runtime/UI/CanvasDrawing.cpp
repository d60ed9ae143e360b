#include <cstdint>
#include <cstring>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/DeviceViewport.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsHelpers.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshIntermediateRenderer.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Runtime/Pass.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"

// How canvases reach the screen: overlay canvases are drawn straight to the device after every
// camera; camera and world canvases become pooled intermediate renderers that the cameras cull,
// sort and draw among their own renderers.

namespace
{
// The depth test UI shaders read: always while overlays draw, less-or-equal among the cameras' renderers.
const float kGUIZTestAlways = 8.0f;
const float kGUIZTestLessEqual = 4.0f;

// The window's rect as the viewport; it rounds to the same pixels for as long as it stays the
// same (compared bit for bit).
void SetOverlayViewport(const Rectf& window)
{
    static Rectf s_Window;
    static RectInt s_Pixels;
    static bool s_Rounded = false;
    if (!s_Rounded || std::memcmp(&window, &s_Window, sizeof(Rectf)) != 0)
    {
        s_Window = window;
        s_Pixels = RoundRectToPixels(window);
        s_Rounded = true;
    }
    SetDeviceViewportPixels(s_Pixels);
}

void SetGUIZTestMode(float mode)
{
    static const FastPropertyName name("zolva_GUIZTestMode");
    GetShaderGlobalState().sheet.SetFloat(name, mode);
}

// Walks a canvas's batches in drawing order: a nested-canvas placeholder hands over to the next
// nested canvas (while there is one), every other batch to drawBatch.
template<class NestedFunction, class BatchFunction>
void WalkBatches(Canvas& canvas, NestedFunction drawNested, BatchFunction drawBatch)
{
    const bool hasBatches = canvas.UpdateCanvas();
    const std::vector<Canvas*>& nested = canvas.GetNestedCanvases();
    if (!hasBatches)
    {
        for (size_t i = 0; i < nested.size(); ++i)
            drawNested(*nested[i]);
        return;
    }
    size_t cursor = 0;
    for (const auto& entry : canvas.GetBatchMeshes())
    {
        const CanvasBatchMesh& batchMesh = entry.second;
        for (size_t i = 0; i < batchMesh.GetBatchCount(); ++i)
        {
            if (batchMesh.isNested[i] && cursor < nested.size())
                drawNested(*nested[cursor++]);
            else
                drawBatch(batchMesh, int(i));
        }
    }
}

// A batch's material and its shader's passes. The canvas keeps the resolved material from batch
// to batch and frame to frame while it holds (a canvas's batches mostly share one).
struct BatchMaterial
{
    Material* material = nullptr;
    const Quorvel::SubShader* passes = nullptr;
    int subShader = -1;
};

BatchMaterial ResolveBatchMaterial(InstanceID id, CanvasDrawMaterial& last)
{
    const uint32_t changes = InstanceIDMap::GetChangeCount();
    if (!last.resolved || id != last.id || changes != last.objectTableChanges ||
        (last.material != nullptr && last.material->GetShaderInstanceID() != last.shaderID))
    {
        last.resolved = true;
        last.id = id;
        last.objectTableChanges = changes;
        last.material = ResolveCanvasMaterial(id);
        last.shaderID = last.material != nullptr ? last.material->GetShaderInstanceID() : 0;
        last.shader = last.material != nullptr ? last.material->GetShader() : nullptr;
    }
    BatchMaterial result;
    const Quorvel::RuntimeShader* runtime = last.shader != nullptr ? last.shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->activeSubShader < 0 || runtime->activeSubShader >= int(runtime->subShaders.size()))
        return result;
    result.material = last.material;
    result.subShader = runtime->activeSubShader;
    result.passes = runtime->subShaders[size_t(result.subShader)];
    return result;
}

void DrawBatch(GfxDevice& device, const CanvasBatchMesh& batchMesh, int batch, CanvasDrawMaterial& lastMaterial)
{
    const BatchMaterial resolved = ResolveBatchMaterial(batchMesh.materialIds[size_t(batch)], lastMaterial);
    if (resolved.material == nullptr || batchMesh.mesh == nullptr)
        return;
    const ShaderPropertyBlock* block = batchMesh.propertyBlocks[size_t(batch)];
    ShaderGlobalState& globalState = GetShaderGlobalState();
    const Quorvel::SubShader& passes = *resolved.passes;
    for (size_t pass = 0; pass < passes.passes.size(); ++pass)
    {
        if (passes.passes[pass]->state.lightMode != Quorvel::kLightModeAlways)
            continue;
        const ChannelAssigns* channels = resolved.material->SetPass(int(pass), globalState, resolved.subShader);
        if (channels == nullptr)
            continue;
        if (block != nullptr)
            device.SetShaderPropertyBlock(block->GetEntries().data(), block->GetEntries().size(),
                                          block->GetValues().data(), block->GetValues().size());
        DrawMeshRaw(*channels, *batchMesh.mesh, batch, nullptr);
    }
}

void DrawOverlay(Canvas& canvas)
{
    // The matrices are set again before every batch (a nested canvas between batches sets its
    // own); the projection is the same for all of them.
    Matrix4x4f projection, identity;
    bool hasProjection = false;
    WalkBatches(
        canvas, &DrawOverlay,
        [&](const CanvasBatchMesh& batchMesh, int batch) {
            if (!hasProjection)
            {
                projection = canvas.GetOverlayProjection();
                identity.SetIdentity();
                hasProjection = true;
            }
            GfxDevice& device = GetGfxDevice();
            device.SetProjectionMatrix(projection);
            device.SetWorldMatrix(identity);
            device.SetViewMatrix(identity);
            DrawBatch(device, batchMesh, batch, canvas.GetDrawMaterial());
        });
}

void UpdateOverlay(Canvas& canvas)
{
    canvas.UpdateCanvas();
    for (Canvas* nested : canvas.GetNestedCanvases())
        UpdateOverlay(*nested);
}

// The 32-bit sorting key of a canvas's batches: the sorting layer's index in the high half, the
// order in the low half, both biased so that signed values sort as unsigned.
uint32_t CanvasSortingKey(const Canvas& canvas)
{
    const Canvas* sorting = &canvas;
    while (sorting->GetParentCanvas() != nullptr && !sorting->GetOverrideSorting())
        sorting = sorting->GetParentCanvas();
    TagManager* tags = GetTagManager();
    const int layerIndex = tags != nullptr ? tags->GetSortingLayerIndexFromUniqueID(uint32_t(sorting->GetSortingLayerID())) : 0;
    return ((uint32_t(layerIndex) << 16) ^ 0x80000000u) | uint32_t(int32_t(sorting->GetSortingOrder()) + 0x8000);
}

void AddBatchToCamera(Canvas& canvas, const CanvasBatchMesh& batchMesh, int batch, Camera* camera, uint16_t counter)
{
    Canvas& root = canvas.GetRootCanvas();
    const MinMaxAABB& box = root.GetBounds();
    const AABB bounds((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
    MeshIntermediateRendererWithDistanceSortingOrder* renderer = AddMeshIntermediateRendererWithSortingOrder(
        root.GetRootLocalToWorld(), batchMesh.mesh, counter, bounds, PPtr<Material>(batchMesh.materialIds[size_t(batch)]),
        int(canvas.GetGameObject().GetLayer()), 0, false, batch, camera);
    if (renderer == nullptr)
        return;
    if (const ShaderPropertyBlock* block = batchMesh.propertyBlocks[size_t(batch)])
    {
        renderer->GetProperties() = *block;
        renderer->GetProperties().ComputeHash();
        renderer->UseProperties();
    }
    renderer->SetGlobalSortValue(CanvasSortingKey(canvas));
}

void SubmitToCamera(Canvas& canvas, Camera* camera, uint16_t& counter)
{
    if (camera != nullptr && !camera->IsAddedToManager())
        return;
    WalkBatches(
        canvas, [&](Canvas& nested) { SubmitToCamera(nested, camera, counter); },
        [&](const CanvasBatchMesh& batchMesh, int batch) {
            ++counter;
            AddBatchToCamera(canvas, batchMesh, batch, camera, counter);
        });
}

// Submits the listed canvases that `pick` chooses, each with the camera it answers.
template<class Pick>
void SubmitCanvases(const std::vector<Canvas*>& canvases, Pick pick)
{
    SetGUIZTestMode(kGUIZTestLessEqual);
    uint16_t counter = 0;
    for (size_t i = 0; i < canvases.size(); ++i)
    {
        Camera* camera = nullptr;
        if (pick(*canvases[i], camera))
            SubmitToCamera(*canvases[i], camera, counter);
    }
}
} // namespace

void CanvasManager::SubmitWorldCanvases()
{
    if (CanvasManager* manager = GetCanvasManagerPtr())
        SubmitCanvases(manager->m_Canvases,
                       [](const Canvas& canvas, Camera*&) { return canvas.GetRenderMode() == Canvas::kRenderModeWorld; });
}

void CanvasManager::SubmitCameraCanvases()
{
    if (CanvasManager* manager = GetCanvasManagerPtr())
        SubmitCanvases(manager->m_Canvases, [](const Canvas& canvas, Camera*& camera) {
            camera = canvas.GetCamera();
            return canvas.GetRenderMode() == Canvas::kRenderModeCamera;
        });
}

void CanvasManager::SubmitCanvasesForCamera(Camera& renderedCamera)
{
    if (CanvasManager* manager = GetCanvasManagerPtr())
        SubmitCanvases(manager->m_Canvases, [&](const Canvas& canvas, Camera*& camera) {
            camera = &renderedCamera;
            const int mode = canvas.GetRenderMode();
            return mode == Canvas::kRenderModeWorld ||
                   (mode == Canvas::kRenderModeCamera && canvas.GetCamera() == &renderedCamera);
        });
}

void CanvasManager::UpdateOverlays()
{
    CanvasManager* manager = GetCanvasManagerPtr();
    if (manager == nullptr)
        return;
    const std::vector<Canvas*>& canvases = manager->m_Canvases;
    for (size_t i = 0; i < canvases.size(); ++i)
    {
        if (canvases[i]->GetRenderMode() == Canvas::kRenderModeOverlay)
            UpdateOverlay(*canvases[i]);
    }
}

void CanvasManager::RenderOverlays()
{
    CanvasManager* manager = GetCanvasManagerPtr();
    if (manager == nullptr || !IsGfxDevice())
        return;
    SetOverlayViewport(GetRenderManager().GetWindowRect());
    SetGUIZTestMode(kGUIZTestAlways);
    const std::vector<Canvas*>& canvases = manager->m_Canvases;
    for (size_t i = 0; i < canvases.size(); ++i)
    {
        if (canvases[i]->GetRenderMode() == Canvas::kRenderModeOverlay)
            DrawOverlay(*canvases[i]);
    }
}
