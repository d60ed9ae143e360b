#pragma once

#include "Runtime/ObjectModel/Modules/IUmbra.h"

// The occlusion module: the engine's only user of the occlusion kit. Stateless; one instance lives
// between the module's initialise and clean-up callbacks, registered with SetIUmbra.
class UmbraModule : public IUmbra
{
public:
    // Logs "Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion
    // culling data." for data of an older version and an error for damaged data; both give null.
    OcclusionData* LoadOcclusionData(const uint8_t* bytes, size_t size) override;
    void ReleaseOcclusionData(OcclusionData* data) override;
    size_t GetOcclusionDataSize(const OcclusionData* data) override;
    int GetObjectCount(const OcclusionData* data) override;
    int GetObjectUserID(const OcclusionData* data, int objectIndex) override;
    OcclusionBuffer* CreateShadowCullingBuffer(const OcclusionData* data, MemLabelId label) override;
    void DestroyShadowCullingBuffer(OcclusionBuffer* buffer, MemLabelId label) override;
    OcclusionBuffer* GetQueryOcclusionBuffer(OcclusionQuery* query) override;
    OcclusionQuery* CreateQuery(const OcclusionData* data, int32_t* objectOutput, MemLabelId label) override;
    void DestroyQuery(OcclusionQuery* query, int flags, MemLabelId label) override;
    // Does nothing without data or gate states; an index outside the data's gates (negative too)
    // logs "Invalid portal index".
    void SetGateState(const OcclusionData* data, uint8_t* gateStates, int portalIndex, bool open) override;
    // Binds each live portal the scene settings name to its gate and takes its state; the other
    // gates start closed.
    uint8_t* CreateGateStates() override;
    // A light's sphere is tested as its bounding box.
    int OcclusionCullLights(const OcclusionBuffer* viewBuffer, const Sphere* spheres, int32_t* lightIndices,
                            int count) override;
    int OcclusionCullShadowCasters(const OcclusionBuffer* casterVisibility, const AABB* bounds, IndexList& list) override;
    void MergeQueries(IndexList& results, const OcclusionData* data, OcclusionQuery* const* queries, int count) override;
    bool QueryPortalVisibility(OcclusionQuery* query, const SceneCullParams& params, int flags, int jobIndex,
                               int jobCount) override;
    // The kit has no occluder geometry: a caster is kept when it lies in a cell the view reaches
    // through the caster volume, whatever blocks the light inside it.
    bool QueryShadowCasters(OcclusionBuffer* casterVisibility, const SceneCullParams& params) override;
    void TestListAgainstOcclusionBuffer(const AABB* bounds, const OcclusionBuffer* buffer, IndexList& list) override;
};

// The module's start-up pair: its classes (the scene settings) and its initialise and clean-up
// entries, which create and free the module.
void RegisterModuleClasses_Umbra();
void RegisterModuleCallbacks_Umbra();

// The module's initialise callback: makes the module object and registers it with SetIUmbra. The
// bundle builder calls it itself, so scene settings keep the occlusion data their sources give.
void* UmbraModule_Initialize(void* previous);
