/*
 * Puts the occlusion kit behind the engine's occlusion interface. Baked data is validated and
 * copied into one block, queries walk it from a camera to list visible objects and fill an
 * occlusion buffer, and boxes of lights, casters or renderers are then tested against such a
 * buffer. A portal query can be split over several jobs, each with its own query object; once they
 * are done, merging joins their results in the first one. The engine's data and buffer types are
 * opaque here: they are plain casts of the kit's byte blocks.
 */
#include "Runtime/Cameras/Culling/UmbraModule.h"

#include <algorithm>
#include <cstring>

#include "Platform/OcclusionKit/OcclusionKit.h"
#include "Runtime/Cameras/Culling/CullingParameters.h"
#include "Runtime/Cameras/Culling/OcclusionPortal.h"
#include "Runtime/Cameras/SceneSettings.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Sphere.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"

// One query: its visible objects and reached cells as index lists, and the occlusion buffer the
// kit fills. Each query job owns one, so jobs never share a write target.
class OcclusionQuery
{
public:
    // The index array is either the query's own or one lent by the creator, see CreateQuery; the
    // query does not record which.
    IndexList objects;
    IndexList cells;
    uint8_t* buffer;
};

namespace
{
const OcclusionKitData* KitData(const OcclusionData* data)
{
    return OcclusionKitAsData(data);
}

// The kit's lists need room for every entry; a data without objects or cells still gets a valid
// pointer.
int32_t* AllocateIndices(MemLabelId label, int count)
{
    return static_cast<int32_t*>(ZOLVA_MALLOC(label, size_t(count > 0 ? count : 1) * sizeof(int32_t)));
}

// Appends to target the entries of source it does not hold yet, seen marking one bit per index.
void AppendUnion(IndexList& target, const IndexList& source, dynamic_array<uint32_t>& seen)
{
    for (int32_t i = 0; i < source.size; ++i)
    {
        const int32_t index = source.indices[i];
        // One word covers 32 indices: index 37 lies in word 1 (37 >> 5) at bit 5 (37 & 31).
        uint32_t& word = seen[size_t(index) >> 5];
        const uint32_t bit = 1u << (index & 31);
        if ((word & bit) != 0)
            continue;
        word |= bit;
        target.indices[target.size++] = index;
    }
}

// Joins one kind of list, chosen by the member pointer, into the first query. Different jobs can
// reach the same entry, so duplicates are dropped; that also keeps the result within entryCount,
// the room the target has. Lists {4, 7} and {7, 9} become {4, 7, 9}.
void MergeLists(OcclusionQuery* const* queries, int count, int entryCount, IndexList OcclusionQuery::*list)
{
    dynamic_array<uint32_t> seen(kMemTempJobAlloc);
    // Rounds up to whole words: 33 entries need 2, and 0 entries need none.
    seen.resize(size_t(entryCount + 31) / 32);
    if (!seen.empty())
        std::memset(seen.data(), 0, seen.size() * sizeof(uint32_t));
    IndexList& target = queries[0]->*list;
    const int32_t mainCount = target.size;
    // The first list is rebuilt in place through the same path, which marks its entries as seen.
    // The old count is saved beforehand because the size now restarts at 0; writing cannot
    // overtake reading, as at most one entry is written per entry read.
    target.size = 0;
    AppendUnion(target, IndexList{target.indices, mainCount, mainCount}, seen);
    for (int q = 1; q < count; ++q)
        AppendUnion(target, queries[q]->*list, seen);
}

OcclusionKitBox KitBox(const AABB& box)
{
    const Vector3f min = box.GetMin();
    const Vector3f max = box.GetMax();
    return OcclusionKitBox{{min.x, min.y, min.z}, {max.x, max.y, max.z}};
}

OcclusionKitCamera KitCamera(const SceneCullParams& params, float maxDistance)
{
    OcclusionKitCamera camera;
    // The planes are borrowed, not copied, so params must outlive the camera. The cast relies on a
    // Plane being laid out as four consecutive floats.
    camera.planes = reinterpret_cast<const float(*)[4]>(params.cullingPlanes);
    camera.planeCount = params.cullingPlaneCount;
    camera.position[0] = params.cameraPosition.x;
    camera.position[1] = params.cameraPosition.y;
    camera.position[2] = params.cameraPosition.z;
    // A distance of 0 means no limit, as the shadow caster query uses it.
    camera.maxDistance = maxDistance;
    return camera;
}

void* UmbraModule_Cleanup(void* previous)
{
    // Fetched before the global pointer is cleared, and cleared before the delete, so the
    // interface no longer hands out the module while it is being destroyed.
    IUmbra* module = GetIUmbra();
    SetIUmbra(nullptr);
    ZOLVA_DELETE(module, kMemCulling);
    return previous;
}
} // namespace

