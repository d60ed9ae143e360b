/*
 * Gives each tree the wind record it should be drawn with and turns that record into shader
 * properties. Trees share the registered record of their asset; a tree reached by spherical wind
 * gets its own pooled copy until that copy has settled back to the directional wind. Queries
 * between two updates mark records as used, and the next update retargets and steps the marked
 * ones. The tree's phases are summed in its own instance and written over the record's when a
 * property block is filled.
 */
#include "Runtime/Terrain/Wind/TreeWindSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Memory/MemoryPool.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/Terrain/Wind/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/Wind/WindZone.h"

namespace
{
// Null before Create and after Destroy, so callers of GetTreeWindSystem must expect null.
TreeWindSystem* s_System = nullptr;

void CreateSystem(void*)
{
    TreeWindSystem::Create();
}

void DestroySystem(void*)
{
    TreeWindSystem::Destroy();
}

RuntimeInitCallbacks::Registration s_TreeWindSystemInit(&CreateSystem, &DestroySystem, 0);

// The shaders' wind properties, the vectors in the order of the record's outputs.
struct WindProperties
{
    FastPropertyName enabled{"_WindEnabled"};
    FastPropertyName vectors[kTreeWindOutputCount] = {
        FastPropertyName("_ST_WindVector"), FastPropertyName("_ST_WindGlobal"),
        FastPropertyName("_ST_WindBranch"), FastPropertyName("_ST_WindBranchTwitch"),
        FastPropertyName("_ST_WindBranchWhip"), FastPropertyName("_ST_WindBranchAnchor"),
        FastPropertyName("_ST_WindBranchAdherences"), FastPropertyName("_ST_WindTurbulences"),
        FastPropertyName("_ST_WindLeaf1Ripple"), FastPropertyName("_ST_WindLeaf1Tumble"),
        FastPropertyName("_ST_WindLeaf1Twitch"), FastPropertyName("_ST_WindLeaf2Ripple"),
        FastPropertyName("_ST_WindLeaf2Tumble"), FastPropertyName("_ST_WindLeaf2Twitch"),
        FastPropertyName("_ST_WindFrondRipple")};
};

const WindProperties& Properties()
{
    static const WindProperties properties;
    return properties;
}

// The only vectors a billboard's block holds; setup, apply and copy all go by this list.
const TreeWindOutput kBillboardOutputs[] = {kTreeWindVector, kTreeWindGlobal, kTreeWindBranchAdherences};

// Where each oscillator's phase sits in the outputs.
const struct
{
    TreeWindOutput output;
    int component;
} kPhaseSlots[kTreeWindOscillators] = {
    {kTreeWindGlobal, 0}, {kTreeWindBranch, 0}, {kTreeWindBranch, 2}, {kTreeWindLeaf1Ripple, 0}, {kTreeWindLeaf1Tumble, 0}, {kTreeWindLeaf1Twitch, 2}, {kTreeWindLeaf2Ripple, 0}, {kTreeWindLeaf2Tumble, 0}, {kTreeWindLeaf2Twitch, 2}, {kTreeWindFrondRipple, 0}};

// Calm only lowers the strength and keeps the direction.
void Retarget(TreeWind& wind, const Vector3f& force)
{
    const float strength = Magnitude(force);
    if (strength > 1e-6f)
    {
        const Vector3f direction = force / strength;
        wind.SetDirectionAndStrength(Vector4f(direction.x, direction.y, direction.z, strength));
    }
    else
    {
        const Vector3f& direction = wind.GetDirectionTarget();
        wind.SetDirectionAndStrength(Vector4f(direction.x, direction.y, direction.z, 0.0f));
    }
}

// An exact test: even a force that Retarget would treat as calm counts as wind here.
bool IsZero(const Vector3f& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}
} // namespace

TreeWindSystem::TreeWindSystem()
    : m_Pool(ZOLVA_NEW(MemoryPool, kMemTerrain)(false, "TreeLocalWind", int(sizeof(TreeLocalWind)),
                                                int(20 * sizeof(TreeLocalWind)), kMemTerrain)),
      m_Entries(kMemTerrain),
      m_LocalWinds(kMemTerrain)
{
}

// Registered winds are only pointed to and are left alone; the pool that holds the local winds is
// deleted here.
TreeWindSystem::~TreeWindSystem()
{
    ZOLVA_DELETE(m_Pool, kMemTerrain);
}

void TreeWindSystem::Create()
{
    if (s_System != nullptr)
        return;
    // The shaders' names are interned here rather than during the first frame's rendering.
    Properties();
    s_System = ZOLVA_NEW(TreeWindSystem, kMemTerrain)();
    // The current callbacks are read, changed and written back so that the other entries of the
    // loop survive.
    PlayerLoopCallbacks loop = GetPlayerLoopCallbacks();
    loop.windUpdate = &TreeWindSystem::WindUpdate;
    SetPlayerLoopCallbacks(loop);
}

void TreeWindSystem::Destroy()
{
    ZOLVA_DELETE(s_System, kMemTerrain);
    s_System = nullptr;
}

