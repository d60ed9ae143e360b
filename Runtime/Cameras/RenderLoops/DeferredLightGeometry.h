#pragma once

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector3.h"

class Camera;
struct ChannelAssigns;

// The geometry a deferred light is drawn with: its built-in mesh (a point light's icosphere or
// icosahedron, a spot light's pyramid) or a screen quad. Main thread, inside a camera render, with
// the light pass already applied.

// Looks up, through the built-in resources, each light mesh that is not loaded: "icosahedron.fbx",
// "icosphere.fbx" and "pyramid.fbx". A mesh not found stays missing (the resource manager says
// why) and is looked up again at the next call.
void LoadDeferredLightMeshes();

// What DrawLightGeometry needs of one light.
struct DeferredLightShape
{
    int type; // DeferredLightType
    bool drawnAsQuad;
    // The light's screen rectangle, in viewport units.
    Rectf screenRect;
    // The light's position and rotation, without scale.
    Matrix4x4f localToWorld;
    float range;
    float cotanHalfSpotAngle;
};

// Whether the light's mesh is loaded: a spot or point light without one is drawn as the quad.
bool HasDeferredLightMesh(int type, float screenRectHeight);

// Draws the light's mesh, scaled to its range, with the camera's view; a directional or area
// light, one drawn as a quad, or one whose mesh is missing is drawn as the quad over its screen
// rectangle just beyond the near plane. The device's view and world matrices are restored.
void DrawLightGeometry(Camera& camera, const DeferredLightShape& light, const ChannelAssigns& channels);

// One quad over the viewport rectangle [left, right] x [bottom, top] at the camera-space distance,
// in a 0..1 orthographic projection (near 0, the camera's far plane) without the half-texel offset;
// each corner carries its camera-space point as its normal, from which light shaders rebuild the
// view ray. The device's view and projection are restored.
void DrawLightQuad(Camera& camera, const ChannelAssigns& channels, float left, float right, float bottom, float top,
                   float distance);
