/*
 * Chooses, per camera and registered group, a mask of visible levels and a fade value.
 * UpdateLODGroup turns a group's level heights into switch distances and coded fade kinds.
 * GetCameraLODData then runs UpdateCamera, which brings the camera distance into the same unit and
 * looks for the first level whose switch distance lies beyond it. Animated fades take the previous
 * mask and fade as their state, so each camera's arrays persist between updates. These arrays run
 * parallel to the group records and must grow and shrink with them.
 */
#include "Runtime/Meshes/LOD/LODGroupManager.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/CoreServices/Handles/HandleManager.h"
#include "Runtime/CoreServices/Math/MathConstants.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/CoreServices/System/Ticks.h"
#include "Runtime/Meshes/LOD/LODGroup.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/ObjectModel/Modules/ITerrainManager.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

namespace
{
enum
{
    kBillboardRendererClassID = 227
};
constexpr uint32_t kAnimatedFirstBits = 0x80000001u;
constexpr uint32_t kAnimatedFollowingBits = 0x80000003u;
// A second request for a camera within this much real time returns the previous selection.
constexpr double kCameraUpdateInterval = 0.001;

LODGroupManager* s_GlobalManager = nullptr;
HandleManager* s_LODSystemHandles = nullptr;

double CoreRealtime()
{
    // The first call fixes the zero point, so readings stay small and the double resolves far less
    // than a millisecond.
    static const uint64_t start = GetTicks();
    return double(TicksToNanoseconds(GetTicks() - start)) * 1e-9;
}
LODGroupManager::RealtimeClock s_Clock = &CoreRealtime;

bool IsAnimated(LODFadeKind kind)
{
    return kind == kLODFadeAnimatedFirst || kind == kLODFadeAnimatedFollowing;
}

// Decides an animated cross-fade into the LOD whose bit is bit; false leaves the slot to the
// instant switch.
bool AdvanceAnimatedCrossFade(LODFadeKind kind, uint32_t bit, uint8_t& mask, float& fade, float step)
{
    // A zero step, as from a zero frame delta, also ends a running fade: the caller then writes
    // the single bit and fade 0.
    if (step <= 0.0f)
        return false;
    if (kind == kLODFadeAnimatedFollowing)
    {
        // In a two-level mask the fade is the finer level's share, so moving to a coarser level
        // runs it from 1 down to 0. The update that starts the fade only sets up the pair; with a
        // step of 0.2 the next one gives 0.8.
        const uint32_t finer = bit >> 1;
        if (mask == finer)
        {
            mask = uint8_t(finer | bit);
            fade = 1.0f;
            return true;
        }
        if (mask == (finer | bit))
        {
            fade -= step;
            if (fade <= 0.0f)
            {
                mask = uint8_t(bit);
                fade = 0.0f;
            }
            return true;
        }
    }
    // Coming back from the coarser level runs the share up towards 1. The pair is the same one
    // used when fading out of this level, so a camera that turns round at 0.6 continues from there
    // instead of restarting.
    const uint32_t coarser = bit << 1;
    if (mask == uint8_t(coarser))
    {
        mask = uint8_t(bit | coarser);
        fade = 0.0f;
        return true;
    }
    if (mask == uint8_t(bit | coarser))
    {
        fade += step;
        if (fade >= 1.0f)
        {
            mask = uint8_t(bit);
            fade = 0.0f;
        }
        return true;
    }
    // The level is already shown alone, or the old mask is no neighbour, as in a jump from level 0
    // to level 2.
    return false;
}

// Past the last LOD: the beyond bit, faded into from an animated last LOD.
void SelectBeyond(const LODGroupData& group, uint32_t beyond, uint8_t& mask, float& fade, float step)
{
    // This is -1 for a group without levels, so the lodCount test must come before last serves as
    // an index or a shift.
    const int last = group.lodCount - 1;
    // Masks are eight bits: a beyond bit that does not fit switches the group off at once.
    const bool fits = beyond <= 0x80u;
    if (fits && group.lodCount > 0 && IsAnimated(GetLODFadeKind(group.fadeParameter[last])) && step > 0.0f)
    {
        // The beyond bit plays the part of a coarser level: with three levels the mask goes from
        // 0x04 to 0x0C and ends as 0x08.
        const uint8_t lastBit = uint8_t(1u << last);
        if (mask == lastBit)
        {
            mask = uint8_t(lastBit | beyond);
            fade = 1.0f;
            return;
        }
        if (mask == uint8_t(lastBit | beyond))
        {
            fade -= step;
            if (fade <= 0.0f)
            {
                mask = uint8_t(beyond);
                fade = 0.0f;
            }
            return;
        }
    }
    // With eight levels beyond is 0x100, which the cast cuts to an empty mask.
    mask = uint8_t(beyond);
    fade = 0.0f;
}

// The selection at normalised distance d of LOD i, the first whose switch distance d is below;
// start is where LOD i's own range starts (for the percentage kind).
void SelectLOD(const LODGroupData& group, int i, uint32_t bit, float d, float start, uint8_t& mask, float& fade,
               float step)
{
    const float parameter = group.fadeParameter[i];
    const LODFadeKind kind = GetLODFadeKind(parameter);
    if (kind == kLODFadeBand)
    {
        // With a switch distance of 8 and a band width of 2, d = 7.5 leaves 0.5, so both bits are
        // set and the fade is 0.25; up to d = 6 the level stands alone. An infinite switch
        // distance makes left and parameter both infinite, so that level never enters its band.
        const float left = group.switchDistance[i] - d;
        if (left >= parameter)
        {
            mask = uint8_t(bit);
            fade = 0.0f;
        }
        else
        {
            mask = uint8_t(bit | (bit << 1));
            fade = left / parameter;
        }
        return;
    }
    if (kind == kLODFadePercentage)
    {
        // One bit only: here the fade is the position within the level's range, not a share
        // between two levels. For a range from 4 to 8, d = 5 gives 0.25.
        mask = uint8_t(bit);
        fade = (d - start) / (group.switchDistance[i] - start);
        return;
    }
    if (IsAnimated(kind) && AdvanceAnimatedCrossFade(kind, bit, mask, fade, step))
        return;
    mask = uint8_t(bit);
    fade = 0.0f;
}

// Compares squared distances, so most of the work needs no square root. On entry mask and fade
// hold the camera's previous result, which animated fades continue from; bit must equal 1 <<
// first.
void CalculateLODPerspective(const LODGroupData& group, const Vector3f& cameraPosition, int first, uint32_t bit,
                             float scaleSqr, float step, uint8_t& mask, float& fade)
{
    if (group.forcedLODMask != 0)
    {
        mask = uint8_t(group.forcedLODMask);
        fade = 0.0f;
        return;
    }
    const float q = SqrMagnitude(group.worldReferencePoint - cameraPosition) * scaleSqr;
    if (q > group.maxDistanceSqr)
    {
        SelectBeyond(group, 1u << group.lodCount, mask, fade, step);
        return;
    }
    for (int i = first; i < group.lodCount; ++i, bit <<= 1)
    {
        const float distance = group.switchDistance[i];
        if (q < distance * distance)
        {
            // The square root only where a fade needs the distance itself.
            const LODFadeKind kind = GetLODFadeKind(group.fadeParameter[i]);
            const bool needsDistance = kind == kLODFadeBand || kind == kLODFadePercentage;
            // At a relative height of 1 the normalised distance equals worldSize, so the finest
            // level's range is taken to start there.
            const float start = i == 0 ? group.worldSize : group.switchDistance[i - 1];
            SelectLOD(group, i, bit, needsDistance ? std::sqrt(q) : 0.0f, start, mask, fade, step);
            return;
        }
    }
    // No level from first on has a switch distance beyond q, for example because first is not
    // below lodCount.
    mask = 0;
    fade = 0.0f;
}

// Apparent size does not change with distance in an orthographic view, so d comes from the camera
// alone and one value serves every group.
void CalculateLODOrthographic(const LODGroupData& group, int first, uint32_t bit, float d, float step, uint8_t& mask,
                              float& fade)
{
    if (group.forcedLODMask != 0)
    {
        mask = uint8_t(group.forcedLODMask);
        fade = 0.0f;
        return;
    }
    for (int i = first; i < group.lodCount; ++i, bit <<= 1)
    {
        if (group.switchDistance[i] > d)
        {
            SelectLOD(group, i, bit, d, i == 0 ? 0.0f : group.switchDistance[i - 1], mask, fade, step);
            return;
        }
    }
    // The loop has shifted bit one place past the last level: starting from level 0 with three
    // levels, it is now 8, the beyond bit.
    SelectBeyond(group, bit, mask, fade, step);
}

void CreateLODSystemHandles(void*)
{
    // The table has to come first, because the manager's constructor allocates its index from it.
    s_LODSystemHandles = ZOLVA_NEW(HandleManager, kMemRenderer)(kMemRenderer);
    LODGroupManager::CreateGlobal();
}

void DestroyLODSystemHandles(void*)
{
    // The manager's destructor returns its index to the table, so the table must outlive it.
    LODGroupManager::DestroyGlobal();
    ZOLVA_DELETE(s_LODSystemHandles, kMemRenderer);
    s_LODSystemHandles = nullptr;
}

RuntimeInitCallbacks::Registration s_LODGroupManagerInit(CreateLODSystemHandles, DestroyLODSystemHandles, 0);
} // namespace

