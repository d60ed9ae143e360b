/*
 * Runs procedural texture generation on one low-priority worker thread and brings the results back
 * to the textures. A material is linked first; its request then moves from m_PendingInputs to
 * m_Submitted, to m_Current while it is computed, and to m_Finished, from where Update uploads it.
 * Update also wakes the worker, so nothing advances unless it is called regularly. The kit reports
 * back through static callbacks, which find the request through s_System and m_Current. Each list
 * has its own mutex, and a request owns the pixels in its outputs until DestroyRequest frees them.
 */
#include "Runtime/Shaders/Procedural/ProceduralSystem.h"

#include <algorithm>
#include <cstring>

#include "Platform/ProceduralKit/ProceduralRenderer.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Shaders/Procedural/ProceduralLinking.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Shaders/Procedural/SubstanceArchive.h"

using namespace ProceduralKit;

namespace
{
// The kit's callbacks receive no system pointer and reach the instance through this one.
ProceduralSystem* s_System = nullptr;
// One more than a single wake can finish, so a backlog in m_Finished shrinks even while the worker
// keeps producing.
const int kUploadsPerUpdate = ProceduralSystem::kRequestsPerWake + 1;

template<class Container, class Value>
void EraseFirst(Container& container, const Value& value)
{
    const auto found = std::find(container.begin(), container.end(), value);
    if (found != container.end())
        container.erase(found);
}

bool SharesLinkedData(const ProceduralMaterial* a, const ProceduralMaterial* b)
{
    // Two materials without linked data do not count as sharing, although both pointers are null.
    return a == b || (a->GetLinkedData() != nullptr && a->GetLinkedData() == b->GetLinkedData());
}
} // namespace

// Levels 0 to 2 give 64, 128 and 256 MiB. Level 3 is the last that OnMemoryBudgetExceeded raises
// to. Any other level gives 1, which ApplyMemoryBudget replaces with 64 MiB for processing.
uint64_t ProceduralMemoryBudgetBytes(int level)
{
    switch (level)
    {
        case 0:
            return 0x4000000;
        case 1:
            return 0x8000000;
        case 2:
            return 0x10000000;
        case 3:
            return 0;
        default:
            return 1;
    }
}

ProceduralSystem* GetProceduralSystem()
{
    return s_System;
}

void CreateProceduralSystem()
{
    if (s_System == nullptr)
        s_System = ZOLVA_NEW(ProceduralSystem, kMemProcedural)();
}

void DestroyProceduralSystem()
{
    ZOLVA_DELETE(s_System, kMemProcedural);
    // Cleared only after the destructor has waited for the worker, so callbacks of a computation
    // still running until then can find the system.
    s_System = nullptr;
}

ProceduralSystem::ProceduralSystem()
{
    // A failed creation leaves the context null; handle creation then fails at link time.
    if (RenderContextInit(&m_Context, this, kRenderDeviceCode, 0) != kResultOk)
        m_Context = nullptr;
    if (m_Context != nullptr)
    {
        RenderContextSetCallback(m_Context, kSlotMalloc, reinterpret_cast<void*>(&AllocateForProceduralKit));
        RenderContextSetCallback(m_Context, kSlotFree, reinterpret_cast<void*>(&FreeForProceduralKit));
        RenderContextSetCallback(m_Context, kSlotInputImage, reinterpret_cast<void*>(&ProceduralSystem::OnInputImage));
        RenderContextSetCallback(m_Context, kSlotPassThrough, reinterpret_cast<void*>(&ProceduralSystem::OnPassThrough));
        RenderContextSetCallback(m_Context, kSlotBudgetExceeded, reinterpret_cast<void*>(&ProceduralSystem::OnMemoryBudgetExceeded));
        RenderContextSetCallback(m_Context, kSlotOutputCompleted, reinterpret_cast<void*>(&ProceduralSystem::OnOutputCompleted));
    }
    // Also published when it is null.
    SetProceduralRenderContext(m_Context);
    m_Thread.SetName("ZolvaProcedural");
    // Set before the thread starts, because ApplyMemoryBudget reads it there.
    m_ProcessorUsage = 1;
    // Started once the context and callbacks are in place. The thread then blocks on m_Wake until
    // it is signalled.
    m_Thread.Run(&ProceduralSystem::ThreadMain, this);
    m_Thread.SetPriority(kLowPriority);
}

