#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Networking/CloudServices/CloudServiceHandlerConfig.h"
#include "Runtime/Networking/CloudServices/CloudWebRequestJob.h"
#include "Runtime/Networking/CloudServices/DataBlockStore.h"

namespace ZolvaEngine::CloudWebService
{
class ICloudJobScheduler;

// What a dispatcher posts through: while running is set, requests go to the scheduler's
// web-request queue.
struct CloudServiceSender
{
    std::atomic<uint32_t> running{0};
    ICloudJobScheduler* scheduler = nullptr;
};

// Posts closed blocks, at most the configured number of events a request, removing what was
// posted; then posts the blocks left in the data folder by earlier runs, one after the other.
// A post that still fails after the retry table is not retried for ever: without an answer (no
// network) its block stays saved for a later run; refused by the server, the block is set aside
// under a name never posted again, counted, and the next block goes.
// Everything runs on the file-system queue but OnJobDone (web-request queue).
class DataDispatcher final : public IDataProducerListener, public IWebRequestJobListener
{
public:
    enum : uint32_t
    {
        kStopped = 0,
        kActive = 1,
        kClosing = 2
    };

    DataDispatcher() = default;
    ~DataDispatcher() override;
    DataDispatcher(const DataDispatcher&) = delete;
    DataDispatcher& operator=(const DataDispatcher&) = delete;

    struct Setup
    {
        CloudServiceHandlerConfig config;
        // The folder blocks are saved in; nothing else may live there.
        std::string dataFolder;
        ICloudJobScheduler* scheduler = nullptr;
        CloudServiceSender* sender = nullptr;
        std::string url;
        const CloudRequestServices* services = nullptr;
        // Saved blocks are read in pieces of this size.
        size_t readBufferSize = 4096;
    };
    // Main thread, while stopped.
    void Configure(const Setup& setup);
    // Any state but kStopped lets requests run again.
    void SetState(uint32_t state);
    // True when the dispatcher was running; a request under way is told to stop.
    bool Stop();

    void OnBlockStarted(DataBlock& block) override;
    void OnBlockReady(DataBlock& block) override;
    void OnJobDone(CloudWebRequestJob& job) override;

    // File-system queue: posts the blocks saved in the data folder while nothing is being posted.
    void SendPendingBlocks();

    bool IsIdle() const { return m_Idle; }
    // Blocks set aside because the server refused them, by this dispatcher.
    uint32_t GetSetAsideCount() const { return m_SetAsideCount.load(std::memory_order_relaxed); }
    // The folder name a refused block is kept under.
    static std::string SetAsideName(const std::string& blockId);
    // Null until configured.
    const CloudWebRequestJob* GetRequest() const { return m_Request.get(); }

private:
    static void AfterPostJob(void* dispatcher);
    static void AfterFailedPostJob(void* dispatcher);
    bool IsActive() const;
    void Dispatch(DataBlock& block);
    size_t BuildAndSend();
    void AfterPost();
    void AfterFailedPost();
    void FinishBlock();
    void ForgetBlock();

    std::atomic<uint32_t> m_State{kStopped};
    Setup m_Setup;
    std::string m_LiveBlockId;
    std::vector<char> m_ReadBuffer;
    bool m_Idle = true;
    size_t m_EventsInRequest = 0;
    uint32_t m_FlaggedInRequest = 0;
    std::atomic<uint32_t> m_SetAsideCount{0};

    std::unique_ptr<CloudWebRequestJob> m_Request;
    std::string m_Body;
    DataBlock* m_Sending = nullptr;
    DataBlock m_LoadBlock;
};
} // namespace ZolvaEngine::CloudWebService
