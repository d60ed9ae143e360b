#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Memory/MemoryLabels.h"

struct AABB;
struct IndexList;
struct SceneCullParams;
struct Sphere;

// The occlusion kit's objects, opaque outside the occlusion module.
class OcclusionData;
class OcclusionQuery;
class OcclusionBuffer;

// The occlusion module, reached through GetIUmbra (null without it: scenes then cull without
// occlusion). It loads baked occlusion data and answers portal visibility queries. The data
// functions run on the main thread; QueryPortalVisibility, MergeQueries,
// TestListAgainstOcclusionBuffer and OcclusionCullShadowCasters run on job workers during a cull,
// each job with its own query or a buffer it only reads.
class IUmbra
{
public:
    virtual ~IUmbra() = default;

    // Null for no bytes and for data the kit rejects; the caller owns the result.
    virtual OcclusionData* LoadOcclusionData(const uint8_t* bytes, size_t size) = 0;
    // Null accepted.
    virtual void ReleaseOcclusionData(OcclusionData* data) = 0;
    // The data is one contiguous block of this many bytes starting at the data object.
    virtual size_t GetOcclusionDataSize(const OcclusionData* data) = 0;
    virtual int GetObjectCount(const OcclusionData* data) = 0;
    // The object's index into the scene settings' renderer table.
    virtual int GetObjectUserID(const OcclusionData* data, int objectIndex) = 0;
    // A light's caster visibility for the data, filled by QueryShadowCasters.
    virtual OcclusionBuffer* CreateShadowCullingBuffer(const OcclusionData* data, MemLabelId label) = 0;
    // Null accepted.
    virtual void DestroyShadowCullingBuffer(OcclusionBuffer* buffer, MemLabelId label) = 0;
    virtual OcclusionBuffer* GetQueryOcclusionBuffer(OcclusionQuery* query) = 0;
    // objectOutput (one int32 per object of the data) or, when null, one the query allocates under
    // the label.
    virtual OcclusionQuery* CreateQuery(const OcclusionData* data, int32_t* objectOutput, MemLabelId label) = 0;
    // Bit 0 of flags frees the object output too. Null accepted.
    virtual void DestroyQuery(OcclusionQuery* query, int flags, MemLabelId label) = 0;
    // An index beyond the data's portals logs "Invalid portal index" and changes nothing.
    virtual void SetGateState(const OcclusionData* data, uint8_t* gateStates, int portalIndex, bool open) = 0;
    // The portal states of the current scene settings' data, allocated with ZOLVA_MALLOC under
    // kMemCulling (the caller frees them); null without portals.
    virtual uint8_t* CreateGateStates() = 0;
    // Keeps, in order, the first count lightIndices whose bounding sphere the view's buffer reports
    // visible; returns how many are kept.
    virtual int OcclusionCullLights(const OcclusionBuffer* viewBuffer, const Sphere* spheres, int32_t* lightIndices,
                                    int count) = 0;
    // Keeps, in order, the renderers of list whose bounds lie where the light's casters can be seen
    // from (a buffer filled by QueryShadowCasters); returns how many are kept.
    virtual int OcclusionCullShadowCasters(const OcclusionBuffer* casterVisibility, const AABB* bounds,
                                           IndexList& list) = 0;
    // Merges the visible objects of every query into the main one (queries[0]), whose output list
    // results describes.
    virtual void MergeQueries(IndexList& results, const OcclusionData* data, OcclusionQuery* const* queries, int count) = 0;
    // Job jobIndex's share of one portal traversal; true when the query failed.
    virtual bool QueryPortalVisibility(OcclusionQuery* query, const SceneCullParams& params, int flags, int jobIndex,
                                       int jobCount) = 0;
    // Fills casterVisibility with the cells reached from the view through open gates inside the
    // caster planes of params (the light's caster cull); false when the view lies in no cell.
    virtual bool QueryShadowCasters(OcclusionBuffer* casterVisibility, const SceneCullParams& params) = 0;
    // Keeps, in order, the indices whose bounds the buffer reports visible.
    virtual void TestListAgainstOcclusionBuffer(const AABB* bounds, const OcclusionBuffer* buffer, IndexList& list) = 0;
};