ProceduralSystem::~ProceduralSystem()
{
    // Quit is set before the wake, because the thread tests it right after waking. The other way
    // round it could wake, see no quit and go back to waiting, and WaitForExit would not return.
    m_Thread.SignalQuit();
    m_Wake.Signal();
    m_Thread.WaitForExit(false);
    SetProceduralRenderContext(nullptr);
    if (m_Context != nullptr)
        RenderContextRelease(m_Context);
    // The lists need no locks once the thread has ended. No request is left in m_Current either,
    // since ProcessNextRequest moves it to m_Finished or destroys it before it returns.
    for (std::list<ProceduralRequest*>* requests : {&m_PendingInputs, &m_Submitted, &m_Finished})
    {
        for (ProceduralRequest* request : *requests)
            DestroyRequest(request);
        requests->clear();
    }
}

// Frees the output pixels along with the request, so pixels must belong to one request only. The
// caller takes the request out of its list.
void ProceduralSystem::DestroyRequest(ProceduralRequest* request)
{
    if (request == nullptr)
        return;
    for (auto& [texture, output] : request->outputs)
        FreeForProceduralKit(output.pixels);
    delete request;
}

// The caller must hold the mutex of the list it passes, and keep it while using the result.
ProceduralRequest* ProceduralSystem::FindRequest(std::list<ProceduralRequest*>& requests, ProceduralMaterial* material)
{
    for (ProceduralRequest* request : requests)
        if (request->material == material)
            return request;
    return nullptr;
}

void* ProceduralSystem::ThreadMain(void* data)
{
    auto* system = static_cast<ProceduralSystem*>(data);
    while (!system->m_Thread.IsQuitSignaled())
    {
        system->m_Wake.WaitForSignal();
        if (system->m_Thread.IsQuitSignaled())
            break;
        for (int i = 0; i < kRequestsPerWake; ++i)
            system->ProcessNextRequest();
        // Lets Update signal again, now that this wake's work is done. compare_exchange_weak may
        // fail without cause and reloads seen, hence the loop.
        int32_t seen = system->m_WakePending.load();
        while (!system->m_WakePending.compare_exchange_weak(seen, 0))
        {
        }
    }
    return nullptr;
}

void ProceduralSystem::ProcessNextRequest()
{
    // Linking comes first because it can submit requests that this same call may then take.
    LinkQueuedMaterials();
    {
        MutexLock submitted(m_SubmittedMutex);
        if (m_Submitted.empty())
            return;
        // Taken while m_SubmittedMutex is still held, so that the request is never missing from
        // both places. RemoveRequests and IsLoadFinished look at m_Submitted and then at m_Current
        // and would otherwise overlook it.
        MutexLock current(m_CurrentMutex);
        m_Current = m_Submitted.front();
        m_Submitted.pop_front();
    }
    ProceduralMaterial* material = m_Current->material;
    // Needs no lock: once the request has left m_Submitted, QueueInput no longer finds it and
    // later values go into another request.
    for (const auto& [name, value] : m_Current->inputs)
        material->ApplyInput(name, value);
    // Drops the UID entries of the previous request, which OnOutputCompleted would otherwise still
    // match.
    m_OutputTextures.clear();
    const bool ok = material->StartComputation(m_Current->outputs);
    // LinkQueuedMaterials marks the last material of a batch. After its computation the handle
    // goes back to the idle budget and the texture input copies are released, whether or not the
    // computation succeeded.
    if ((material->GetFlags() & ProceduralMaterial::kFlagEndOfBatch) != 0)
    {
        ApplyMemoryBudget(material, false, false);
        ReleaseTextureInputCopies(material->GetHandle());
        material->SetFlags(material->GetFlags() & ~ProceduralMaterial::kFlagEndOfBatch);
    }
    // The request enters m_Finished before m_Current is cleared. In the other order RemoveRequests
    // could see no current request, empty m_Finished and return, and the request would then arrive
    // there with a removed material.
    if (ok)
    {
        MutexLock finished(m_FinishedMutex);
        m_Finished.push_back(m_Current);
    }
    MutexLock current(m_CurrentMutex);
    if (!ok)
        DestroyRequest(m_Current);
    m_Current = nullptr;
}

