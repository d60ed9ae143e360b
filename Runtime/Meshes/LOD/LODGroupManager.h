#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Meshes/LOD/LODData.h"

class Camera;
class HandleManager;
class LODGroup;

enum
{
    kMaximumLODLevels = 8
};

// What selection needs of one registered group. Slot 0 of a manager is reserved and never read.
struct LODGroupData
{
    Vector3f worldReferencePoint;
    // m_Size times the largest absolute world-scale component.
    float worldSize;
    // Square of the largest switch distance; past it the group shows no LOD.
    float maxDistanceSqr;
    int32_t lodCount;
    // Per LOD, in the normalised distance unit: world size / screen-relative height.
    float switchDistance[kMaximumLODLevels];
    // Per LOD, one of the kinds LODFadeParameter below tells apart.
    float fadeParameter[kMaximumLODLevels];
    LODGroup* owner;
    // Non-zero: shown as the mask, fade 0, without selection.
    int32_t forcedLODMask;
};

// The fade parameter kinds, kept in one float per LOD: 0 none, a positive band width, -0 the
// percentage kind, and two negative denormals (never produced by arithmetic on the others) for
// the time-driven cross-fades.
enum LODFadeKind
{
    kLODFadeNone,
    kLODFadeBand,
    kLODFadePercentage,
    kLODFadeAnimatedFirst,
    kLODFadeAnimatedFollowing
};
float MakeLODFadeParameter(LODFadeKind kind, float bandWidth = 0.0f);
LODFadeKind GetLODFadeKind(float parameter);

// One camera's current selection: per group slot the visible LOD mask (bit i = LOD i; the bit
// above the last LOD means the group is past it) and the fade value.
struct LODCameraState
{
    explicit LODCameraState(MemLabelId label) : masks(label),
                                                fades(label) {}

    // Compared, never dereferenced.
    const Camera* camera = nullptr;
    // Seconds of real time; 0 until the first update.
    double lastUpdate = 0.0;
    dynamic_array<uint8_t> masks;
    dynamic_array<float> fades;
};

// One LOD system: the records of its groups and, per camera that asked, which LODs are shown.
// The global manager serves every LODGroup component; it is system 0. Main thread only; culling
// jobs only read the arrays GetCameraLODData hands out, until the camera's next request.
class LODGroupManager
{
public:
    explicit LODGroupManager(MemLabelId label);
    ~LODGroupManager();
    LODGroupManager(const LODGroupManager&) = delete;
    LODGroupManager& operator=(const LODGroupManager&) = delete;

    static void CreateGlobal();
    // Also empties the LOD system handle table.
    static void DestroyGlobal();

    // Seconds of a monotonic clock; null restores the core clock. Lets tests step real time.
    using RealtimeClock = double (*)();
    static void SetRealtimeClock(RealtimeClock clock);

    int GetSystemIndex() const { return m_SystemIndex; }

    // Appends a record for the group and returns its slot index.
    int AddLODGroup(LODGroup& group, const Vector3f& worldReferencePoint, float worldSize);
    // Refills the record at the slot from the group's current LODs.
    void UpdateLODGroup(int index, LODGroup& group, const Vector3f& worldReferencePoint, float worldSize);
    // Moves the last record (and every camera's mask and fade of it) into the freed slot and tells
    // its owner the new index.
    void RemoveLODGroup(int index);
    void ReserveLODGroups(size_t count);
    // Keeps only the reserved slot 0.
    void Clear();

    void SetWorldReferencePoint(int index, const Vector3f& point) { m_Groups[size_t(index)].worldReferencePoint = point; }
    void SetForcedLODMask(int index, int mask) { m_Groups[size_t(index)].forcedLODMask = mask; }
    const LODGroupData& GetLODGroupData(int index) const { return m_Groups[size_t(index)]; }
    // Slots, the reserved one included.
    size_t GetLODGroupSlotCount() const { return m_Groups.size(); }

    // The camera's selection, recomputed when more than 1 ms of real time passed since its last
    // one. deltaTime is the frame's game delta; it paces animated cross-fades. The arrays stay
    // valid until the next call that changes the manager's slots or camera states.
    LODDataArray GetCameraLODData(const LODCameraParameters& parameters, const Camera* camera, float deltaTime);
    // Drops every camera state not updated for longer than the cross-fade duration.
    void RemoveStaleCameras();
    void RemoveCamera(const Camera* camera);
    size_t GetCameraStateCount() const { return m_CameraStates.size(); }

    // Recomputes every slot's mask and fade for a camera.
    void UpdateCamera(const LODCameraParameters& parameters, uint8_t* masks, float* fades, float deltaTime) const;

    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(int level) { m_MaximumLODLevel = level; }
    float GetCrossFadeDuration() const { return m_CrossFadeDuration; }

private:
    LODCameraState* FindCameraState(const Camera* camera, size_t* index);
    void RemoveCameraStateAt(size_t index);

    MemLabelId m_Label;
    int32_t m_SystemIndex;
    dynamic_array<LODGroupData> m_Groups;
    float m_LODBias = 1.0f;
    int32_t m_MaximumLODLevel = 0;
    float m_CrossFadeDuration = 0.5f;
    dynamic_array<LODCameraState*> m_CameraStates;
};

LODGroupManager& GetLODGroupManager();
// Null outside the runtime's lifetime.
LODGroupManager* GetLODGroupManagerPtr();
// The table the LOD systems take their indices from (index - 1); slot 0 is reserved.
HandleManager& GetLODSystemHandles();

// Fills systems with one entry per LOD system slot, null where no system applies to the camera:
// entry 0 is the global manager, and the terrain module fills its trees' entries. Bit 0 of flags
// leaves out the systems of other modules.
void CollectLODSystems(const Camera* camera, dynamic_array<LODGroupManager*>& systems, int flags);
