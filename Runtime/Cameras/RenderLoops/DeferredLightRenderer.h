#pragma once

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/Cameras/RenderLoops/DeferredLightSetup.h"
#include "Runtime/Cameras/RenderLoops/RenderObjectData.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"

class Camera;
class GfxDevice;
class Material;
class RenderTexture;
struct ActiveLight;
struct ActiveLights;
struct DeviceStencilState;
struct RenderLoop;
struct ShaderGlobalState;
struct RenderSurfaceBase;

// What the lighting stage of a deferred loop shares among its lights. The loop fills it and keeps
// it for the stage; everything is borrowed.
struct DeferredLightingStage
{
    RenderLoop* loop = nullptr;
    ShaderGlobalState* passState = nullptr;
    // The light material: legacy deferred draws pass 1 in HDR and pass 0 otherwise, deferred
    // shading pass 0 blended by "_SrcBlend" and "_DstBlend".
    Material* material = nullptr;
    bool shading = false;
    bool hdr = false;
    // The quality level's shadows: 0 none, 1 hard only, 2 hard and soft.
    int shadowQuality = 0;
    // The receivers lights cast shadows onto; empty (minimum above maximum) for none.
    MinMaxAABB receiverBounds;
    bool leftoversReceiveShadows = false;
    Vector4f lightmapFade;
    const LayerStencilTable* stencilTable = nullptr;
    const DeviceStencilState* disabledStencil = nullptr;
    // The device matrices at the start of the stage, which the shadow maps change.
    Matrix4x4f savedView;
    Matrix4x4f savedProjection;
    // The camera's target (null: the back buffer); its depth holds the scene and the stencil.
    RenderTexture* cameraTarget = nullptr;
    // Legacy deferred: the light buffer, made by the first light drawn. Deferred shading: the
    // accumulation target (null: the camera target itself).
    RenderTexture* lightTarget = nullptr;
};

// Draws one light into the stage's light target over the pixels the base pass marked: its
// parameters, cookie and shadow map, a stencil mark of its volume where that pays off, then one
// or two light passes (a lightmapped light lights mixed-lit and other pixels apart). Main thread,
// inside the lighting stage, with the light material set.
void RenderDeferredLight(DeferredLightingStage& stage, const ActiveLight& light);

// Every light visible for lighting, in list order, then the main light whatever its flag.
void RenderDeferredLights(DeferredLightingStage& stage, const ActiveLights& lights);

// The stencil state of the deferred base passes (write mask 0xEF, replace on both faces).
const DeviceStencilState* CreateDeferredBaseStencilState();
// Stencil off; what the lighting stage sets between its lights.
const DeviceStencilState* CreateDeferredDisabledStencilState();

// The frame of a lighting stage around its lights: reads the quality level's shadows, widens
// non-empty receiver bounds by 0.01, loads the light meshes, switches wireframe and inverted
// culling off, sets an identity world matrix and keeps the device matrices in the stage; restores
// the matrices and the wireframe flag when it goes.
class DeferredLightingScope
{
public:
    explicit DeferredLightingScope(DeferredLightingStage& stage);
    ~DeferredLightingScope();
    DeferredLightingScope(const DeferredLightingScope&) = delete;
    DeferredLightingScope& operator=(const DeferredLightingScope&) = delete;

    // After the lights: shadows off, stencil off.
    void FinishLights();

private:
    DeferredLightingStage& m_Stage;
    GfxDevice& m_Device;
    DeviceMatrixState m_Matrices;
    bool m_Wireframe;
};

// What both deferred loops start from: their objects' order, the lightmap-fade vector of a
// full-strength shadow, the camera's target (created; null for the back buffer) and the stencil
// table over the layers the light manager's lights exclude.
struct DeferredLoopStart
{
    dynamic_array<int32_t> order{kMemRenderer};
    Vector4f lightmapFade;
    RenderTexture* cameraTarget = nullptr;
    LayerStencilTable table;
};
// Fills start in the legacy (else the deferred shading) order, writes the camera's
// "zolva_ShadowFadeCenterAndType", "zolva_LightmapFade" and "zolva_Ambient" (the ambient sky colour
// in the project's colour space), and stops passes setting their own stencil state.
void BeginDeferredLoop(RenderLoop& loop, const dynamic_array<RenderObjectData>& objects, bool legacy,
                       DeferredLoopStart& start);

// The main light is directional and casts shadows, so the leftovers' depth matters to it.
bool MainLightCastsDirectionalShadows(const ActiveLights& lights);
// The target's depth surface; null (the back buffer's) for the back buffer.
RenderSurfaceBase* GetDeferredTargetDepth(RenderTexture* target);