void ProceduralSystem::LinkQueuedMaterials()
{
    {
        MutexLock queue(m_LinkQueueMutex);
        if (m_LinkQueue.empty())
            return;
    }
    // Held until the whole batch is linked, so RemoveRequests cannot return while one of its
    // materials is still being linked.
    MutexLock link(m_LinkMutex);
    std::vector<ProceduralMaterial*> batch;
    {
        // Works on a copy so that the queue mutex is free during linking. The materials stay in
        // m_LinkQueue meanwhile, which keeps them visible to HasWork, IsLoadFinished and
        // QueueInput.
        MutexLock queue(m_LinkQueueMutex);
        batch = m_LinkQueue;
    }
    LinkProceduralMaterials(batch);
    for (ProceduralMaterial* material : batch)
    {
        if (!material->IsBroken())
        {
            const int behavior = material->GetLoadingBehavior();
            // In play mode, behaviours 0 and 5 are computed after linking only if QueueProcessing
            // asked for it earlier and set the flag. Behaviour 4, for example, is computed without
            // being asked.
            if ((material->GetFlags() & ProceduralMaterial::kFlagGenerateAfterLink) != 0 || !IsPlayMode() ||
                (behavior != 0 && behavior != 5))
                QueueProcessing(material);
        }
        // Removed only after processing was queued, so IsLoadFinished does not find the material
        // in neither list.
        MutexLock queue(m_LinkQueueMutex);
        EraseFirst(m_LinkQueue, material);
    }
    // The batch can be empty although the queue was not: RemoveRequests may have emptied it
    // between the first check and the copy.
    if (!batch.empty())
        batch.back()->SetFlags(batch.back()->GetFlags() | ProceduralMaterial::kFlagEndOfBatch);
}

bool ProceduralSystem::HasWork()
{
    {
        MutexLock lock(m_LinkQueueMutex);
        if (!m_LinkQueue.empty())
            return true;
    }
    {
        MutexLock lock(m_PendingInputsMutex);
        if (!m_PendingInputs.empty())
            return true;
    }
    {
        MutexLock lock(m_SubmittedMutex);
        if (!m_Submitted.empty())
            return true;
    }
    {
        MutexLock lock(m_FinishedMutex);
        if (!m_Finished.empty())
            return true;
    }
    MutexLock lock(m_CurrentMutex);
    return m_Current != nullptr;
}

void ProceduralSystem::Update(bool discardSubmitted)
{
    int32_t idle = 0;
    // Signals only when no wake is outstanding, so frequent updates do not pile up signals. The
    // worker resets the value to 0 after its round.
    if (HasWork() && m_WakePending.compare_exchange_strong(idle, 1))
        m_Wake.Signal();
    {
        // Inputs still here were not followed by a QueueProcessing call, and their requests are
        // dropped. An input queued for a linked material therefore takes part only if processing
        // is queued before the next Update.
        MutexLock lock(m_PendingInputsMutex);
        for (ProceduralRequest* request : m_PendingInputs)
            DestroyRequest(request);
        m_PendingInputs.clear();
    }
    // While WaitForLoad runs, animation stands still so that it does not keep adding work.
    if (!m_Waiting.load() && !discardSubmitted)
    {
        MutexLock lock(m_AnimatedMutex);
        const TimeManager* time = GetTimeManager();
        const float now = time != nullptr ? float(time->GetCurTime()) : 0.0f;
        for (ProceduralMaterial* material : m_Animated)
            material->UpdateTime(now);
    }
    for (int i = 0; i < kUploadsPerUpdate; ++i)
    {
        ProceduralRequest* request = nullptr;
        {
            MutexLock lock(m_FinishedMutex);
            if (m_Finished.empty())
                break;
            request = m_Finished.front();
            m_Finished.pop_front();
        }
        // The upload runs without the lock, so the worker can add finished requests meanwhile. The
        // pixels last only until DestroyRequest below.
        for (auto& [texture, output] : request->outputs)
            texture->UploadProceduralOutput(output);
        DestroyRequest(request);
    }
    // Drops only requests that have not started; the current one runs to its end.
    if (discardSubmitted)
    {
        MutexLock lock(m_SubmittedMutex);
        for (ProceduralRequest* request : m_Submitted)
            DestroyRequest(request);
        m_Submitted.clear();
    }
}