// A band width has to be positive: 0 would read back as no fade and -0 as the percentage kind.
float MakeLODFadeParameter(LODFadeKind kind, float bandWidth)
{
    switch (kind)
    {
        case kLODFadeBand:
            return bandWidth;
        case kLODFadePercentage:
            return -0.0f;
        case kLODFadeAnimatedFirst:
            return std::bit_cast<float>(kAnimatedFirstBits);
        case kLODFadeAnimatedFollowing:
            return std::bit_cast<float>(kAnimatedFollowingBits);
        case kLODFadeNone:
            break;
    }
    return 0.0f;
}

// Compares bits because 0 and -0 are equal as floats, and a processor that flushes denormals could
// take the two animated codes for zero. Whatever matches no code is a band width.
LODFadeKind GetLODFadeKind(float parameter)
{
    const uint32_t bits = std::bit_cast<uint32_t>(parameter);
    if (bits == 0)
        return kLODFadeNone;
    if (bits == 0x80000000u)
        return kLODFadePercentage;
    if (bits == kAnimatedFirstBits)
        return kLODFadeAnimatedFirst;
    if (bits == kAnimatedFollowingBits)
        return kLODFadeAnimatedFollowing;
    return kLODFadeBand;
}

// Handle 1 becomes system 0; the destructor adds the 1 back when it frees the handle.
LODGroupManager::LODGroupManager(MemLabelId label)
    : m_Label(label),
      m_SystemIndex(int32_t(GetLODSystemHandles().AllocateIndex()) - 1),
      m_Groups(label),
      m_CameraStates(label)
{
    // Slot 0 takes up the index that a LODGroup uses for "registered without a slot", so real
    // records start at 1. Its null owner is what RemoveLODGroup tests for.
    LODGroupData reserved;
    std::memset(&reserved, 0, sizeof(reserved));
    m_Groups.push_back(reserved);
}