void* UmbraModule_Initialize(void* previous)
{
    SetIUmbra(ZOLVA_NEW(UmbraModule, kMemCulling)());
    return previous;
}

OcclusionData* UmbraModule::LoadOcclusionData(const uint8_t* bytes, size_t size)
{
    // No data is a normal case and returns null without a message, whereas the rejected data below
    // is logged.
    if (bytes == nullptr || size == 0)
        return nullptr;
    switch (OcclusionKitValidate(bytes, size))
    {
        case kOcclusionKitDeprecated:
            WarningString("Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling data.");
            return nullptr;
        case kOcclusionKitInvalid:
            ErrorString("The occlusion culling data is damaged and was not loaded. Please rebake the occlusion culling data.");
            return nullptr;
        case kOcclusionKitLoaded:
            break;
    }
    // One contiguous block, so the scene settings write it back as it was read.
    void* block = ZOLVA_MALLOC(kMemPVS, size);
    // After the copy the caller's bytes are no longer needed. The block belongs to the caller
    // until ReleaseOcclusionData, which frees it under the same memory label.
    std::memcpy(block, bytes, size);
    return static_cast<OcclusionData*>(block);
}

void UmbraModule::ReleaseOcclusionData(OcclusionData* data)
{
    ZOLVA_FREE(kMemPVS, data);
}

size_t UmbraModule::GetOcclusionDataSize(const OcclusionData* data)
{
    return OcclusionKitGetSize(KitData(data));
}

int UmbraModule::GetObjectCount(const OcclusionData* data)
{
    return OcclusionKitGetObjectCount(KitData(data));
}

int UmbraModule::GetObjectUserID(const OcclusionData* data, int objectIndex)
{
    return OcclusionKitGetObjectUserId(KitData(data), objectIndex);
}

OcclusionBuffer* UmbraModule::CreateShadowCullingBuffer(const OcclusionData* data, MemLabelId label)
{
    uint8_t* buffer = static_cast<uint8_t*>(ZOLVA_MALLOC(label, kOcclusionKitBufferSize));
    // The buffer is initialised for this data here; QueryShadowCasters fills it later. It must be
    // destroyed with the label it was created with.
    OcclusionKitInitBuffer(buffer, KitData(data));
    return reinterpret_cast<OcclusionBuffer*>(buffer);
}

void UmbraModule::DestroyShadowCullingBuffer(OcclusionBuffer* buffer, MemLabelId label)
{
    ZOLVA_FREE(label, buffer);
}

OcclusionBuffer* UmbraModule::GetQueryOcclusionBuffer(OcclusionQuery* query)
{
    // Still owned by the query: the pointer dies with DestroyQuery.
    return reinterpret_cast<OcclusionBuffer*>(query->buffer);
}

OcclusionQuery* UmbraModule::CreateQuery(const OcclusionData* data, int32_t* objectOutput, MemLabelId label)
{
    const OcclusionKitData* kitData = KitData(data);
    const int objectCount = OcclusionKitGetObjectCount(kitData);
    const int cellCount = OcclusionKitGetCellCount(kitData);
    OcclusionQuery* query = ZOLVA_NEW(OcclusionQuery, label)();
    // With objectOutput the query writes straight into the caller's array, which must have room
    // for all objects of the data, since that count becomes the capacity.
    query->objects = IndexList{objectOutput != nullptr ? objectOutput : AllocateIndices(label, objectCount), 0, objectCount};
    query->cells = IndexList{AllocateIndices(label, cellCount), 0, cellCount};
    query->buffer = static_cast<uint8_t*>(ZOLVA_MALLOC(label, kOcclusionKitBufferSize));
    OcclusionKitInitBuffer(query->buffer, kitData);
    return query;
}