// Puts the value where the next computation will find it: on the material while it is unlinked or
// in the link queue, otherwise in its submitted or pending request, or in a new one. A second
// value for the same name replaces the first.
void ProceduralSystem::QueueInput(ProceduralMaterial* material, const std::string& name, const SubstanceValue& value)
{
    if (material->IsBroken())
        return;
    if (material->GetHandle() == nullptr)
    {
        material->ApplyInput(name, value);
        return;
    }
    {
        MutexLock lock(m_SubmittedMutex);
        // The worker takes requests under this same mutex, so the inputs cannot change after it
        // has begun to apply them.
        if (ProceduralRequest* request = FindRequest(m_Submitted, material))
        {
            request->inputs[name] = value;
            return;
        }
    }
    {
        MutexLock lock(m_PendingInputsMutex);
        if (ProceduralRequest* request = FindRequest(m_PendingInputs, material))
        {
            request->inputs[name] = value;
            return;
        }
    }
    bool queuedForLinking = false;
    {
        // A material stays in the queue until its batch has been linked, so it can already have a
        // handle here.
        MutexLock lock(m_LinkQueueMutex);
        queuedForLinking = std::find(m_LinkQueue.begin(), m_LinkQueue.end(), material) != m_LinkQueue.end();
    }
    if (queuedForLinking)
    {
        material->ApplyInput(name, value);
        return;
    }
    auto* request = new ProceduralRequest;
    request->material = material;
    request->inputs[name] = value;
    MutexLock lock(m_PendingInputsMutex);
    m_PendingInputs.push_back(request);
}

void ProceduralSystem::QueueProcessing(ProceduralMaterial* material)
{
    if (material->IsBroken())
        return;
    // Linking has to come first. The flag makes LinkQueuedMaterials queue the processing for the
    // two behaviours it would otherwise leave alone in play mode.
    if (material->GetHandle() == nullptr)
    {
        const int behavior = material->GetLoadingBehavior();
        if (IsPlayMode() && (behavior == 0 || behavior == 5))
            material->SetFlags(material->GetFlags() | ProceduralMaterial::kFlagGenerateAfterLink);
        QueueLinking(material);
        return;
    }
    {
        MutexLock lock(m_SubmittedMutex);
        // One submitted request per material is enough, since QueueInput adds later values to it.
        if (FindRequest(m_Submitted, material) != nullptr)
            return;
    }
    ProceduralRequest* request = nullptr;
    {
        MutexLock lock(m_PendingInputsMutex);
        // The pending request moves over with its collected inputs. Without one, an empty request
        // still has the outputs computed.
        request = FindRequest(m_PendingInputs, material);
        if (request != nullptr)
            EraseFirst(m_PendingInputs, request);
    }
    if (request == nullptr)
    {
        request = new ProceduralRequest;
        request->material = material;
    }
    MutexLock lock(m_SubmittedMutex);
    m_Submitted.push_back(request);
}

