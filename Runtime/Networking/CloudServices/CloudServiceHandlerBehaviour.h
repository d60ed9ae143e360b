#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Networking/CloudServices/CloudJobScheduler.h"
#include "Runtime/Networking/CloudServices/CloudServiceHandlerConfig.h"
#include "Runtime/Networking/CloudServices/CloudWebRequestJob.h"
#include "Runtime/Networking/CloudServices/DataDispatcher.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/TransferSlots.h"

enum
{
    kCloudServiceHandlerBehaviourClassID = 302
};

// A cloud service client component: while initialised it owns a job scheduler, runs download
// jobs on its web-request queue and, ticked by the manager, hands finished downloads to their
// managed receivers on the main thread. Idle (not initialised) when created; it stores nothing of
// its own. Everything but OnJobDone and SaveResponseData runs on the main thread.
class CloudServiceHandlerBehaviour : public Behaviour, public ZolvaEngine::CloudWebService::IWebRequestJobListener
{
public:
    using CloudWebRequestJob = ZolvaEngine::CloudWebService::CloudWebRequestJob;

    explicit CloudServiceHandlerBehaviour(MemLabelId label);
    ~CloudServiceHandlerBehaviour() override;

    int GetClassIDVirtual() const override { return kCloudServiceHandlerBehaviourClassID; }
    // Shuts the handler down and leaves the manager's map.
    void CleanupBeforeDestroy() override;
    // The manager ticks handlers itself; the behaviour update lists are not used.
    void AddToManager() override {}
    void RemoveFromManager() override {}

    ZOLVA_TRANSFER_SLOTS
    static const char* GetTypeString() { return "CloudServiceHandlerBehaviour"; }

    // Starts the service: the key in the manager's map, the folder downloads are saved in (created
    // when missing), the retry table and the job scheduler; joins the manager's map and update
    // list. False, logged, when already initialised, no manager is loaded or the folder cannot be
    // made.
    bool Initialize(int key, const std::string& dataFolder, const CloudServiceHandlerConfig& config);
    // Queues a download of url saved as fileName inside the data folder; etag, when not empty, is
    // sent as "If-None-Match". The receiver's method (file name: string, ETag: string, saved: bool,
    // status: int) is invoked on the main thread once the job ended; receiver may be null. False,
    // logged, when not initialised.
    bool StartDownload(const std::string& url, const std::string& fileName, const std::string& etag,
                       ScriptingObject* receiver, const std::string& methodName);

    // The manager's frame tick (the behaviour update stays unused): false when not initialised;
    // else delivers the finished downloads in list order, ticks the data block store and answers
    // true.
    bool UpdateService();
    // Back to idle: stops the sender, the data block store, the dispatcher and every job, shuts the
    // scheduler down (waiting for the running jobs) and frees the jobs undelivered. Nothing when
    // idle.
    void Shutdown();

    // Job thread: decides whether the body is saved and marks the job done.
    void OnJobDone(CloudWebRequestJob& job) override;
    // Writes data as fileName in the data folder when initialised. The name must stay inside the
    // folder: empty, absolute and ".." names are refused and logged.
    bool SaveResponseData(const std::string& fileName, const void* data, size_t length);

    bool IsInitialized() const { return m_Initialized.load(std::memory_order_acquire) != 0; }
    int GetKey() const { return m_Key; }
    const std::string& GetDataFolder() const { return m_DataFolder; }
    size_t GetPendingJobCount() const { return m_PendingJobs.size(); }
    // The pending jobs that ended and wait for the next tick.
    size_t CountDoneJobs() const;
    // The platform services new jobs use; the defaults until replaced.
    void SetRequestServices(const ZolvaEngine::CloudWebService::CloudRequestServices& services) { m_Services = services; }

    // Event collection and posting; configured and started by their user, stopped with the handler.
    ZolvaEngine::CloudWebService::DataBlockStore& GetDataBlockStore() { return m_DataBlockStore; }
    ZolvaEngine::CloudWebService::DataDispatcher& GetDataDispatcher() { return m_DataDispatcher; }
    // Posts through the handler's web-request queue while the handler runs.
    ZolvaEngine::CloudWebService::CloudServiceSender& GetSender() { return m_Sender; }
    ZolvaEngine::CloudWebService::ICloudJobScheduler& GetScheduler() { return m_Scheduler; }

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    void DeliverFinishedJobs();
    void DeliverToReceiver(CloudWebRequestJob& job);

    int m_Key = 0;
    std::string m_DataFolder;
    CloudServiceHandlerConfig m_Config;
    ZolvaEngine::CloudWebService::CloudJobScheduler m_Scheduler;
    ZolvaEngine::CloudWebService::CloudRequestServices m_Services;
    ZolvaEngine::CloudWebService::CloudServiceSender m_Sender;
    ZolvaEngine::CloudWebService::DataBlockStore m_DataBlockStore;
    ZolvaEngine::CloudWebService::DataDispatcher m_DataDispatcher;
    std::atomic<uint32_t> m_Initialized{0};
    struct JobDeleter
    {
        void operator()(CloudWebRequestJob* job) const;
    };
    using JobPointer = std::unique_ptr<CloudWebRequestJob, JobDeleter>;

    std::list<JobPointer> m_PendingJobs;
};

// Whether a file name given by a caller or a server stays inside the folder it is joined to: not
// empty, not absolute, no ".." component.
bool IsContainedFileName(const std::string& fileName);