void UmbraModule::DestroyQuery(OcclusionQuery* query, int flags, MemLabelId label)
{
    if (query == nullptr)
        return;
    // Bit 0 of flags says that the object list was allocated by CreateQuery. A caller that lent
    // its own array passes 0, as the cull record does, and keeps the array.
    if ((flags & 1) != 0)
        ZOLVA_FREE(label, query->objects.indices);
    ZOLVA_FREE(label, query->cells.indices);
    ZOLVA_FREE(label, query->buffer);
    ZOLVA_DELETE(query, label);
}

void UmbraModule::SetGateState(const OcclusionData* data, uint8_t* gateStates, int portalIndex, bool open)
{
    // Portals keep their index after the data goes; their changes then have nowhere to land.
    if (data == nullptr || gateStates == nullptr)
        return;
    // With 3 gates the valid indices are 0 to 2.
    if (portalIndex < 0 || portalIndex >= OcclusionKitGetGateCount(KitData(data)))
    {
        ErrorString("Invalid portal index");
        return;
    }
    OcclusionKitSetGateOpen(gateStates, portalIndex, open);
}

uint8_t* UmbraModule::CreateGateStates()
{
    const SceneSettings* settings = GetSceneSettingsPtr();
    // Null means that there are no gate states to keep, which SetGateState accepts and ignores.
    if (settings == nullptr || settings->GetOcclusionData() == nullptr)
        return nullptr;
    const OcclusionKitData* data = KitData(settings->GetOcclusionData());
    const dynamic_array<PPtr<OcclusionPortal>>& portals = settings->GetPVSPortals();
    const int gateCount = OcclusionKitGetGateCount(data);
    if (gateCount == 0 || portals.empty())
        return nullptr;
    const size_t size = OcclusionKitGetGateStateSize(data);
    uint8_t* states = static_cast<uint8_t*>(ZOLVA_MALLOC(kMemCulling, size));
    // Gates that get no portal in the loop below keep this zeroed state.
    std::memset(states, 0, size);
    const int64_t objectCount = int64_t(settings->GetPVSObjects().size());
    for (int gate = 0; gate < gateCount; ++gate)
    {
        // Gate user IDs carry on after those of the objects: with 100 baked objects, user ID 102
        // is portal 2. An ID below 100 gives a negative number and is skipped.
        const int64_t portalNumber = int64_t(OcclusionKitGetGateUserId(data, gate)) - objectCount;
        if (portalNumber < 0 || portalNumber >= int64_t(portals.size()))
            continue;
        // Live objects only: nothing is loaded while the scene rebuilds.
        Object* object = FindLiveObject(portals[size_t(portalNumber)].GetInstanceID());
        if (object == nullptr || !object->IsDerivedFrom(kOcclusionPortalClassID))
            continue;
        OcclusionPortal& portal = *static_cast<OcclusionPortal*>(object);
        // The portal remembers its gate, so that later changes can be addressed by index.
        portal.SetPortalIndex(gate);
        OcclusionKitSetGateOpen(states, gate, portal.IsOpenForCulling());
    }
    return states;
}

// Compacts lightIndices in place and returns how many remain, in their old order. Entries past the
// returned count are leftovers and must not be read.
int UmbraModule::OcclusionCullLights(const OcclusionBuffer* viewBuffer, const Sphere* spheres, int32_t* lightIndices,
                                     int count)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(viewBuffer);
    int kept = 0;
    for (int i = 0; i < count; ++i)
    {
        const Sphere& sphere = spheres[lightIndices[i]];
        // The box encloses the sphere, so the test errs towards keeping: a light whose box corner
        // alone is visible stays.
        const AABB box(sphere.center, Vector3f(sphere.radius, sphere.radius, sphere.radius));
        if (OcclusionKitIsBoxVisible(bytes, KitBox(box)))
            lightIndices[kept++] = lightIndices[i];
    }
    return kept;
}

int UmbraModule::OcclusionCullShadowCasters(const OcclusionBuffer* casterVisibility, const AABB* bounds, IndexList& list)
{
    // Shrinks the list itself; the returned size is the same number.
    TestListAgainstOcclusionBuffer(bounds, casterVisibility, list);
    return list.size;
}