void ProceduralSystem::QueueLinking(ProceduralMaterial* material)
{
    if (material->IsBroken() || material->GetHandle() != nullptr)
        return;
    {
        MutexLock lock(m_PendingInputsMutex);
        if (ProceduralRequest* request = FindRequest(m_PendingInputs, material))
        {
            // The values move to the material itself, so they are already set when it is linked
            // and the request is no longer needed.
            for (const auto& [name, value] : request->inputs)
                material->ApplyInput(name, value);
            EraseFirst(m_PendingInputs, request);
            DestroyRequest(request);
        }
    }
    MutexLock lock(m_LinkQueueMutex);
    if (std::find(m_LinkQueue.begin(), m_LinkQueue.end(), material) == m_LinkQueue.end())
        m_LinkQueue.push_back(material);
}

void ProceduralSystem::AddAnimatedMaterial(ProceduralMaterial* material)
{
    if ((material->GetFlags() & ProceduralMaterial::kFlagAnimated) == 0)
        return;
    MutexLock lock(m_AnimatedMutex);
    if (std::find(m_Animated.begin(), m_Animated.end(), material) == m_Animated.end())
        m_Animated.push_back(material);
}

// Removes the work of one material or, when archive is given, of all materials from that package,
// and returns once the worker has let go of them. The worker must not call this for the material
// it is computing, as it would wait for itself.
void ProceduralSystem::RemoveRequests(ProceduralMaterial* material, SubstanceArchive* archive)
{
    auto matches = [material, archive](const ProceduralMaterial* other) {
        return archive != nullptr ? other->GetPackage() == archive : other == material;
    };
    {
        MutexLock animated(m_AnimatedMutex);
        m_Animated.erase(std::remove_if(m_Animated.begin(), m_Animated.end(), matches), m_Animated.end());
    }
    {
        // Waits for a running batch, and takes the two mutexes in the same order as
        // LinkQueuedMaterials. This comes before m_Submitted is cleaned because linking can add
        // requests there.
        MutexLock link(m_LinkMutex);
        MutexLock queue(m_LinkQueueMutex);
        m_LinkQueue.erase(std::remove_if(m_LinkQueue.begin(), m_LinkQueue.end(), matches), m_LinkQueue.end());
    }
    auto dropFrom = [&](std::list<ProceduralRequest*>& requests, Mutex& mutex) {
        MutexLock lock(mutex);
        for (auto it = requests.begin(); it != requests.end();)
        {
            if (matches((*it)->material))
            {
                DestroyRequest(*it);
                it = requests.erase(it);
            }
            else
                ++it;
        }
    };
    dropFrom(m_Submitted, m_SubmittedMutex);
    dropFrom(m_PendingInputs, m_PendingInputsMutex);
    // The thread may be computing a material that shares the linked data (or the archive): wait.
    for (;;)
    {
        {
            MutexLock lock(m_CurrentMutex);
            if (m_Current == nullptr ||
                (archive != nullptr ? m_Current->material->GetPackage() != archive : !SharesLinkedData(m_Current->material, material)))
                break;
        }
        Thread::Sleep(0.001);
    }
    // Comes after the wait, because the request just computed ends up in this list.
    dropFrom(m_Finished, m_FinishedMutex);
    MutexLock budget(m_BudgetMutex);
    // BeginBudgetFor would otherwise use the removed material when it puts the previous one back
    // on its idle budget.
    if (m_BudgetMaterial != nullptr && matches(m_BudgetMaterial))
        m_BudgetMaterial = nullptr;
}

void ProceduralSystem::NotifyMaterialDestroyed(ProceduralMaterial* material)
{
    // Makes repeated calls harmless: each texture of a material may report the same owner.
    if ((material->GetFlags() & ProceduralMaterial::kFlagDestroyed) != 0)
        return;
    RemoveRequests(material, nullptr);
    {
        // m_LinkQueueMutex guards m_TextureInputUsers as well as the queue.
        MutexLock lock(m_LinkQueueMutex);
        for (auto& [handle, users] : m_TextureInputUsers)
            users.erase(material);
    }
    material->SetFlags(material->GetFlags() | ProceduralMaterial::kFlagDestroyed);
}

void ProceduralSystem::NotifyTextureDestroyed(ProceduralTexture* texture)
{
    // The owner's whole work goes, since requests hold plain texture pointers as keys of their
    // outputs.
    if (ProceduralMaterial* owner = texture->GetOwner())
        NotifyMaterialDestroyed(owner);
}

