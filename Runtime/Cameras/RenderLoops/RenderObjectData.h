#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Memory/DynamicArray.h"

class Material;
class Shader;
struct VisibleNode;

// Render queues: 0 to 2500 are opaque, above 2500 transparent. The opaque list is drawn over
// [0, 2501), the transparent list over [2501, 5000).
enum
{
    kQueueLastOpaque = 2500,
    kQueueOpaqueEnd = 2501,
    kQueueTransparentEnd = 5000
};

enum : uint16_t
{
    // A record's subshader not chosen yet: the loop chooses it on first use and writes it back.
    kSubShaderUnresolved = 0x7FFF,
    kSubShaderIndexMask = 0x7FFF,
    // The visible node's odd-negative-scale flag, kept in bit 15 of subShaderIndex.
    kSubShaderOddNegativeScaleBit = 0x8000
};

// One drawn material slot of a visible renderer, made by RenderLoopDispatch. A plain 56-byte value
// kept in growable arrays; the pointers are borrowed from the cull and the renderer for one render.
struct RenderObjectData
{
    // The slot's material, or the shared default material when the slot is empty.
    Material* material;
    int16_t queueIndex;
    uint16_t subsetIndex;
    // Bits 0-14 the subshader (kSubShaderUnresolved until chosen), bit 15 the odd negative scale.
    uint16_t subShaderIndex;
    uint16_t sourceMaterialIndex;
    // Static lightmap index in the low half, dynamic in the high half; 0xFFFF in a half means none.
    uint32_t lightmapIndices;
    int32_t staticBatchIndex;
    // Distance key minus the renderer's sorting bias; larger is nearer the camera.
    float distance;
    float distanceAlongView;
    const VisibleNode* visibleNode;
    // The replacement shader when one is in use, else the material's shader.
    Shader* shader;
    uint16_t sortingDistanceOrder;
    uint32_t sortingKey;
};

static_assert(sizeof(void*) != 8 || sizeof(RenderObjectData) == 56, "render-object records are 56-byte values");

// A render queue as a record stores it: the 16-bit field would wrap a queue above 32767 to a
// negative (opaque) one, so queues outside it are clamped to its ends instead.
int16_t ClampRenderQueue(int queue);

// One pass to draw, as sorted by the loops: the record index in the low word; in the high word the
// pass index (bits 0-7), the pass's light mode (bits 8-15), the first accepted pass of its object
// (bit 24) and whether the object has two or more accepted passes (bit 25).
using RenderPassData = uint64_t;

inline RenderPassData MakeRenderPassData(int objectIndex, int passIndex, int passType, bool firstPass, bool multiPass)
{
    const uint32_t high = uint32_t(passIndex & 0xFF) | (uint32_t(passType & 0xFF) << 8) | (firstPass ? 1u << 24 : 0u) |
                          (multiPass ? 1u << 25 : 0u);
    return (uint64_t(high) << 32) | uint32_t(objectIndex);
}
inline int GetRenderPassObjectIndex(RenderPassData data) { return int32_t(uint32_t(data)); }
inline int GetRenderPassIndex(RenderPassData data) { return int((data >> 32) & 0xFF); }
inline int GetRenderPassType(RenderPassData data) { return int((data >> 40) & 0xFF); }
inline bool IsFirstRenderPass(RenderPassData data) { return ((data >> 56) & 1) != 0; }
inline bool IsMultiRenderPass(RenderPassData data) { return ((data >> 57) & 1) != 0; }

// A vertex-lit pass entry: the record index in the low word; in the high word the pass index
// (bits 0-7), the first accepted pass of its object (bit 16) and whether the object has two or more
// accepted passes (bit 17). There is no pass type: every accepted pass sets up the same lights.
inline RenderPassData MakeVertexLitPassData(int objectIndex, int passIndex, bool firstPass, bool multiPass)
{
    const uint32_t high = uint32_t(passIndex & 0xFF) | (firstPass ? 1u << 16 : 0u) | (multiPass ? 1u << 17 : 0u);
    return (uint64_t(high) << 32) | uint32_t(objectIndex);
}
inline bool IsFirstVertexLitPass(RenderPassData data) { return ((data >> 48) & 1) != 0; }
inline bool IsMultiVertexLitPass(RenderPassData data) { return ((data >> 49) & 1) != 0; }

// What the comparators read: the record list the pass indices point into, and whether opaque
// draws are grouped front to back by coarse distance buckets.
struct RenderObjectSortContext
{
    const RenderObjectData* objects;
    bool distanceBuckets;
};

// Strict weak orders (less-than) of two passes; the last tie-break, the object index, makes them
// total, so any comparison sort gives the same order.
bool CompareRenderObjectsOpaque(const RenderObjectSortContext& context, RenderPassData a, RenderPassData b);
bool CompareRenderObjectsTransparent(const RenderObjectSortContext& context, RenderPassData a, RenderPassData b);
void SortRenderPasses(dynamic_array<RenderPassData>& passes, const RenderObjectSortContext& context, bool opaque);

// The vertex-lit orders (strict weak less-than). Unlike the forward orders the shader is no key,
// only the static lightmap index is compared and the static batch index ascends; ties end with the
// object index.
bool CompareVertexLitOpaque(const RenderObjectSortContext& context, RenderPassData a, RenderPassData b);
bool CompareVertexLitTransparent(const RenderObjectSortContext& context, RenderPassData a, RenderPassData b);

// Distance buckets are used with opaque sort mode 1, and with mode 0 unless the device removes
// hidden surfaces itself; any other mode sorts without them.
bool UseDistanceBuckets(int opaqueSortMode, bool hiddenSurfaceRemoval);
