/*
 * Draws the shape that a deferred light shades through, either a built-in mesh or a quad over its
 * screen rectangle. LoadDeferredLightMeshes has to run first, because the drawing code only looks
 * up meshes by the instance IDs stored there and never loads one. DrawLightGeometry picks the
 * mesh, falls back to DrawLightQuad when there is none, and leaves the device matrices as it found
 * them.
 */
#include "Runtime/Cameras/RenderLoops/DeferredLightGeometry.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderLoops/DeferredLightSetup.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsHelpers.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"

namespace
{
enum
{
    kTransformTypeUniformScale = 1
};

// Stores an instance ID and not a pointer, so a mesh that was unloaded is found missing instead of
// being used after it is gone.
struct LightMeshSlot
{
    const char* file;
    InstanceID id;
};
// Process-wide, set on first use.
LightMeshSlot s_LightMeshes[] = {{"icosahedron.fbx", 0}, {"icosphere.fbx", 0}, {"pyramid.fbx", 0}};

// The indices here must match the order of s_LightMeshes. A kind without a mesh gives null, which
// callers take as a request for the quad.
Mesh* FindLightMesh(DeferredLightMesh kind)
{
    int index;
    switch (kind)
    {
        case kLightMeshIcosahedron:
            index = 0;
            break;
        case kLightMeshIcosphere:
            index = 1;
            break;
        case kLightMeshPyramid:
            index = 2;
            break;
        default:
            return nullptr;
    }
    Object* object = s_LightMeshes[index].id != 0 ? FindLiveObject(s_LightMeshes[index].id) : nullptr;
    return object != nullptr ? dynamic_cast<Mesh*>(object) : nullptr;
}
} // namespace

void LoadDeferredLightMeshes()
{
    BuiltinResourceManager* resources = GetBuiltinResourceManagerPtr();
    for (LightMeshSlot& slot : s_LightMeshes)
    {
        if (slot.id != 0 && FindLiveObject(slot.id) != nullptr)
            continue;
        Object* mesh = resources != nullptr ? resources->GetResource(Mesh::kClassID, slot.file) : nullptr;
        // An ID of 0 marks the slot as not loaded.
        slot.id = mesh != nullptr ? mesh->GetInstanceID() : 0;
    }
}

void DrawLightQuad(Camera& camera, const ChannelAssigns& channels, float left, float right, float bottom, float top,
                   float distance)
{
    GfxDevice& device = GetGfxDevice();
    DeviceViewProjectionState saved(device);
    const float corners[4][2] = {{left, bottom}, {left, top}, {right, top}, {right, bottom}};
    Vector3f cameraPoints[4];
    for (int i = 0; i < 4; ++i)
        cameraPoints[i] = camera.ViewportToCameraPoint(Vector3f(corners[i][0], corners[i][1], distance));
    LoadFullScreenOrthoMatrix(1, device, 0.0f, camera.GetProjectionFar());
    device.ImmediateBegin(kPrimitiveQuads, &channels);
    for (int i = 0; i < 4; ++i)
    {
        // In immediate mode a vertex takes the normal set before it, so this call has to precede
        // ImmediateVertex.
        device.ImmediateNormal(cameraPoints[i].x, cameraPoints[i].y, cameraPoints[i].z);
        device.ImmediateVertex(corners[i][0], corners[i][1], 0.0f);
    }
    device.ImmediateEnd();
}

bool HasDeferredLightMesh(int type, float screenRectHeight)
{
    return FindLightMesh(ChooseDeferredLightMesh(type, false, screenRectHeight)) != nullptr;
}

void DrawLightGeometry(Camera& camera, const DeferredLightShape& light, const ChannelAssigns& channels)
{
    const DeferredLightMesh kind = ChooseDeferredLightMesh(light.type, light.drawnAsQuad, light.screenRect.height);
    Mesh* mesh = FindLightMesh(kind);
    if (mesh == nullptr)
    {
        const Rectf& r = light.screenRect;
        // The small factor keeps the quad from being clipped by the near plane: a near distance of
        // 0.3 gives 0.3003.
        DrawLightQuad(camera, channels, r.x, r.x + r.width, r.y, r.y + r.height, camera.GetProjectionNear() * 1.001f);
        return;
    }

    Matrix4x4f world;
    const Vector3f position(light.localToWorld.Get(0, 3), light.localToWorld.Get(1, 3), light.localToWorld.Get(2, 3));
    if (light.type == kDeferredPointLight)
    {
        // A sphere looks the same from all sides, so the light's rotation is left out.
        world.SetTranslate(position);
        world.Scale(Vector3f(light.range, light.range, light.range));
    }
    else
    {
        // The range divided by the cotangent is the cone's half width at its far end: range 10
        // with cotangent 2 gives 5. A zero cotangent would divide by zero, so the range is used
        // instead.
        const float side = light.cotanHalfSpotAngle != 0.0f ? light.range / light.cotanHalfSpotAngle : light.range;
        world = light.localToWorld;
        world.Scale(Vector3f(side, side, light.range));
    }

    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    device.SetViewMatrix(camera.GetWorldToCameraMatrix());
    device.SetWorldMatrixAndType(world, kTransformTypeUniformScale);
    for (int subMesh = 0; subMesh < int(mesh->GetSubMeshCountUnsigned()); ++subMesh)
        DrawMeshRaw(channels, *mesh, subMesh, nullptr);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}
