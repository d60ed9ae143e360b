#pragma once

#include <cstdint>

#include "Runtime/Cameras/CameraCullData.h"

// Starts the jobs that list, for every visible renderer, the active lights that reach it, most
// important first, joined into one array: renderer i's lights are outLights[outOffsets[i] ..
// outOffsets[i + 1]). The jobs also set each node's hasSecondaryLights. Nothing is scheduled (and
// the outputs stay as they are) without visible renderers or without lights. Everything passed
// must stay untouched until fence completes.
void LaunchPerObjectLightJobs(JobFence& fence, int renderingPath, dynamic_array<VisibleNode>& visibleNodes,
                              const ActiveLights& activeLights, dynamic_array<LightImportance>& outLights,
                              dynamic_array<int32_t>& outOffsets);