void UmbraModule::MergeQueries(IndexList& results, const OcclusionData* data, OcclusionQuery* const* queries, int count)
{
    // The first query is both input and target, so there must be at least one, and the jobs of all
    // of them must have finished. A single query already holds the final result and skips the
    // merge.
    OcclusionQuery& main = *queries[0];
    if (count > 1)
    {
        const OcclusionKitData* kitData = KitData(data);
        MergeLists(queries, count, OcclusionKitGetObjectCount(kitData), &OcclusionQuery::objects);
        MergeLists(queries, count, OcclusionKitGetCellCount(kitData), &OcclusionQuery::cells);
        for (int q = 1; q < count; ++q)
            OcclusionKitMergeBuffer(main.buffer, queries[q]->buffer);
    }
    // Set even when nothing is visible, so an empty result overwrites an older size. The results
    // array needs room for the merged objects.
    results.size = main.objects.size;
    // The camera's query writes into the visible list itself; any other target gets a copy.
    if (results.indices != main.objects.indices && main.objects.size > 0)
        std::memcpy(results.indices, main.objects.indices, size_t(main.objects.size) * sizeof(int32_t));
}

bool UmbraModule::QueryPortalVisibility(OcclusionQuery* query, const SceneCullParams& params, int flags, int jobIndex,
                                        int jobCount)
{
    const OcclusionKitCamera camera = KitCamera(params, params.occlusionQueryDistance);
    // Both counts start at 0 and are read back after the walk, since the kit reports them in this
    // struct and not in the query's lists.
    OcclusionKitQueryOutput output{query->objects.indices, 0, query->cells.indices, 0, query->buffer};
    const OcclusionKitResult result =
        OcclusionKitQueryPortals(KitData(params.occlusionData), params.gateStates, camera,
                                 uint32_t(flags) | kOcclusionKitQueryObjects, jobIndex, jobCount, output);
    query->objects.size = output.objectCount;
    query->cells.size = output.cellCount;
    // True reports the outside-cells result, not success; QueryShadowCasters uses the opposite
    // sense, where true means that the walk succeeded.
    return result == kOcclusionKitOutsideCells;
}

bool UmbraModule::QueryShadowCasters(OcclusionBuffer* casterVisibility, const SceneCullParams& params)
{
    const OcclusionKitData* data = KitData(params.occlusionData);
    // The walk's queue; no objects are listed.
    dynamic_array<int32_t> cells(kMemTempJobAlloc);
    cells.resize(size_t(std::max(OcclusionKitGetCellCount(data), 1)));
    // Without the objects flag the walk gets no object list, hence the null. It runs as job 0 of
    // 1, so one call covers the whole walk and no merge is needed.
    OcclusionKitQueryOutput output{nullptr, 0, cells.data(), 0, reinterpret_cast<uint8_t*>(casterVisibility)};
    // Casters beyond the view's query distance can still throw shadows into it: no distance limit.
    return OcclusionKitQueryPortals(data, params.gateStates, KitCamera(params, 0.0f), 0, 0, 1, output) == kOcclusionKitOk;
}

// Bounds are looked up by the stored index, not by position in the list. If 5 is hidden, {3, 5, 8}
// becomes {3, 8} with size 2.
void UmbraModule::TestListAgainstOcclusionBuffer(const AABB* bounds, const OcclusionBuffer* buffer, IndexList& list)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(buffer);
    int32_t kept = 0;
    for (int32_t i = 0; i < list.size; ++i)
    {
        const int32_t index = list.indices[i];
        if (OcclusionKitIsBoxVisible(bytes, KitBox(bounds[index])))
            list.indices[kept++] = index;
    }
    list.size = kept;
}

void RegisterModuleClasses_Umbra()
{
    SceneSettings::InstallClassCallbacks();
}

void RegisterModuleCallbacks_Umbra()
{
    // Just hands over function pointers; the module itself is created when initialize is called.
    EngineModuleRegistration registration;
    registration.registerClasses = &RegisterModuleClasses_Umbra;
    registration.initialize = &UmbraModule_Initialize;
    registration.cleanup = &UmbraModule_Cleanup;
    SetEngineModuleRegistration(kEngineModuleUmbra, registration);
}
