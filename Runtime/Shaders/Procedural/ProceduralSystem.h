#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/CoreServices/Threads/Semaphore.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/ProceduralOutputCache.h"

class SubstanceArchive;
namespace ProceduralKit
{
struct RenderContext;
struct RenderHandle;
}

// One generation of a material: the input values to apply first (by name), and the outputs the
// kit handed over during the computation.
struct ProceduralRequest
{
    ProceduralMaterial* material = nullptr;
    std::map<std::string, SubstanceValue> inputs;
    ProceduralOutputs outputs;
};

// The one service that turns procedural materials into texture data. All linking and rendering
// runs on its thread, "ZolvaProcedural"; the main thread records work in its queues, wakes the
// thread at most once a frame, and uploads the finished outputs. Made by the archive class's
// post-initialisation, destroyed by its clean-up; every caller of GetProceduralSystem tests for null.
class ProceduralSystem
{
public:
    // Requests processed per wake, and finished requests uploaded per update beyond them.
    static const int kRequestsPerWake = 40;

    ProceduralSystem();
    ~ProceduralSystem();
    ProceduralSystem(const ProceduralSystem&) = delete;
    ProceduralSystem& operator=(const ProceduralSystem&) = delete;

    // Main thread.
    void Update(bool discardSubmitted);
    void QueueInput(ProceduralMaterial* material, const std::string& name, const SubstanceValue& value);
    void QueueProcessing(ProceduralMaterial* material);
    void QueueLinking(ProceduralMaterial* material);
    void AddAnimatedMaterial(ProceduralMaterial* material);
    void NotifyMaterialDestroyed(ProceduralMaterial* material);
    void NotifyTextureDestroyed(ProceduralTexture* texture);
    void NotifyPackageDestroyed(SubstanceArchive* archive);
    bool IsLoadFinished();
    void WaitForLoad();
    // A scene or object load starts its background work (any thread).
    void BeginLoad() { ++m_LoadGeneration; }
    int32_t GetLoadGeneration() const { return m_LoadGeneration.load(); }

    // Procedural thread.
    void BeginBudgetFor();
    void ApplyMemoryBudget(ProceduralMaterial* material, bool processing, bool raiseLevel);
    void RegisterTextureInputUse(ProceduralKit::RenderHandle* handle, ProceduralMaterial* material);
    void ReleaseTextureInputCopies(ProceduralKit::RenderHandle* handle);
    void SetCurrentOutputs(const ProceduralOutputs& outputs);
    // Output UID to texture of the computation being started.
    std::map<uint32_t, ProceduralTexture*>& GetOutputTextures() { return m_OutputTextures; }
    ProceduralRequest* GetCurrentRequest() { return m_Current; }

    // Whether the thread would be woken: work is queued, in flight or waiting for upload.
    bool HasWork();

private:
    static void* ThreadMain(void* system);
    void ProcessNextRequest();
    void LinkQueuedMaterials();
    static void DestroyRequest(ProceduralRequest* request);
    ProceduralRequest* FindRequest(std::list<ProceduralRequest*>& requests, ProceduralMaterial* material);
    // Removes the material's requests from every queue (those of its archive when archive is set).
    void RemoveRequests(ProceduralMaterial* material, SubstanceArchive* archive);

    static void OnOutputCompleted(ProceduralKit::RenderHandle* handle, uint32_t outputIndex);
    static void OnMemoryBudgetExceeded();
    static void OnInputImage(ProceduralKit::RenderHandle* handle, void*, uint32_t inputIndex, uint32_t, void* textureInput);
    static void* OnPassThrough(void* pointer);

    ProceduralKit::RenderContext* m_Context = nullptr;
    std::map<uint32_t, ProceduralTexture*> m_OutputTextures;
    std::atomic<int32_t> m_LoadGeneration{0};
    std::list<ProceduralRequest*> m_PendingInputs;
    std::list<ProceduralRequest*> m_Submitted;
    std::list<ProceduralRequest*> m_Finished;
    std::vector<ProceduralMaterial*> m_LinkQueue;
    Thread m_Thread;
    Mutex m_SubmittedMutex;
    Mutex m_FinishedMutex;
    Mutex m_CurrentMutex;
    Mutex m_LinkQueueMutex;
    Mutex m_PendingInputsMutex;
    ProceduralRequest* m_Current = nullptr;
    ProceduralMaterial* m_BudgetMaterial = nullptr;
    Mutex m_BudgetMutex;
    std::vector<ProceduralMaterial*> m_Animated;
    int32_t m_ProcessorUsage = 0;
    Mutex m_LinkMutex;
    Mutex m_AnimatedMutex;
    std::atomic<bool> m_Waiting{false};
    Semaphore m_Wake;
    std::atomic<int32_t> m_WakePending{0};
    std::map<ProceduralKit::RenderHandle*, std::set<ProceduralMaterial*>> m_TextureInputUsers;
};

ProceduralSystem* GetProceduralSystem();
void CreateProceduralSystem();
void DestroyProceduralSystem();

// A material level's memory budget in bytes: 64, 128 and 256 MiB, 0 (no limit) for 3, one byte
// for any other level.
uint64_t ProceduralMemoryBudgetBytes(int level);
