#include "Runtime/Networking/CloudServices/DataDispatcher.h"

#include <set>
#include <string_view>

#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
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

namespace
{
const char kSetAsideSuffix[] = ".refused";

bool IsSetAside(const std::string& name)
{
    return std::string_view(name).ends_with(kSetAsideSuffix);
}
} // namespace

std::string DataDispatcher::SetAsideName(const std::string& blockId)
{
    return blockId + kSetAsideSuffix;
}

void DataDispatcher::OnJobDone(CloudWebRequestJob& job)
{
    if (IsActive() && m_Setup.scheduler != nullptr)
        m_Setup.scheduler->ScheduleJob(CloudJobScheduler::kFileSystemQueue,
                                       job.failed ? &DataDispatcher::AfterFailedPostJob : &DataDispatcher::AfterPostJob, this);
}

void DataDispatcher::AfterPostJob(void* dispatcher)
{
    static_cast<DataDispatcher*>(dispatcher)->AfterPost();
}

void DataDispatcher::AfterFailedPostJob(void* dispatcher)
{
    static_cast<DataDispatcher*>(dispatcher)->AfterFailedPost();
}

void DataDispatcher::AfterFailedPost()
{
    if (m_Sending == nullptr)
        return;
    // What was not posted yet must be on disk, whichever way the block goes.
    if (m_Sending->dirty && !m_Sending->Save())
        ErrorStringMsg("Cloud data dispatcher: block %s could not be saved after its post failed", m_Sending->blockId.c_str());
    const bool answered = m_Request->statusCode != 0;
    const std::string blockId = m_Sending->blockId;
    m_Sending->Reset();
    ForgetBlock();
    if (!answered)
        return;
    const std::string from = AppendPathName(m_Setup.dataFolder, blockId);
    if (!blockId.empty() && IsDirectoryCreated(from.c_str()))
    {
        if (MoveFileOrDirectory(from.c_str(), AppendPathName(m_Setup.dataFolder, SetAsideName(blockId)).c_str()))
        {
            m_SetAsideCount.fetch_add(1, std::memory_order_relaxed);
            WarningStringMsg("Cloud data dispatcher: the server refused block %s (status %u); it is set aside", blockId.c_str(),
                             m_Request->statusCode);
        }
        else
            ErrorStringMsg("Cloud data dispatcher: block %s could not be set aside", blockId.c_str());
    }
    SendPendingBlocks();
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
        std::string name;
        for (const std::string& entry : entries)
        {
            name = GetLastPathNameComponent(entry);
            if (!IsSetAside(name))
                break;
            name.clear();
        }
        if (name.empty() || name == m_LiveBlockId)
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
