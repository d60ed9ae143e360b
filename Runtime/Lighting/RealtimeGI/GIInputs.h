#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Utilities/GUID.h"

namespace GIKit
{
struct FalloffTable;
struct InputLight;
} // namespace GIKit
class Light;
class RadiosityDataManager;
struct RealtimeGISystemInformation;
struct SystemRadiosityData;

// The scene inputs the engine computes for the GI kit: the environment, lights, and each system's
// albedo and emission. Every colour handed to the kit is linear, whatever the project's colour
// space. Main thread only; the sky capture uses the graphics device between the scene's frames.

// The texels of an environment of resolution n: 6 faces of n × n RGBA floats.
inline int64_t GetGIEnvironmentTexelCount(int resolution)
{
    return int64_t(6) * resolution * resolution;
}

// Fills output (GetGIEnvironmentTexelCount(resolution) × 4 floats) with the scene's ambient
// light: the skybox seen from the origin for skybox ambient with a sky material, three colours
// (sky up, ground down, equator around) for trilight ambient, else the flat sky colour. False,
// output untouched, when the sky cannot be captured (device in an invalid state, no temporary
// render texture, a failed read-back) or there are no render settings.
bool RenderGIEnvironment(int resolution, float* output);

// The kit's record of a spot, point or directional light with a bounce intensity. False for other
// types (the record's type is then -1) and for lights that do not bounce.
bool ConvertLightToGIKit(const Light& light, GIKit::InputLight& record);
// The falloff every converted light refers to; made on first use and kept for the process.
const GIKit::FalloffTable& GetGILightFalloffTable();

// Renders the system's albedo, and its emission when renderEmission is set (else the emission
// buffer is zeroed), with the meta pass into the system's buffers in the repository. The emission
// pass takes baked-emission materials too when emissionFlag is set. False when the system's data
// is not loaded, its buffers cannot be had, or a render fails (the albedo buffer is kept updated
// when only emission failed).
bool UpdateSystemAlbedoAndEmission(RadiosityDataManager& repository, const RealtimeGISystemInformation& system,
                                   bool renderEmission, bool emissionFlag);

// Writes one renderer instance's uniform emissive colour (gamma space in, linear to the kit) into
// the system's emission buffer through the kit. False without the system's core, emission buffer
// or albedo workspace, or when the kit refuses.
bool SetInstanceEmissiveColor(const Hash128& instanceHash, SystemRadiosityData* system, const ColorRGBA& color);