void ProceduralSystem::NotifyPackageDestroyed(SubstanceArchive* archive)
{
    // The archive must not be null, as RemoveRequests would then match by material.
    RemoveRequests(nullptr, archive);
}

// Counts only materials of the current load generation. The places are checked in the order work
// passes through them, so a request that moves on from m_Submitted during the check is met again
// further along.
bool ProceduralSystem::IsLoadFinished()
{
    const int32_t generation = m_LoadGeneration.load();
    auto current = [generation](const ProceduralMaterial* material) { return material->GetLoadGeneration() == generation; };
    {
        MutexLock lock(m_LinkQueueMutex);
        if (std::any_of(m_LinkQueue.begin(), m_LinkQueue.end(), current))
            return false;
    }
    auto anyIn = [&current](std::list<ProceduralRequest*>& requests, Mutex& mutex) {
        MutexLock lock(mutex);
        return std::any_of(requests.begin(), requests.end(), [&current](const ProceduralRequest* r) { return current(r->material); });
    };
    if (anyIn(m_PendingInputs, m_PendingInputsMutex) || anyIn(m_Submitted, m_SubmittedMutex))
        return false;
    {
        MutexLock lock(m_CurrentMutex);
        if (m_Current != nullptr && current(m_Current->material))
            return false;
    }
    return !anyIn(m_Finished, m_FinishedMutex);
}

void ProceduralSystem::WaitForLoad()
{
    m_Waiting.store(true);
    while (!IsLoadFinished())
    {
        // The main thread has to run Update itself here: it wakes the worker and empties
        // m_Finished, and without it the loop would not end. Other threads depend on the main
        // thread doing so.
        if (Thread::CurrentThreadIsMainThread())
            Update(false);
        Thread::Sleep(0.001);
    }
    m_Waiting.store(false);
}

void ProceduralSystem::ApplyMemoryBudget(ProceduralMaterial* material, bool processing, bool raiseLevel)
{
    RenderHandle* handle = material->GetHandle();
    if (handle == nullptr)
        return;
    uint8_t block[kHardwareResourceSize] = {};
    // Fills bytes 4 to 35, one per slot. With a processor usage of 1, byte 4 is 9 and the other 31
    // are 1.
    for (int slot = 0; slot < 32; ++slot)
        block[4 + slot] = slot < m_ProcessorUsage ? 9 : 1;
    if (raiseLevel)
        material->SetProcessingBudgetLevel(material->GetProcessingBudgetLevel() + 1);
    uint64_t budget = processing ? ProceduralMemoryBudgetBytes(material->GetProcessingBudgetLevel())
                                 : ProceduralMemoryBudgetBytes(material->GetIdleBudgetLevel());
    // A budget of 1 is kept for idle handles only; processing gets 64 MiB instead.
    if (processing && budget == 1)
        budget = 0x4000000;
    // Copied bytewise, because a byte array need not be aligned for a 64-bit store.
    memcpy(block + 72, &budget, sizeof(budget));
    if (RenderHandleSetHardwareResources(handle, 0, block, nullptr, 0) != kResultOk)
        ErrorStringObject("Failed to set procedural memory budget", material->GetInstanceID());
    // Skipped when raising, because that call comes from the kit's callback in the middle of a
    // computation.
    if (!raiseLevel && RenderHandleStart(handle, 0) != kResultOk)
        ErrorStringObject("Failed to update procedural memory budget", material->GetInstanceID());
}

void ProceduralSystem::BeginBudgetFor()
{
    MutexLock lock(m_BudgetMutex);
    ProceduralMaterial* material = m_Current != nullptr ? m_Current->material : nullptr;
    if (material == nullptr)
        return;
    // The previous material returns to its idle budget, unless it uses the same handle, which
    // receives the processing budget just below. m_BudgetMutex is held throughout so that
    // RemoveRequests cannot finish while that material is in use.
    if (m_BudgetMaterial != nullptr && m_BudgetMaterial->GetHandle() != material->GetHandle())
        ApplyMemoryBudget(m_BudgetMaterial, false, false);
    m_BudgetMaterial = material;
    ApplyMemoryBudget(material, true, false);
}

