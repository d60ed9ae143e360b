#pragma once

// OcclusionKit: the occlusion-culling kit the engine's occlusion module talks to. It reads baked
// occlusion data and answers portal visibility queries.
//
// What it does: loads data from bytes with a version check, enumerates objects and gates with
// their user ids, walks the cells a camera can see through open gates (split over job indices,
// with outputs that merge by union), records the reached cells in an occlusion buffer and tests
// boxes against it. What it does not: bake data from scene geometry (the builder writes cells and
// gates it is given) or rasterise occluders (visibility is cell reachability, so anything in a
// reached cell that meets the frustum is visible).
//
// Data format, all fields 32-bit little-endian, records packed and 4-byte aligned:
//   header   magic "ZOCC" (0x43434F5A), version, total byte size, cell count, object count,
//            gate count, cell offset, object offset, gate offset, 0
//   cell     box (min x y z, max x y z)
//   object   box, cell index, user id
//   gate     cell index a, cell index b, portal box, user id
// The current version is 2; version 1 is the older format, refused as deprecated. Gate user ids are
// numbered after the objects' (the engine maps user id minus object count to a portal).
//
// The kit allocates nothing: loaded data, gate states, outputs and occlusion buffers are the
// caller's memory. Queries only read the data and gate states, so any number may run at once, each
// with its own output and buffer.

#include <cstddef>
#include <cstdint>

enum
{
    kOcclusionKitMagic = 0x43434F5A,
    kOcclusionKitVersion = 2,
    kOcclusionKitBufferSize = 67584,
    // The reached-cell bits an occlusion buffer holds after its header.
    kOcclusionKitMaxCells = (kOcclusionKitBufferSize - 16) * 8
};

enum OcclusionKitResult
{
    kOcclusionKitOk = 0,
    // The camera lies in no cell of the data.
    kOcclusionKitOutsideCells = 5
};

enum OcclusionKitLoadStatus
{
    kOcclusionKitLoaded = 0,
    kOcclusionKitDeprecated = 1,
    // Bad magic, an unknown version, or counts and offsets that do not fit the bytes.
    kOcclusionKitInvalid = 2
};

// Query flags: collect the visible objects as well as the reached cells.
enum
{
    kOcclusionKitQueryObjects = 2
};

struct OcclusionKitBox
{
    float min[3];
    float max[3];
};

struct OcclusionKitHeader
{
    uint32_t magic;
    uint32_t version;
    uint32_t totalSize;
    uint32_t cellCount;
    uint32_t objectCount;
    uint32_t gateCount;
    uint32_t cellOffset;
    uint32_t objectOffset;
    uint32_t gateOffset;
    uint32_t reserved;
};

struct OcclusionKitObject
{
    OcclusionKitBox box;
    int32_t cell;
    int32_t userId;
};

struct OcclusionKitGate
{
    int32_t cells[2];
    OcclusionKitBox portal;
    int32_t userId;
};

// Validated data: a block whose first bytes are an OcclusionKitHeader. Opaque to callers.
struct OcclusionKitData;

// Checks every count and offset against size; nothing is read outside [bytes, bytes + size).
OcclusionKitLoadStatus OcclusionKitValidate(const void* bytes, size_t size);
// The block must have passed OcclusionKitValidate and stay put (4-byte aligned) while in use.
const OcclusionKitData* OcclusionKitAsData(const void* block);

size_t OcclusionKitGetSize(const OcclusionKitData* data);
int OcclusionKitGetCellCount(const OcclusionKitData* data);
int OcclusionKitGetObjectCount(const OcclusionKitData* data);
int OcclusionKitGetObjectUserId(const OcclusionKitData* data, int object);
int OcclusionKitGetGateCount(const OcclusionKitData* data);
int OcclusionKitGetGateUserId(const OcclusionKitData* data, int gate);

// Gate states: one bit per gate, set = open. The caller owns the bytes.
size_t OcclusionKitGetGateStateSize(const OcclusionKitData* data);
void OcclusionKitSetGateOpen(uint8_t* states, int gate, bool open);
bool OcclusionKitIsGateOpen(const uint8_t* states, int gate);

// A camera for a portal query. Planes are (nx, ny, nz, d) with n·p + d >= 0 inside; a box outside
// any plane is not seen. A maxDistance of 0 or less sets no limit.
struct OcclusionKitCamera
{
    const float (*planes)[4];
    int planeCount;
    float position[3];
    float maxDistance;
};

// Where one query job writes: objects and cells have room for every object and cell of the data;
// buffer is kOcclusionKitBufferSize bytes prepared by OcclusionKitInitBuffer for the same data.
struct OcclusionKitQueryOutput
{
    int32_t* objects;
    int32_t objectCount;
    int32_t* cells;
    int32_t cellCount;
    uint8_t* buffer;
};

void OcclusionKitInitBuffer(uint8_t* buffer, const OcclusionKitData* data);
// Job jobIndex of jobCount: every job walks the whole traversal into its buffer, and writes its
// share of the objects and cells (contiguous index ranges) to its lists. Null gate states leave
// every gate open. kOcclusionKitOutsideCells leaves the output empty.
OcclusionKitResult OcclusionKitQueryPortals(const OcclusionKitData* data, const uint8_t* gateStates,
                                            const OcclusionKitCamera& camera, uint32_t flags, int jobIndex, int jobCount,
                                            OcclusionKitQueryOutput& output);
// Adds the source buffer's reached cells to the target's (both made for the same data).
void OcclusionKitMergeBuffer(uint8_t* target, const uint8_t* source);
// True when the box meets a cell the buffer's query reached.
bool OcclusionKitIsBoxVisible(const uint8_t* buffer, const OcclusionKitBox& box);
