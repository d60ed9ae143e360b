/*
 * Turns queued state changes into lit output textures and probe coefficients. Commands wait in a
 * queue until a flush applies them to the GUID-keyed maps, which own the systems and probe sets.
 * An update flushes, gathers the changed systems into a work list, lets the workers claim entries
 * through one atomic counter, and commits the results on the driving thread once they are done.
 * Probe sets are then filled on that same thread. The maps, the work list and the environment stay
 * untouched while workers run, which is why solving needs no lock.
 */
#include "Platform/GIKit/GIKitUpdateManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/GIKit/GIKitRecords.h"
#include "Platform/GIKit/GIKitThreadGroup.h"

namespace GIKit
{
namespace
{
// The outputs the kit computes: irradiance (0) and its directional companion (1).
constexpr int32_t kComputedOutputCount = 2;

void MarkChanged(CpuSystem& system)
{
    system.SetChanged(true);
}

// An added object replaces (and releases) one the GUID had.
template<class Map>
void Adopt(Map& objects, const Command& command)
{
    // The command carries its object as a const void pointer, so the map's mapped type, itself a
    // pointer, restores the real type; the command's kind must therefore match the map.
    auto* object = static_cast<typename Map::mapped_type>(const_cast<void*>(command.data));
    if (object == nullptr)
        return;
    // A new GUID gets a null slot here. Adding the object already held must not release it, or the
    // map would keep a dangling pointer, hence the second test below.
    auto& slot = objects[command.guid];
    if (slot != nullptr && slot != object)
        slot->Release();
    slot = object;
}

template<class Map>
void Drop(Map& objects, const Guid& guid)
{
    const auto found = objects.find(guid);
    if (found == objects.end())
        return;
    // The pointer is saved before the erase, which invalidates the iterator; an unknown GUID has
    // already returned without effect.
    auto* object = found->second;
    objects.erase(found);
    object->Release();
}

// Argument 0 holds the parameter kind, so the GUID's two words start at argument 1.
Guid GuidFromArguments(const Command& command)
{
    return Guid{uint64_t(command.arguments[1]), uint64_t(command.arguments[2])};
}
} // namespace

void CpuSystem::Release()
{
    // The destructor is virtual, so a host's derived part is destroyed too. The block came from
    // the allocation hook and must go back through it, so a plain delete would not do.
    this->~CpuSystem();
    Free(this, __FILE__, __LINE__, "CpuSystem");
}

void CpuSystem::SetOutputSize(int32_t width, int32_t height)
{
    m_OutputWidth = width;
    m_OutputHeight = height;
}

void CpuSystem::SetAlbedoInputs(const uint8_t* albedo, const uint8_t* emission)
{
    m_Albedo = albedo;
    m_Emission = emission;
}

void CpuSystem::SetAlbedoSize(int32_t width, int32_t height)
{
    m_AlbedoWidth = width;
    m_AlbedoHeight = height;
}

void ProbeSet::Release()
{
    this->~ProbeSet();
    Free(this, __FILE__, __LINE__, "ProbeSet");
}

void EncodeRGBM(float r, float g, float b, uint8_t texel[4])
{
    // The 0 in the list keeps the peak from going negative when all channels are.
    const float peak = std::max({r, g, b, 0.0f}) / kRGBMRange;
    // Rounding the multiplier up keeps it at or above the peak, so no channel within range is
    // scaled past 1. For (2.5, 0, 0) the peak is 0.5, 127.5 rounds up to 128, red becomes 127.5 /
    // 128 × 255, about 254, and alpha is 128. Colours above the range saturate.
    const float multiplier = std::ceil(std::clamp(peak, 0.0f, 1.0f) * 255.0f) / 255.0f;
    // Black would divide by zero below, so it is written as four zero bytes, alpha included.
    if (multiplier <= 0.0f)
    {
        memset(texel, 0, 4);
        return;
    }
    const float scale = 1.0f / (multiplier * kRGBMRange);
    const float channels[3] = {r, g, b};
    for (int i = 0; i < 3; ++i)
        texel[i] = uint8_t(std::clamp(channels[i] * scale, 0.0f, 1.0f) * 255.0f + 0.5f);
    texel[3] = uint8_t(multiplier * 255.0f + 0.5f);
}

void RunTask(const TaskRecord& record)
{
    // The query is asked only after a finished piece, so a task attempts at least one step even if
    // a stop is already wanted.
    while (record.updateManager->ExecuteWorkerStep(record.workerIndex) == 1)
    {
        if (record.stopQuery != nullptr && record.stopQuery->ShouldStop())
            break;
    }
}

MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerProperties& properties) : m_Properties(properties)
{
    if (m_Properties.threadGroup != nullptr)
        m_Properties.threadGroup->CreateThreads();
}

MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager()
{
    // Shutdown must come first: its flush moves objects still waiting in the queue into the maps,
    // where ReleaseObjects finds them. Without it, added but unapplied objects would leak.
    Shutdown();
    ReleaseObjects();
}

void MultithreadCpuUpdateManager::Release()
{
    // The virtual destructor runs the host's part first.
    this->~MultithreadCpuUpdateManager();
    Free(this, __FILE__, __LINE__, "MultithreadCpuUpdateManager");
}

void MultithreadCpuUpdateManager::ReleaseObjects()
{
    for (auto& entry : m_Systems)
        entry.second->Release();
    m_Systems.clear();
    for (auto& entry : m_ProbeSets)
        entry.second->Release();
    m_ProbeSets.clear();
}

CpuSystem* MultithreadCpuUpdateManager::CreateSystem()
{
    return GIKIT_NEW(CpuSystem, "CpuSystem");
}

CpuSystem* MultithreadCpuUpdateManager::AllocateSystem(const SystemCore* core, const InputWorkspace*, const void*, int32_t)
{
    if (core == nullptr)
        return nullptr;
    CpuSystem* system = CreateSystem();
    if (system == nullptr)
        return nullptr;
    system->SetGuid(GetSystemGuid(*core));
    int32_t width = 0, height = 0;
    // Width and height are reused: they carry the output size first and are then overwritten with
    // the albedo size.
    GetOutputSize(*core, width, height);
    system->SetOutputSize(width, height);
    GetAlbedoTextureSize(*core, width, height);
    system->SetAlbedoSize(width, height);
    return system;
}

ProbeSet* MultithreadCpuUpdateManager::AllocateProbeSet(const ProbeSetCore* core, int32_t, int32_t, int32_t, ProbeL1Output* output)
{
    if (core == nullptr || output == nullptr)
        return nullptr;
    // A negative probe count from the core becomes 0, so the set exists but writes nothing.
    return GIKIT_NEW(ProbeSet, "ProbeSet", GetProbeSetGuid(*core), std::max(GetProbeCount(*core), 0), output);
}

bool MultithreadCpuUpdateManager::AddSystem(CpuSystem* system)
{
    // A refused object is neither bound nor queued. An accepted one can be found by its GUID only
    // after the next flush.
    if (system == nullptr || system->GetGuid() == Guid())
        return false;
    // Bound on the driving thread as the system is taken, so its outputs exist from the add on.
    for (int32_t type = 0; type < kComputedOutputCount; ++type)
        system->BindOutput(type, nullptr);
    Command command;
    command.kind = CommandKind::kAddSystem;
    command.guid = system->GetGuid();
    command.data = system;
    EnqueueCommand(command);
    return true;
}

bool MultithreadCpuUpdateManager::AddProbeSet(ProbeSet* probeSet)
{
    if (probeSet == nullptr || probeSet->GetGuid() == Guid())
        return false;
    Command command;
    command.kind = CommandKind::kAddProbeSet;
    command.guid = probeSet->GetGuid();
    command.data = probeSet;
    EnqueueCommand(command);
    return true;
}

CpuSystem* MultithreadCpuUpdateManager::FindSystem(const Guid& guid) const
{
    const auto it = m_Systems.find(guid);
    return it != m_Systems.end() ? it->second : nullptr;
}

ProbeSet* MultithreadCpuUpdateManager::FindProbeSet(const Guid& guid) const
{
    const auto it = m_ProbeSets.find(guid);
    return it != m_ProbeSets.end() ? it->second : nullptr;
}

void MultithreadCpuUpdateManager::EnqueueCommand(const Command& command)
{
    m_Queue.push_back(command);
}

// Reduces a cube map to its mean colour, the only part of it that is kept, so the texels are not
// needed after the call. They are read as six square faces of four floats each, with the fourth
// float ignored. At resolution 2 that is 6 × 2 × 2 = 24 texels. Null texels or a resolution of 0
// still make the GUID current, with the default mean.
void MultithreadCpuUpdateManager::SetEnvironment(const Guid& guid, int32_t resolution, const float* texels)
{
    Vector4 mean;
    const int64_t count = int64_t(6) * resolution * resolution;
    if (texels != nullptr && count > 0)
    {
        // Summing in double limits the rounding error that would build up over many float texels.
        double sum[3] = {};
        for (int64_t i = 0; i < count; ++i)
            for (int c = 0; c < 3; ++c)
                sum[c] += texels[i * 4 + c];
        mean.x = float(sum[0] / double(count));
        mean.y = float(sum[1] / double(count));
        mean.z = float(sum[2] / double(count));
        mean.w = 1.0f;
    }
    m_HasEnvironment = true;
    m_EnvironmentGuid = guid;
    m_EnvironmentMean = mean;
}

Vector4 MultithreadCpuUpdateManager::EnvironmentOf(const Guid& guid) const
{
    return m_HasEnvironment && guid == m_EnvironmentGuid ? m_EnvironmentMean : Vector4();
}