LODGroupManager::~LODGroupManager()
{
    for (LODCameraState* state : m_CameraStates)
        ZOLVA_DELETE(state, m_Label);
    if (s_LODSystemHandles != nullptr && m_SystemIndex >= 0)
        s_LODSystemHandles->FreeIndex(uint32_t(m_SystemIndex + 1));
}

void LODGroupManager::CreateGlobal()
{
    s_GlobalManager = ZOLVA_NEW(LODGroupManager, kMemRenderer)(kMemRenderer);
}

void LODGroupManager::DestroyGlobal()
{
    ZOLVA_DELETE(s_GlobalManager, kMemRenderer);
    s_GlobalManager = nullptr;
    if (s_LODSystemHandles != nullptr)
    {
        // Emptied and ready for the next start-up's managers.
        s_LODSystemHandles->~HandleManager();
        // Rebuilt in the same storage, so s_LODSystemHandles stays valid and
        // DestroyLODSystemHandles can still delete it.
        new (s_LODSystemHandles) HandleManager(kMemRenderer);
    }
}

void LODGroupManager::SetRealtimeClock(RealtimeClock clock)
{
    s_Clock = clock != nullptr ? clock : &CoreRealtime;
}

int LODGroupManager::AddLODGroup(LODGroup& group, const Vector3f& worldReferencePoint, float worldSize)
{
    const int index = int(m_Groups.size());
    m_Groups.resize(m_Groups.size() + 1);
    UpdateLODGroup(index, group, worldReferencePoint, worldSize);
    // UpdateCamera writes one entry per record through bare pointers, so every camera's arrays
    // must be as long as m_Groups. The new slot's mask stays empty until that camera's next
    // update.
    for (LODCameraState* state : m_CameraStates)
    {
        state->masks.push_back(0);
        state->fades.push_back(0.0f);
    }
    // UpdateLODGroup leaves the forced mask alone, so refilling a record keeps it; a new slot has
    // to be given its 0 here.
    m_Groups[size_t(index)].forcedLODMask = 0;
    return index;
}

