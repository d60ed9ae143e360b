/*
 * Replaces the occlusion module with one whose answers a test sets through public fields. Loaded
 * data is a plain copy of the bytes, queries are small heap structs, and both are passed around as
 * the interface's opaque pointers by casting. Query jobs each write their share of the visible
 * objects, MergeQueries joins the shares, and the buffer tests then thin index lists by position
 * alone. Counters of live data and queries let a test check that everything created was released.
 */
#pragma once

#include <atomic>
#include <cstring>
#include <map>
#include <vector>

#include "Runtime/Cameras/Culling/CullingParameters.h"
#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Sphere.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/Modules/IUmbra.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

// An occlusion module over made-up data: the data's bytes are its objects' user ids (a first byte
// of 0xFF is rejected), a query finds the objects listed in visibleObjects (split between the jobs
// by object number), and the occlusion buffer hides every box whose centre has x >= hiddenFromX;
// so do the shadow-culling buffers, and lights are hidden by their centre the same way.
// Installed for its lifetime.
class FakeOcclusion : public IUmbra
{
public:
    // The destructor leaves no module installed rather than restoring an earlier one, so two
    // instances should not overlap.
    FakeOcclusion() { SetIUmbra(this); }
    ~FakeOcclusion() override { SetIUmbra(nullptr); }

    // Object indices, which must be below the data's object count because the query output is
    // sized by it.
    std::vector<int> visibleObjects;
    bool failQueries = false;
    float hiddenFromX = 1e30f;
    int liveData = 0;
    int liveQueries = 0;
    // Atomic because query jobs may run on several threads at once.
    std::atomic<int> queryJobs{0};

