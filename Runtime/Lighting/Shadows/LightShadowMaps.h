#pragma once

#include "Runtime/CoreServices/Math/Matrix4x4.h"

class Camera;
class RenderTexture;
struct ActiveLight;
struct CameraCullData;
struct MinMaxAABB;
struct ShaderGlobalState;

// What a render loop asks of shadows for one light of a camera render: its map, made once per
// render and kept in the camera's shadow-map cache, and the values receivers sample it with.
// Main thread.

// The map of active light lightIndex for the receivers in receiverBounds, from the camera's cache
// when this render made it already; a directional light on a device with a collector pass gets
// its screen-space collection instead. Null when the light gets no map. The keywords of passState
// are left for the light as the map was made (none without a map); the device's target, matrices
// and viewport are the caller's to set up again.
// A stereo camera's map is rendered once for both eyes with the camera's stereo culling matrices
// and cached as the map itself; each eye collects its own screen-space texture from it, which the
// caller returns to the pool when releaseAfterUse is set.
RenderTexture* RenderLightShadowMap(Camera& camera, const CameraCullData& cullData, int lightIndex,
                                    const MinMaxAABB& receiverBounds, bool soft, ShaderGlobalState& passState,
                                    Matrix4x4f& worldToShadow, bool& releaseAfterUse);
// Binds the light's map for the receivers drawn next: "_World2Shadow", "_ShadowMapTexture", the
// point light's position and range, the fade values of the light's strength and the four texel
// offsets of the map's filter.
void SetupShadowMapParams(const Camera& camera, const ActiveLight& light, RenderTexture* map,
                          const Matrix4x4f& worldToShadow, float shadowDistance, float fadeDistance);
// The camera's shadow and fade distances; writes "zolva_ShadowFadeCenterAndType".
void SetupShadowFade(const Camera& camera, float& shadowDistance, float& fadeDistance);