void LODGroupManager::UpdateLODGroup(int index, LODGroup& group, const Vector3f& worldReferencePoint, float worldSize)
{
    LODGroupData& data = m_Groups[size_t(index)];
    const std::vector<LOD>& lods = group.GetLODs();
    // The record holds eight levels, whether or not the consistency check has cut the list yet.
    const int count = std::min(int(lods.size()), int(kMaximumLODLevels));
    data.worldReferencePoint = worldReferencePoint;
    data.worldSize = worldSize;
    data.owner = &group;
    data.lodCount = count;
    data.maxDistanceSqr = 0.0f;

    const int mode = group.GetFadeMode();
    int firstFading = 0;
    if (mode == kLODFadeModePercentageFade)
    {
        // Levels before firstFading get the percentage kind, the rest a band or animated fade.
        // With four levels that is level 3 alone, or levels 2 and 3 when the last level is a
        // single billboard, so that the change to the billboard can cross-fade.
        firstFading = count - 1;
        if (count > 0 && lods[size_t(count - 1)].renderers.size() == 1)
        {
            const Renderer* last = lods[size_t(count - 1)].renderers[0].renderer;
            if (last != nullptr && last->IsDerivedFrom(kBillboardRendererClassID))
                firstFading = std::max(count - 2, 0);
        }
    }

    float farthest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float height = lods[size_t(i)].screenRelativeHeight;
        // A world size of 2 and a height of 0.25 give 8. A height of 0 gives infinity, which also
        // makes maxDistanceSqr infinite, so the group is never past its last level.
        const float distance = height != 0.0f ? worldSize / height : std::numeric_limits<float>::infinity();
        data.switchDistance[i] = distance;
        data.fadeParameter[i] = 0.0f;
        farthest = std::max(farthest, distance);
        // With a size near zero the switch distances collapse towards 0 and leave no range for a
        // fade to divide by, so these levels switch instantly.
        if (std::fabs(worldSize) <= 1e-6f)
            continue;
        if (mode != kLODFadeModeNone && i >= firstFading)
        {
            if (group.GetAnimateCrossFading())
                data.fadeParameter[i] = MakeLODFadeParameter(i > firstFading ? kLODFadeAnimatedFollowing : kLODFadeAnimatedFirst);
            else if (const float width = lods[size_t(i)].fadeTransitionWidth; width > 1e-5f)
            {
                // Level 0 has no finer neighbour and uses the full height, 1. For a world size of
                // 2, heights 0.25 and 0.5 and a width of 0.5, the band starts at 2 / 0.375, about
                // 5.33, and ends at 8, so about 2.67 is stored.
                const float finerHeight = i == 0 ? 1.0f : lods[size_t(i - 1)].screenRelativeHeight;
                const float bandStart = worldSize / (height + width * (finerHeight - height));
                data.fadeParameter[i] = MakeLODFadeParameter(kLODFadeBand, distance - bandStart);
            }
        }
        else if (mode == kLODFadeModePercentageFade && i < firstFading)
            data.fadeParameter[i] = MakeLODFadeParameter(kLODFadePercentage);
    }
    for (int i = count; i < kMaximumLODLevels; ++i)
        data.switchDistance[i] = data.fadeParameter[i] = 0.0f;
    data.maxDistanceSqr = farthest * farthest;
}

void LODGroupManager::RemoveLODGroup(int index)
{
    const size_t last = m_Groups.size() - 1;
    // If index is itself the last slot, this hands the removed group its old index again and the
    // copies below change nothing, so the caller must reset that group's index afterwards.
    if (m_Groups[last].owner != nullptr)
        m_Groups[last].owner->SetLODGroupIndex(index);
    m_Groups[size_t(index)] = m_Groups[last];
    m_Groups.pop_back();
    for (LODCameraState* state : m_CameraStates)
    {
        state->masks[size_t(index)] = state->masks[last];
        state->fades[size_t(index)] = state->fades[last];
        state->masks.pop_back();
        state->fades.pop_back();
    }
}

void LODGroupManager::ReserveLODGroups(size_t count)
{
    // The count includes the reserved slot: room for 100 groups takes 101.
    m_Groups.reserve(count);
    for (LODCameraState* state : m_CameraStates)
    {
        state->masks.reserve(count);
        state->fades.reserve(count);
    }
}

void LODGroupManager::Clear()
{
    // Unlike RemoveLODGroup, this tells no owner that its slot is gone.
    m_Groups.resize(1);
    for (LODCameraState* state : m_CameraStates)
    {
        state->masks.resize(1);
        state->fades.resize(1);
    }
}

// Writes index only when a state is found.
LODCameraState* LODGroupManager::FindCameraState(const Camera* camera, size_t* index)
{
    for (size_t i = 0; i < m_CameraStates.size(); ++i)
    {
        if (m_CameraStates[i]->camera == camera)
        {
            *index = i;
            return m_CameraStates[i];
        }
    }
    return nullptr;
}