void ProceduralSystem::OnMemoryBudgetExceeded()
{
    ProceduralSystem* system = GetProceduralSystem();
    if (system == nullptr || system->m_Current == nullptr)
        return;
    ProceduralMaterial* material = system->m_Current->material;
    // Each call goes up one level, for example from 64 to 128 MiB, and level 3 ends the climb.
    if (material->GetProcessingBudgetLevel() != 3)
        system->ApplyMemoryBudget(material, true, true);
}

void ProceduralSystem::OnOutputCompleted(RenderHandle* handle, uint32_t outputIndex)
{
    ProceduralSystem* system = GetProceduralSystem();
    if (system == nullptr || system->m_Current == nullptr)
        return;
    OutputDescription description{};
    if (RenderHandleGetOutputDescription(handle, outputIndex, &description) != kResultOk)
        return;
    const auto found = system->m_OutputTextures.find(description.uid);
    if (found == system->m_OutputTextures.end())
        return;
    ProceduralTexture* texture = found->second;
    // The kit's UID is 32 bits wide and matches the lower half of the texture's UID.
    if (uint32_t(texture->GetSubstanceTextureUID()) != description.uid)
    {
        WarningStringMsg("Received procedural output %08x with no associated texture", description.uid);
        return;
    }
    // Creates an empty record if the texture has none yet. If taking the output fails, the record
    // keeps what it had.
    ProceduralOutputRecord& record = system->m_Current->outputs[texture];
    OutputData taken{};
    if (RenderHandleTakeOutputs(handle, kOutputsByUID, description.uid, 1, &taken) != kResultOk)
    {
        ErrorStringObject("Failed to retrieve procedural texture data", system->m_Current->material->GetInstanceID());
        return;
    }
    // The record may already hold pixels, for instance from SetCurrentOutputs. They are freed only
    // once the new ones have been taken, which then belong to the request.
    FreeForProceduralKit(record.pixels);
    record.pixels = taken.pixels;
    record.width = taken.width;
    record.height = taken.height;
    record.mipCount = taken.mipCount;
}

void ProceduralSystem::OnInputImage(RenderHandle*, void*, uint32_t inputIndex, uint32_t, void* textureInput)
{
    ProceduralSystem* system = GetProceduralSystem();
    if (system != nullptr && system->m_Current != nullptr)
        system->m_Current->material->ApplyTextureInput(inputIndex, static_cast<uint8_t*>(textureInput));
}

void* ProceduralSystem::OnPassThrough(void* pointer)
{
    return pointer;
}

void ProceduralSystem::RegisterTextureInputUse(RenderHandle* handle, ProceduralMaterial* material)
{
    MutexLock lock(m_LinkQueueMutex);
    m_TextureInputUsers[handle].insert(material);
}

void ProceduralSystem::ReleaseTextureInputCopies(RenderHandle* handle)
{
    std::set<ProceduralMaterial*> users;
    {
        MutexLock lock(m_LinkQueueMutex);
        // The set is swapped out so that the images are released without holding the mutex. The
        // lookup creates an entry for an unknown handle, and the erase removes it again.
        users.swap(m_TextureInputUsers[handle]);
        m_TextureInputUsers.erase(handle);
    }
    for (ProceduralMaterial* material : users)
        if ((material->GetFlags() & ProceduralMaterial::kFlagDestroyed) == 0)
            material->ReleaseTextureInputImages();
}

// Replaces the outputs of the current request and takes over their pixels, which the caller must
// then not free. The new pixels must differ from the old ones, as those are freed first. Without a
// current request nothing is taken over.
void ProceduralSystem::SetCurrentOutputs(const ProceduralOutputs& outputs)
{
    if (m_Current == nullptr)
        return;
    for (auto& [texture, output] : m_Current->outputs)
        FreeForProceduralKit(output.pixels);
    m_Current->outputs = outputs;
}