    OcclusionData* LoadOcclusionData(const uint8_t* bytes, size_t size) override
    {
        // The size is tested first, so an empty block is refused without reading its first byte.
        if (size == 0 || bytes[0] == 0xFF)
            return nullptr;
        uint8_t* data = new uint8_t[size];
        std::memcpy(data, bytes, size);
        // The copy has no header to hold its length, so the length is kept here by address. Asking
        // for the size of a pointer that was not loaded here makes at() throw.
        m_Sizes[data] = size;
        ++liveData;
        return reinterpret_cast<OcclusionData*>(data);
    }
    void ReleaseOcclusionData(OcclusionData* data) override
    {
        if (data == nullptr)
            return;
        m_Sizes.erase(reinterpret_cast<uint8_t*>(data));
        delete[] reinterpret_cast<uint8_t*>(data);
        --liveData;
    }
    size_t GetOcclusionDataSize(const OcclusionData* data) override { return m_Sizes.at(Bytes(data)); }
    int GetObjectCount(const OcclusionData* data) override { return int(GetOcclusionDataSize(data)); }
    int GetObjectUserID(const OcclusionData* data, int objectIndex) override { return Bytes(data)[objectIndex]; }
    OcclusionBuffer* CreateShadowCullingBuffer(const OcclusionData*, MemLabelId label) override
    {
        // The contents are not read by this class; the block only gives callers a distinct pointer
        // to hold and free.
        return static_cast<OcclusionBuffer*>(ZOLVA_MALLOC(label, 16));
    }
    void DestroyShadowCullingBuffer(OcclusionBuffer* buffer, MemLabelId label) override { ZOLVA_FREE(label, buffer); }
    OcclusionBuffer* GetQueryOcclusionBuffer(OcclusionQuery* query) override
    {
        // The query itself doubles as its buffer, so this pointer is not a separate allocation and
        // goes away with DestroyQuery.
        return reinterpret_cast<OcclusionBuffer*>(query);
    }
    OcclusionQuery* CreateQuery(const OcclusionData* data, int32_t* objectOutput, MemLabelId) override
    {
        Query* query = new Query();
        query->owned.resize(GetObjectCount(data));
        // A caller's array receives the indices directly and must hold one entry per object;
        // without one the query writes to its own.
        query->output = objectOutput != nullptr ? objectOutput : query->owned.data();
        ++liveQueries;
        return reinterpret_cast<OcclusionQuery*>(query);
    }
    void DestroyQuery(OcclusionQuery* query, int, MemLabelId) override
    {
        if (query == nullptr)
            return;
        delete reinterpret_cast<Query*>(query);
        --liveQueries;
    }
    void SetGateState(const OcclusionData*, uint8_t* gateStates, int portalIndex, bool open) override
    {
        if (gateStates != nullptr)
            gateStates[portalIndex] = open;
    }
    uint8_t* CreateGateStates() override
    {
        // Room for four gates, all open at first, so portalIndex in SetGateState has to stay
        // within 0 to 3.
        uint8_t* states = static_cast<uint8_t*>(ZOLVA_MALLOC(kMemCulling, 4));
        std::memset(states, 1, 4);
        return states;
    }
    int OcclusionCullLights(const OcclusionBuffer*, const Sphere* spheres, int32_t* lightIndices, int count) override
    {
        // Compacts in place and keeps the order; kept never passes i, so no unread entry is
        // overwritten. With hiddenFromX 5 and centres at x 1, 9 and 3, indices {0, 1, 2} become
        // {0, 2} and 2 is returned.
        int kept = 0;
        for (int i = 0; i < count; ++i)
        {
            if (spheres[lightIndices[i]].center.x < hiddenFromX)
                lightIndices[kept++] = lightIndices[i];
        }
        return kept;
    }
    int OcclusionCullShadowCasters(const OcclusionBuffer* buffer, const AABB* bounds, IndexList& list) override
    {
        TestListAgainstOcclusionBuffer(bounds, buffer, list);
        return list.size;
    }
    void MergeQueries(IndexList& results, const OcclusionData*, OcclusionQuery* const* queries, int count) override
    {
        // A query may have written straight into results.indices, so the shares are gathered apart
        // before that array is overwritten.
        std::vector<int32_t> merged;
        for (int q = 0; q < count; ++q)
        {
            const Query& query = *reinterpret_cast<const Query*>(queries[q]);
            merged.insert(merged.end(), query.output, query.output + query.count);
        }
        if (!merged.empty())
            std::memcpy(results.indices, merged.data(), merged.size() * sizeof(int32_t));
        results.size = int32_t(merged.size());
    }
    bool QueryPortalVisibility(OcclusionQuery* query, const SceneCullParams&, int, int jobIndex, int jobCount) override
    {
        // Counted before the failure check, so failing queries are included.
        ++queryJobs;
        // True means failure here, whereas QueryShadowCasters below returns true for success.
        if (failQueries)
            return true;
        Query& target = *reinterpret_cast<Query*>(query);
        target.count = 0;
        for (int object : visibleObjects)
        {
            // The remainder gives each object to exactly one job: of objects 0 to 5 with two jobs,
            // job 1 takes 1, 3 and 5.
            if (object % jobCount == jobIndex)
                target.output[target.count++] = object;
        }
        return false;
    }
    bool QueryShadowCasters(OcclusionBuffer*, const SceneCullParams&) override { return !failQueries; }
    void TestListAgainstOcclusionBuffer(const AABB* bounds, const OcclusionBuffer*, IndexList& list) override
    {
        int32_t kept = 0;
        for (int32_t i = 0; i < list.size; ++i)
        {
            if (bounds[list.indices[i]].m_Center.x < hiddenFromX)
                list.indices[kept++] = list.indices[i];
        }
        list.size = kept;
    }

private:
    struct Query
    {
        std::vector<int32_t> owned;
        int32_t* output = nullptr;
        int32_t count = 0;
    };
    static const uint8_t* Bytes(const OcclusionData* data) { return reinterpret_cast<const uint8_t*>(data); }

    std::map<const uint8_t*, size_t> m_Sizes;
};
