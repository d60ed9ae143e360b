#pragma once

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class Camera;
class RenderTexture;
class Shader;
struct ActiveLight;
struct ShaderGlobalState;
struct ShadowCullData;

// How receivers sample a light's shadows: the built-in shadow keywords, the cascade parameters,
// the fade values, and the screen-space collection of a directional light's cascades on devices
// with a collector pass. Main thread.

// Clears every shadow keyword and sets "SHADOWS_OFF".
void SetNoShadowKeyword(ShaderKeywordSet& keywords);
// The keywords of a light of the type casting shadows of the shadow type, sampled from a
// screen-space texture or from its map, soft or not.
void SetShadowKeywords(ShaderKeywordSet& keywords, int lightType, int shadowType, bool screenSpace, bool soft);

// The cascades' world-to-shadow matrices 1 to 3 (the caller binds matrix 0), split distances,
// spheres and scales as built-in values; "SHADOWS_SINGLE_CASCADE" with fewer than two cascades.
void SetupShadowParams(const Matrix4x4f matrices[4], const ShadowCullData& data, ShaderKeywordSet& keywords);

// (1 - strength, far / shadow distance, 1 / fade length, -fade start / fade length); without a
// fade distance (1 - strength, infinity, 0, 1).
void ComputeShadowFadeParams(const Camera& camera, Vector4f& out, float strength, float shadowDistance,
                             float fadeDistance);
// Where shadows fade from: the shadow sphere's centre with type 1 under stable fit, else the
// camera position with type 0; the fade distance is the sphere's radius or the shadow distance.
void ComputeShadowFadeCenter(const Camera& camera, Vector4f& centerAndType, float& shadowDistance,
                             float& fadeDistance);

// The collector's subshader: the one tagged "ShadowmapFilter" = "PCF_5x5" for soft shadows on a
// device that filters them, else (and when none is tagged) the first.
int ChooseShadowCollectorSubShader(const Shader& shader, bool soft);
// Collects a directional light's cascaded map into a screen-sized texture ("Screenspace
// ShadowMap", a temporary the caller returns to the pool) with "Hidden/Internal-PrePassCollectShadows",
// and returns the map to the pool unless the camera renders in stereo (its eyes share the map).
// Null, with the map returned too, when the collector shader is missing or no texture could be had.
RenderTexture* RenderScreenSpaceShadows(const Camera& camera, const ActiveLight& light, RenderTexture* shadowMap,
                                        int shadowType, ShaderGlobalState& passState);