void LODGroupManager::RemoveCameraStateAt(size_t index)
{
    ZOLVA_DELETE(m_CameraStates[index], m_Label);
    m_CameraStates[index] = m_CameraStates.back();
    m_CameraStates.pop_back();
}

LODDataArray LODGroupManager::GetCameraLODData(const LODCameraParameters& parameters, const Camera* camera, float deltaTime)
{
    size_t index = 0;
    LODCameraState* state = FindCameraState(camera, &index);
    // A new camera is selected at once: its zeroed masks would show none of its groups, and the
    // clock may not yet have moved past the update interval (it starts at its first reading).
    const bool created = state == nullptr;
    if (created)
    {
        state = ZOLVA_NEW(LODCameraState, m_Label)(m_Label);
        state->camera = camera;
        state->masks.resize(m_Groups.size(), 0);
        state->fades.resize(m_Groups.size(), 0.0f);
        m_CameraStates.push_back(state);
    }
    const double now = s_Clock();
    // A skipped request also drops its deltaTime, so two requests 0.5 ms apart advance an animated
    // fade once.
    if (created || now - state->lastUpdate > kCameraUpdateInterval)
    {
        state->lastUpdate = now;
        UpdateCamera(parameters, state->masks.data(), state->fades.data(), deltaTime);
    }
    return LODDataArray{state->masks.data(), state->fades.data(), state->masks.size()};
}

void LODGroupManager::RemoveStaleCameras()
{
    const double now = s_Clock();
    // After a removal i stays put, because the last state has been moved into that place and still
    // needs its check.
    for (size_t i = 0; i < m_CameraStates.size();)
    {
        if (now - m_CameraStates[i]->lastUpdate > double(m_CrossFadeDuration))
            RemoveCameraStateAt(i);
        else
            ++i;
    }
}

void LODGroupManager::RemoveCamera(const Camera* camera)
{
    size_t index = 0;
    if (FindCameraState(camera, &index) != nullptr)
        RemoveCameraStateAt(index);
}

// The arrays are both input and output: they must hold the camera's previous selection and have
// one entry per slot.
void LODGroupManager::UpdateCamera(const LODCameraParameters& parameters, uint8_t* masks, float* fades, float deltaTime) const
{
    const float extent = parameters.orthographic ? parameters.orthographicSize
                                                 : std::tan(parameters.fieldOfView * kPI / 360.0f);
    // Puts camera distance in the unit of the switch distances. A 90 degree field of view at bias
    // 1 gives 2, so a switch distance of 8 is reached 4 units away; a bias of 2 doubles that to 8
    // units. The bias must not be 0.
    const float scale = 2.0f * extent / m_LODBias;
    fades[0] = 0.0f;
    const int first = m_MaximumLODLevel;
    const uint32_t bit = 1u << first;
    // The share of a whole fade that this update covers: 0.1 s of a 0.5 s duration is 0.2.
    const float step = deltaTime / m_CrossFadeDuration;
    const size_t count = m_Groups.size();
    if (parameters.orthographic)
    {
        for (size_t i = 1; i < count; ++i)
            CalculateLODOrthographic(m_Groups[i], first, bit, scale, step, masks[i], fades[i]);
        return;
    }
    const float scaleSqr = scale * scale;
    for (size_t i = 1; i < count; ++i)
        CalculateLODPerspective(m_Groups[i], parameters.position, first, bit, scaleSqr, step, masks[i], fades[i]);
}

// Usable only between CreateGlobal and DestroyGlobal; GetLODGroupManagerPtr returns a pointer that
// can be tested first.
LODGroupManager& GetLODGroupManager()
{
    return *s_GlobalManager;
}

LODGroupManager* GetLODGroupManagerPtr()
{
    return s_GlobalManager;
}

HandleManager& GetLODSystemHandles()
{
    return *s_LODSystemHandles;
}

void CollectLODSystems(const Camera* camera, dynamic_array<LODGroupManager*>& systems, int flags)
{
    // Emptying the array first makes the resize write null into every entry, including those
    // filled by an earlier call.
    systems.clear();
    systems.resize(s_LODSystemHandles != nullptr ? s_LODSystemHandles->GetSlotCount() : 0, nullptr);
    if (!systems.empty())
        systems[0] = s_GlobalManager;
    // The terrain module's trees have LOD systems of their own.
    if ((flags & 1) == 0)
    {
        if (ITerrainManager* terrains = GetITerrainManager())
            terrains->CollectTreeLODGroupManagers(const_cast<Camera*>(camera), systems.data(), systems.size());
    }
}
