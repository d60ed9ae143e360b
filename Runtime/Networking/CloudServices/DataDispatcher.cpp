#include "Runtime/Networking/CloudServices/DataDispatcher.h"

#include <set>

#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/Networking/CloudServices/CloudJobScheduler.h"

namespace ZolvaEngine::CloudWebService
{
DataDispatcher::~DataDispatcher() = default;

void DataDispatcher::Configure(const Setup& setup)
{
    m_Setup = setup;
    m_LoadBlock.folder = setup.dataFolder;
    m_ReadBuffer.assign(setup.readBufferSize, 0);
    m_Request = std::make_unique<CloudWebRequestJob>(this, setup.services != nullptr ? *setup.services : GetDefaultCloudRequestServices());
    m_Request->url = setup.url;
    m_Request->retryDelays = &m_Setup.config.retryDelays;
}

void DataDispatcher::SetState(uint32_t state)
{
    if (state != kStopped && m_Request != nullptr)
        m_Request->executor.runState.store(CloudWebRequestExecutor::kRunning, std::memory_order_relaxed);
    m_State.store(state, std::memory_order_release);
}

bool DataDispatcher::Stop()
{
    if (m_Request != nullptr)
        m_Request->executor.Stop();
    return m_State.exchange(kStopped, std::memory_order_acq_rel) != kStopped;
}

bool DataDispatcher::IsActive() const
{
    uint32_t state = m_State.load(std::memory_order_acquire);
    return state == kActive || state == kClosing;
}

void DataDispatcher::OnBlockStarted(DataBlock& block)
{
    m_LiveBlockId = block.blockId;
}

void DataDispatcher::OnBlockReady(DataBlock& block)
{
    m_LiveBlockId.clear();
    if (m_Idle)
        Dispatch(block);
}

void DataDispatcher::OnJobDone(CloudWebRequestJob& job)
{
    // A failed post leaves the dispatcher busy: its block stays saved for a later run.
    if (IsActive() && !job.failed && m_Setup.scheduler != nullptr)
        m_Setup.scheduler->ScheduleJob(CloudJobScheduler::kFileSystemQueue, &DataDispatcher::AfterPostJob, this);
}

void DataDispatcher::AfterPostJob(void* dispatcher)
{
    static_cast<DataDispatcher*>(dispatcher)->AfterPost();
}

void DataDispatcher::Dispatch(DataBlock& block)
{
    if (!IsActive() || m_Request == nullptr)
        return;
    m_Idle = false;
    block.inFlight = true;
    block.keep = true;
    m_Sending = &block;
    if (BuildAndSend() == 0)
        FinishBlock();
}

size_t DataDispatcher::BuildAndSend()
{
    size_t count = std::min<size_t>(m_Setup.config.maxEventsPerRequest, m_Sending->GetEventCount());
    m_EventsInRequest = count;
    if (count == 0)
        return 0;
    CloudWebRequestJob& request = *m_Request;
    m_Body = m_Sending->BuildRequestBody(count, m_Setup.config, m_FlaggedInRequest);
    request.body = m_Body.data();
    request.bodyLength = m_Body.size();
    request.requestHeaders["data_block_id"] = DataBlockBodyId(m_Body);
    CloudServiceSender* sender = m_Setup.sender;
    if (sender != nullptr && sender->running.load(std::memory_order_acquire) != 0 && sender->scheduler != nullptr)
    {
        request.statusCode = 0;
        request.failed = false;
        request.responseHeaders.clear();
        request.responseBody = nullptr;
        request.responseLength = 0;
        sender->scheduler->ScheduleJob(CloudJobScheduler::kWebRequestQueue, &RunCloudWebRequestJob, &request);
    }
    return count;
}

void DataDispatcher::AfterPost()
{
    if (m_Sending != nullptr)
        m_Sending->RemoveFirstEvents(m_EventsInRequest);
    if (!IsActive())
    {
        if (m_Sending == nullptr || !m_Sending->dirty)
            return;
        if (m_Sending->GetEventCount() > 0)
        {
            m_Sending->Save();
            m_Sending->Reset();
            ForgetBlock();
        }
        else
            FinishBlock();
        return;
    }
    if (m_Sending != nullptr)
    {
        if (BuildAndSend() != 0)
            return;
        FinishBlock();
    }
    SendPendingBlocks();
}

void DataDispatcher::ForgetBlock()
{
    m_Sending = nullptr;
    m_Idle = true;
}

void DataDispatcher::FinishBlock()
{
    if (!m_Sending->blockId.empty())
        DeleteIfExists(AppendPathName(m_Setup.dataFolder, m_Sending->blockId).c_str(), true);
    m_Sending->Reset();
    ForgetBlock();
}

void DataDispatcher::SendPendingBlocks()
{
    while (m_Sending == nullptr && IsActive())
    {
        std::set<std::string> entries;
        GetFolderContentsAtPath(m_Setup.dataFolder.c_str(), entries);
        if (entries.empty())
            break;
        std::string name = GetLastPathNameComponent(*entries.begin());
        if (name == m_LiveBlockId)
            break;
        if (m_LoadBlock.Load(name, m_ReadBuffer.data(), m_ReadBuffer.size()))
            Dispatch(m_LoadBlock);
        else
        {
            DeleteIfExists(AppendPathName(m_Setup.dataFolder, name).c_str(), true);
            m_LoadBlock.Reset();
        }
    }
    // Only with nothing under way: a ready block dispatched now would replace the one being posted.
    if (m_Sending == nullptr)
        m_Idle = true;
}
} // namespace ZolvaEngine::CloudWebService