void MultithreadCpuUpdateManager::ApplyParameter(const Command& command)
{
    if (command.arguments[0] == kParameterProbeSetEnvironment)
    {
        // Probe sets have no changed flag to raise, because Update rewrites each of them every
        // time.
        if (ProbeSet* probeSet = FindProbeSet(command.guid))
            probeSet->SetEnvironmentGuid(GuidFromArguments(command));
        return;
    }
    CpuSystem* system = FindSystem(command.guid);
    if (system == nullptr)
        return;
    if (command.arguments[0] == kParameterSystemEnvironment)
        system->SetEnvironmentGuid(GuidFromArguments(command));
    else if (command.arguments[0] == kParameterSystemAlbedo)
        system->SetAlbedoInputs(reinterpret_cast<const uint8_t*>(intptr_t(command.arguments[1])),
                                reinterpret_cast<const uint8_t*>(intptr_t(command.arguments[2])));
    MarkChanged(*system);
}

void MultithreadCpuUpdateManager::ApplyCommand(const Command& command)
{
    switch (command.kind)
    {
        case CommandKind::kAddSystem:
            Adopt(m_Systems, command);
            break;
        case CommandKind::kRemoveSystem:
            Drop(m_Systems, command.guid);
            break;
        case CommandKind::kAddProbeSet:
            Adopt(m_ProbeSets, command);
            break;
        case CommandKind::kRemoveProbeSet:
            Drop(m_ProbeSets, command.guid);
            break;
        case CommandKind::kSetEnvironment:
            // Argument 0 is the face resolution and the data pointer is the texel array, which
            // must stay valid until this runs.
            SetEnvironment(command.guid, int32_t(command.arguments[0]), static_cast<const float*>(command.data));
            // All systems are marked, whichever environment they name, since one may gain or lose
            // its light by the switch.
            for (auto& entry : m_Systems)
                MarkChanged(*entry.second);
            break;
        case CommandKind::kRemoveEnvironment:
            // Removing a GUID that is not current leaves the environment in place, though the
            // systems are still marked.
            if (m_HasEnvironment && command.guid == m_EnvironmentGuid)
            {
                m_HasEnvironment = false;
                m_EnvironmentMean = Vector4();
            }
            for (auto& entry : m_Systems)
                MarkChanged(*entry.second);
            break;
        case CommandKind::kSetParameter:
            ApplyParameter(command);
            break;
        case CommandKind::kMarkAllForUpdate:
        case CommandKind::kSetUpdateCounter:
            for (auto& entry : m_Systems)
                MarkChanged(*entry.second);
            break;
        default:
            break;
    }
    // Recorded after the switch for every kind, including those the default case passes over, so
    // the record keeps the full queue order.
    m_Applied.push_back(command);
}

void MultithreadCpuUpdateManager::Flush()
{
    // Applying never queues, so the queue can be walked in place.
    for (const Command& command : m_Queue)
        ApplyCommand(command);
    m_Queue.clear();
}

// Runs on worker threads, several systems at once, each system being claimed by one worker. It
// writes only to its own system's buffers and written flags and only reads the manager.
void MultithreadCpuUpdateManager::SolveSystem(CpuSystem& system) const
{
    const Vector4 environment = EnvironmentOf(system.GetEnvironmentGuid());
    const int32_t width = system.GetOutputWidth(), height = system.GetOutputHeight();
    const int32_t albedoWidth = system.GetAlbedoWidth(), albedoHeight = system.GetAlbedoHeight();
    const bool hasInputs = albedoWidth > 0 && albedoHeight > 0;
    for (int32_t type = 0; type < kComputedOutputCount; ++type)
    {
        auto* output = static_cast<uint8_t*>(system.GetOutputPointer(type));
        const int32_t pitch = system.GetOutputPitch(type);
        // Skips an output with no buffer, an empty size, or a pitch too small for a row of 4-byte
        // texels; its written flag is left as it was.
        if (output == nullptr || width <= 0 || height <= 0 || int64_t(pitch) < int64_t(width) * 4)
            continue;
        for (int32_t y = 0; y < height; ++y)
        {
            for (int32_t x = 0; x < width; ++x)
            {
                float colour[3] = {};
                if (hasInputs)
                {
                    // Nearest-texel lookup into tightly packed albedo rows. With an output width
                    // of 4 and an albedo width of 8, x = 3 gives 3 × 8 / 4 = 6. As x stays below
                    // width, the result stays below albedoWidth, and the 64-bit product cannot
                    // overflow.
                    const size_t texel = (size_t(int64_t(y) * albedoHeight / height) * size_t(albedoWidth) +
                                          size_t(int64_t(x) * albedoWidth / width)) *
                                         4;
                    const float light[3] = {environment.x, environment.y, environment.z};
                    for (int c = 0; c < 3; ++c)
                    {
                        // A missing texture counts as black: no albedo leaves just the emission,
                        // and no emission leaves just the reflected light.
                        const float albedo = system.GetAlbedo() != nullptr ? float(system.GetAlbedo()[texel + c]) / 255.0f : 0.0f;
                        const float emission = system.GetEmission() != nullptr ? float(system.GetEmission()[texel + c]) / 255.0f : 0.0f;
                        colour[c] = albedo * light[c] + emission;
                    }
                }
                EncodeRGBM(colour[0], colour[1], colour[2], output + size_t(y) * size_t(pitch) + size_t(x) * 4);
            }
        }
        system.SetOutputWritten(type, true);
    }
}

