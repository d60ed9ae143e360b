#pragma once

// GIKit: our stand-in for the realtime global-illumination kit the engine drives.
//
// What it implements: the allocation hook every kit block goes through, the releasable and
// non-copyable bases, the thread-group and stream interfaces (with an in-memory stream), the
// multithreaded CPU update manager with its properties, its command queue (filled on the
// driving thread, applied in order at a flush or an update, and recorded for inspection), its
// per-worker step and its system factory, the CPU system base, the GPU texture allocator,
// texture and updater interfaces, the records the GI data files hold, the light record with its
// falloff table, the emissive-colour write of one instance (recorded for inspection), system and
// probe-set objects that take their inputs through parameter commands, and the RGBM encoding.
// What it does not: no solver. An update hands out one piece of work per changed system to the
// workers, which fill its outputs with a deterministic stand-in result (albedo × the mean
// environment colour plus emission; see GIKitUpdateManager.h); lights do not contribute and
// nothing bounces.

#include "Platform/GIKit/GIKitBase.h"
#include "Platform/GIKit/GIKitInputs.h"
#include "Platform/GIKit/GIKitMemory.h"
#include "Platform/GIKit/GIKitStream.h"
#include "Platform/GIKit/GIKitSystems.h"
#include "Platform/GIKit/GIKitTextures.h"
#include "Platform/GIKit/GIKitThreadGroup.h"
#include "Platform/GIKit/GIKitUpdateManager.h"