// The callback stays in the player loop after Destroy, hence the test for a null system.
void TreeWindSystem::WindUpdate()
{
    const TimeManager* time = GetTimeManager();
    if (s_System != nullptr && time != nullptr)
        s_System->Update(float(time->GetCurTime()));
}

TreeWindSystem* GetTreeWindSystem()
{
    return s_System;
}

// Records are matched by address, not by content. The returned pointer goes into the entry array,
// so it must not be kept across a registration or removal.
TreeWindSystem::Entry* TreeWindSystem::FindEntry(const TreeWind& wind)
{
    const auto found = std::find_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& entry) { return entry.wind == &wind; });
    return found != m_Entries.end() ? found : nullptr;
}

// The system keeps the address without owning the record: it must stay in place until
// UnregisterWind. Registering twice has no effect. The disabled step gives the record calm outputs
// before any tree can ask for them.
void TreeWindSystem::RegisterWind(TreeWind& wind)
{
    if (FindEntry(wind) != nullptr)
        return;
    wind.Advance(false, double(m_FrameTime));
    m_Entries.push_back({&wind, false});
}

void TreeWindSystem::UnregisterWind(TreeWind& wind)
{
    if (Entry* entry = FindEntry(wind))
        m_Entries.erase(entry);
}

// Computed once per frame time and shared by all trees, so the query box is just a point at the
// origin. The exact float comparison works because m_DirectionalTime is a plain copy of
// m_FrameTime.
Vector3f TreeWindSystem::GetDirectionalWind()
{
    if (!m_DirectionalValid || m_DirectionalTime != m_FrameTime)
    {
        m_DirectionalWind = WindManager::ComputeWindForce(AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)),
                                                          WindZone::kDirectional);
        m_DirectionalTime = m_FrameTime;
        m_DirectionalValid = true;
    }
    return m_DirectionalWind;
}

TreeWind* TreeWindSystem::GetWindForTree(TreeWindInstance& instance, TreeLocalWind*& localWind, const AABB& box,
                                         const SpeedTreeWindAsset* asset)
{
    const Vector3f directional = GetDirectionalWind();
    TreeWind* shared = nullptr;
    if (asset != nullptr)
    {
        if (Entry* entry = FindEntry(asset->GetWind()))
        {
            TreeWind& wind = *entry->wind;
            // In full calm the shared record is neither returned nor marked. Once directional wind
            // appears, the first query returns the record as it stands, and the mark lets the next
            // Update retarget and step it.
            if (wind.GetStrengthTarget() != 0.0f || wind.IsTransitioning() || !IsZero(directional))
            {
                entry->used = true;
                shared = &wind;
            }
        }
    }
    const Vector3f local = WindManager::ComputeWindForce(box, WindZone::kSpherical);

    TreeWind* result = shared;
    if (localWind != nullptr || !IsZero(local))
    {
        if (localWind == nullptr && asset != nullptr)
        {
            void* memory = m_Pool->Allocate();
            if (memory != nullptr)
            {
                memset(memory, 0, sizeof(TreeLocalWind));
                TreeLocalWind* block = new (memory) TreeLocalWind{box, TreeWind(), false};
                // Copying the whole running simulation lets the tree carry on from the shared
                // motion without a jump. With no shared wind, only the stored part is taken, and
                // one step brings the new record to the frame's time and fills its outputs.
                if (shared != nullptr)
                    block->wind = *shared;
                else
                {
                    block->wind.CopyParameters(asset->GetWind());
                    block->wind.Advance(true, double(m_FrameTime));
                }
                Retarget(block->wind, directional + local);
                // The list is kept sorted by address, which the binary search in ReleaseLocalWind
                // depends on.
                m_LocalWinds.insert(std::lower_bound(m_LocalWinds.begin(), m_LocalWinds.end(), block), &block, &block + 1);
                localWind = block;
            }
        }
        if (localWind != nullptr)
        {
            localWind->box = box;
            const TreeWind& wind = localWind->wind;
            const Vector3f target = wind.GetDirectionTarget() * wind.GetStrengthTarget();
            // The copy is kept while it is in transition or aims at something other than the
            // directional wind. With directional (1, 0, 0) and target (1, 0, 1) the squared
            // distance is 1, far above 1e-10, so it stays. Otherwise it is released, and the
            // result remains the shared wind or null.
            if (wind.IsTransitioning() || SqrMagnitude(directional - target) > 1e-5f * 1e-5f)
            {
                localWind->used = true;
                result = &localWind->wind;
            }
            else
            {
                ReleaseLocalWind(localWind);
                localWind = nullptr;
            }
        }
    }

    // Without wind the tree's phases start afresh. Otherwise the time check adds the record's step
    // once per frame, however often the tree is queried.
    if (result == nullptr)
        instance = TreeWindInstance();
    else if (instance.time != m_FrameTime)
    {
        instance.time = m_FrameTime;
        result->AccumulateOscillatorTimes(instance.phases);
    }
    return result;
}