void MultithreadCpuUpdateManager::Update()
{
    // Must precede the gathering below, so that changes queued before this call take part in it
    // and removed systems are already gone from the maps.
    Flush();
    ++m_UpdateCount;
    m_Work.clear();
    for (auto& entry : m_Systems)
        if (entry.second->IsChanged())
            m_Work.push_back(entry.second);
    // Stored after the list is complete, because a positive count is what lets a worker index into
    // it.
    m_PendingWork.store(int32_t(m_Work.size()));
    IThreadGroup* group = m_Properties.threadGroup;
    if (group == nullptr || group->GetNumThreads() <= 0)
    {
        // Without workers the same claiming loop runs here until the counter reaches 0.
        RunTask(TaskRecord{this, nullptr, 0});
    }
    else
    {
        // One record per worker, contiguous as the group expects; they may live on this frame
        // because ExecuteTasks returns only when all workers have finished.
        std::vector<TaskRecord, StlAllocator<TaskRecord>> records(size_t(group->GetNumThreads()));
        for (size_t i = 0; i < records.size(); ++i)
            records[i] = TaskRecord{this, nullptr, int32_t(i)};
        group->ExecuteTasks(records.data());
    }
    // The workers are done: the written flags are read and the systems committed here, on the
    // driving thread.
    for (CpuSystem* system : m_Work)
    {
        system->CommitWrittenOutputs();
        system->SetChanged(false);
    }
    m_Work.clear();
    for (auto& entry : m_ProbeSets)
    {
        ProbeSet& probeSet = *entry.second;
        const Vector4 environment = EnvironmentOf(probeSet.GetEnvironmentGuid());
        for (int32_t probe = 0; probe < probeSet.GetProbeCount(); ++probe)
        {
            ProbeL1Output& output = probeSet.GetOutput()[probe];
            // Clears the linear terms as well, so only the three constant terms set next are
            // non-zero.
            memset(&output, 0, sizeof(output));
            output.coefficients[0][0] = environment.x;
            output.coefficients[1][0] = environment.y;
            output.coefficients[2][0] = environment.z;
        }
        probeSet.RaiseOutputChanged();
    }
}

void MultithreadCpuUpdateManager::Shutdown()
{
    // Flushes even when the group is already gone, which makes a second call, such as the
    // destructor's, harmless.
    Flush();
    if (m_Properties.threadGroup == nullptr)
        return;
    // The workers are joined before the group is released, and the pointer is cleared so that
    // later updates take the single-thread path.
    m_Properties.threadGroup->DestroyThreads();
    m_Properties.threadGroup->Release();
    m_Properties.threadGroup = nullptr;
}

int32_t MultithreadCpuUpdateManager::ExecuteWorkerStep(int32_t)
{
    // Claims entries from the end of the list: with 3 pending, the first claim takes index 2. A
    // failed exchange reloads pending with the current count, so the loop retries or ends at 0,
    // and no index is given out twice.
    int32_t pending = m_PendingWork.load();
    while (pending > 0)
    {
        if (m_PendingWork.compare_exchange_weak(pending, pending - 1))
        {
            SolveSystem(*m_Work[size_t(pending - 1)]);
            return 1;
        }
    }
    return 0;
}

bool MultithreadCpuUpdateManager::SetWorkerProperties(const UpdateManagerWorkerProperties& properties)
{
    const float scales[] = {properties.indirectOutputScale, properties.bounceScale, properties.directionalityScale,
                            properties.temporalCoherenceThreshold, properties.temporalCoherenceMinimum,
                            properties.probeOutputScale};
    for (float scale : scales)
    {
        // NaN, infinite and negative values are refused before anything is stored, so the old
        // properties stay whole.
        if (!std::isfinite(scale) || scale < 0.0f)
            return false;
    }
    // The properties take effect at once, ahead of commands still queued. The command carries none
    // of them and only marks the change in the applied record.
    m_Properties.workerProperties = properties;
    Command command;
    command.kind = CommandKind::kSetWorkerProperties;
    EnqueueCommand(command);
    return true;
}
} // namespace GIKit