// The block must come from m_Pool. The pointer is passed by value, so the caller has to clear its
// own copy, as GetWindForTree does.
void TreeWindSystem::ReleaseLocalWind(TreeLocalWind* localWind)
{
    if (localWind == nullptr)
        return;
    const auto found = std::lower_bound(m_LocalWinds.begin(), m_LocalWinds.end(), localWind);
    if (found != m_LocalWinds.end() && *found == localWind)
        m_LocalWinds.erase(found);
    localWind->~TreeLocalWind();
    m_Pool->Deallocate(localWind);
}

// Records that no tree asked for since the last update keep their old targets and state; only
// their last time moves on.
void TreeWindSystem::Update(float time)
{
    const Vector3f directional = GetDirectionalWind();
    for (Entry& entry : m_Entries)
    {
        if (entry.used)
        {
            Retarget(*entry.wind, directional);
            entry.wind->Advance(true, double(time));
            entry.used = false;
        }
        else
            entry.wind->SetLastTime(double(time));
    }
    for (TreeLocalWind* localWind : m_LocalWinds)
    {
        if (localWind->used)
        {
            Retarget(localWind->wind, directional + WindManager::ComputeWindForce(localWind->box, WindZone::kSpherical));
            localWind->wind.Advance(true, double(time));
            localWind->used = false;
        }
        else
            localWind->wind.SetLastTime(double(time));
    }
    // Set last: a changed time makes the cached directional wind stale, so the next query computes
    // it again, and lets each instance accumulate once more.
    m_FrameTime = time;
}

// Clears the block and adds the properties with zero values; later calls then only set them.
// Anything else in the block is lost.
void SetupTreeWindProperties(ShaderPropertyBlock& block, bool billboard)
{
    block.Clear();
    block.AddFloat(Properties().enabled, 0.0f);
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (billboard)
    {
        for (TreeWindOutput output : kBillboardOutputs)
            block.AddVector(Properties().vectors[output], zero);
    }
    else
    {
        for (const FastPropertyName& name : Properties().vectors)
            block.AddVector(name, zero);
    }
}

// Passing alreadySetUp as true relies on the block having been laid out for the same billboard
// choice.
void ApplyTreeWindProperties(ShaderPropertyBlock& block, bool alreadySetUp, bool billboard, const TreeWind* wind,
                             const TreeWindInstance& instance)
{
    if (!alreadySetUp)
        SetupTreeWindProperties(block, billboard);
    Vector4f values[kTreeWindOutputCount] = {};
    if (wind != nullptr)
    {
        memcpy(values, wind->GetShaderValues(), sizeof(values));
        // This component is the slot of oscillator 0, which a billboard does not animate.
        if (billboard)
            values[kTreeWindGlobal].x = 0.0f;
        else
        {
            // A shared record carries its own phases, so they are replaced by this tree's sums,
            // which continue smoothly when the tree changes between shared and local wind.
            for (int k = 0; k < kTreeWindOscillators; ++k)
                values[kPhaseSlots[k].output][kPhaseSlots[k].component] = instance.phases[k];
        }
    }
    block.SetFloat(Properties().enabled, wind != nullptr ? 1.0f : 0.0f);
    if (billboard)
    {
        for (TreeWindOutput output : kBillboardOutputs)
            block.SetVector(Properties().vectors[output], &values[output].x);
    }
    else
    {
        for (int i = 0; i < kTreeWindOutputCount; ++i)
            block.SetVector(Properties().vectors[i], &values[i].x);
    }
    // The hash has to follow the last change of a value.
    block.ComputeHash();
}

// A block without the property counts as disabled. The exact comparison suits the 1 or 0 that
// ApplyTreeWindProperties writes.
bool IsTreeWindEnabled(const ShaderPropertyBlock& block)
{
    const float* enabled = block.GetFloat(Properties().enabled);
    return enabled != nullptr && *enabled == 1.0f;
}

// Gives a billboard the wind of an existing block, with zeros for whatever the source lacks. The
// destination is cleared before the source is read, so the two must be different blocks.
void CopyBillboardWindProperties(ShaderPropertyBlock& destination, const ShaderPropertyBlock& source)
{
    SetupTreeWindProperties(destination, true);
    const float* enabled = source.GetFloat(Properties().enabled);
    destination.SetFloat(Properties().enabled, enabled != nullptr ? *enabled : 0.0f);
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float* vector = source.GetVector(Properties().vectors[kTreeWindVector]);
    destination.SetVector(Properties().vectors[kTreeWindVector], vector != nullptr ? vector : zero);
    const float* global = source.GetVector(Properties().vectors[kTreeWindGlobal]);
    // A local copy lets the phase in x be zeroed, as for other billboards, without touching the
    // source.
    float calmGlobal[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (global != nullptr)
        memcpy(calmGlobal, global, sizeof(calmGlobal));
    calmGlobal[0] = 0.0f;
    destination.SetVector(Properties().vectors[kTreeWindGlobal], calmGlobal);
    const float* adherences = source.GetVector(Properties().vectors[kTreeWindBranchAdherences]);
    destination.SetVector(Properties().vectors[kTreeWindBranchAdherences], adherences != nullptr ? adherences : zero);
    destination.ComputeHash();
}
