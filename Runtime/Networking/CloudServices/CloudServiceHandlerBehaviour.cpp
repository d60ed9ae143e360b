/*
 * Downloads files over the web into one data folder and tells a script method how each one went.
 * StartDownload keeps a job in the pending list and puts it on the web request queue; OnJobDone
 * settles its ETag, saves the body and raises its done flag; UpdateService later takes flagged
 * jobs off the list and calls their receivers. The done flag hands a job from one side to the
 * other, and the initialised flag gates starting, saving and updating. Initialize comes first, and
 * Shutdown stops the jobs before it joins the queues and frees them.
 */
#include "Runtime/Networking/CloudServices/CloudServiceHandlerBehaviour.h"

#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Networking/CloudServices/CloudServiceFiles.h"
#include "Runtime/Networking/CloudServices/CloudWebServicesManager.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

using namespace ZolvaEngine::CloudWebService;

// Judges the text alone and never looks at the disk. Both kinds of slash split the name, and a
// piece is refused only when it is exactly "..": "a/../b" fails, while "a/..b" passes.
bool IsContainedFileName(const std::string& fileName)
{
    if (fileName.empty() || fileName[0] == '/' || fileName[0] == '\\' || IsAbsoluteFilePath(fileName.c_str()))
        return false;
    size_t start = 0;
    // The start may equal the size, as after the slash of "a/", which gives one last empty piece;
    // past that, compare would throw.
    while (start <= fileName.size())
    {
        size_t end = fileName.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = fileName.size();
        if (fileName.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

void CloudServiceHandlerBehaviour::JobDeleter::operator()(CloudWebRequestJob* job) const
{
    ZOLVA_DELETE(job, kMemCloudService);
}

CloudServiceHandlerBehaviour::CloudServiceHandlerBehaviour(MemLabelId label)
    : Behaviour(label),
      m_Services(GetDefaultCloudRequestServices())
{
}

CloudServiceHandlerBehaviour::~CloudServiceHandlerBehaviour() = default;

// The transfers add no fields to those of the base class, so key, folder and settings are not
// stored and must come from Initialize after each load.
void CloudServiceHandlerBehaviour::TransferWrite(NativeStreamWriter& transfer) { Behaviour::Transfer(transfer); }
void CloudServiceHandlerBehaviour::TransferRead(NativeStreamReader& transfer) { Behaviour::Transfer(transfer); }
void CloudServiceHandlerBehaviour::TransferRemap(PPtrRemapper& transfer) { Behaviour::Transfer(transfer); }
void CloudServiceHandlerBehaviour::TransferTypeTree(TypeTreeBuilder& transfer) { Behaviour::Transfer(transfer); }
void CloudServiceHandlerBehaviour::TransferReadSwapped(SwappedStreamReader& transfer) { Behaviour::Transfer(transfer); }
void CloudServiceHandlerBehaviour::TransferChecked(CheckedReader& transfer) { Behaviour::Transfer(transfer); }

void CloudServiceHandlerBehaviour::CleanupBeforeDestroy()
{
    // The queues are joined while the object is still whole, before the manager forgets it and the
    // base class cleans up.
    Shutdown();
    if (CloudWebServicesManager* manager = GetCloudWebServicesManager())
        manager->RemoveHandler(this);
    Behaviour::CleanupBeforeDestroy();
}

bool CloudServiceHandlerBehaviour::Initialize(int key, const std::string& dataFolder, const CloudServiceHandlerConfig& config)
{
    CloudWebServicesManager* manager = GetCloudWebServicesManager();
    if (IsInitialized() || manager == nullptr)
    {
        ErrorStringObjectMsg(GetInstanceID(), "Cloud service handler %d cannot start: %s", key,
                             manager == nullptr ? "no cloud web services manager is loaded" : "it is already running");
        return false;
    }
    // Tried before any member is set, so a failure leaves the handler as it was and Initialize can
    // be called again.
    if (!CreateDirectoryRecursive(dataFolder.c_str()))
    {
        ErrorStringObjectMsg(GetInstanceID(), "Cloud service handler %d cannot create its data folder %s", key, dataFolder.c_str());
        return false;
    }
    m_Key = key;
    m_DataFolder = dataFolder;
    m_Config = config;
    m_Scheduler.Initialize();
    m_Sender.scheduler = &m_Scheduler;
    m_Sender.running.store(1, std::memory_order_release);
    m_Initialized.store(1, std::memory_order_release);
    // The manager learns of the handler last, when the scheduler and flags are ready for an
    // update.
    manager->AddHandler(key, this);
    manager->AddToUpdateList(this);
    return true;
}

bool CloudServiceHandlerBehaviour::StartDownload(const std::string& url, const std::string& fileName, const std::string& etag,
                                                 ScriptingObject* receiver, const std::string& methodName)
{
    if (!IsInitialized())
    {
        ErrorStringObjectMsg(GetInstanceID(), "Cloud service handler: download of %s refused, the handler is not running", url.c_str());
        return false;
    }
    JobPointer job(ZOLVA_NEW(CloudWebRequestJob, kMemCloudService)(this, m_Services));
    job->url = url;
    // Asks the server to send the file only if it differs from the version the caller already has.
    if (!etag.empty())
        job->requestHeaders["If-None-Match"] = etag;
    // Points into this handler's settings instead of copying them. That holds because Initialize
    // refuses to replace them while running, and Shutdown frees the jobs first.
    job->retryDelays = &m_Config.retryDelays;
    job->fileName = fileName;
    // A handle and not the bare pointer, as the garbage collector may run many times before the
    // job is delivered.
    if (receiver != nullptr)
        job->target = ScriptingGCHandleNew(receiver);
    job->methodName = methodName;
    // Taken before the move empties the owner. The list owns the job from then on, and the queue
    // only borrows it.
    CloudWebRequestJob* scheduled = job.get();
    m_PendingJobs.push_back(std::move(job));
    return m_Scheduler.ScheduleJob(CloudJobScheduler::kWebRequestQueue, &RunCloudWebRequestJob, scheduled);
}

bool CloudServiceHandlerBehaviour::UpdateService()
{
    if (!IsInitialized())
        return false;
    DeliverFinishedJobs();
    m_DataBlockStore.Tick();
    return true;
}

void CloudServiceHandlerBehaviour::Shutdown()
{
    if (!IsInitialized())
        return;
    // Cleared first, so that new downloads are refused and a job that ends during the shut-down no
    // longer saves its file.
    m_Initialized.store(0, std::memory_order_release);
    if (CloudWebServicesManager* manager = GetCloudWebServicesManager())
        manager->RemoveFromUpdateList(this);
    m_Sender.running.store(0, std::memory_order_release);
    m_DataBlockStore.Stop();
    m_DataDispatcher.Stop();
    // Jobs still waiting would hold the queues' shut-down for their whole retry table, and a job
    // freed while its queue runs it would be used after free: stop them all, then join the queues.
    for (const JobPointer& job : m_PendingJobs)
        job->executor.Stop();
    m_Scheduler.Shutdown();
    // Downloads that finished but were not yet delivered go too, and their receivers are not
    // called.
    m_PendingJobs.clear();
}

namespace
{
// Only these answers carry the resource a plain download asked for; "no content", "not
// modified" and the rest leave the saved file as it is.
bool CarriesTheRequestedBody(uint32_t statusCode)
{
    return statusCode == 200 || statusCode == 203;
}
} // namespace

// Fills in the results first and raises the done flag last, since the update may read and free the
// job as soon as it sees the flag.
void CloudServiceHandlerBehaviour::OnJobDone(CloudWebRequestJob& job)
{
    job.saved = false;
    if (!job.failed)
    {
        const std::string* etag = FindHeader(job.responseHeaders, "ETag");
        const std::string* ifNoneMatch = FindHeader(job.requestHeaders, "If-None-Match");
        if (etag != nullptr)
            job.etag = *etag;
        else if (job.statusCode == 304 && ifNoneMatch != nullptr)
            job.etag = *ifNoneMatch; // not modified: the version asked about is still current
        // Asked about "v1", an answer 200 with ETag "v2" is saved, while one with "v1" leaves the
        // file alone. A 304 without an ETag reports "v1" and saves nothing. So a false saved flag
        // does not by itself mean that the download failed.
        const bool unchanged = etag != nullptr && ifNoneMatch != nullptr && *etag == *ifNoneMatch;
        if (!unchanged && CarriesTheRequestedBody(job.statusCode))
            job.saved = SaveResponseData(job.fileName, job.responseBody, job.responseLength);
    }
    uint32_t expected = 0;
    job.done.compare_exchange_strong(expected, 1);
}

bool CloudServiceHandlerBehaviour::SaveResponseData(const std::string& fileName, const void* data, size_t length)
{
    if (!IsInitialized())
        return false;
    if (!IsContainedFileName(fileName))
    {
        ErrorStringMsg("Cloud service handler: refusing to save \"%s\" outside its data folder", fileName.c_str());
        return false;
    }
    return SaveCloudServiceFile(AppendPathName(m_DataFolder, fileName), data, length);
}

// A count for the moment only: it claims no job, and more may finish while it runs.
size_t CloudServiceHandlerBehaviour::CountDoneJobs() const
{
    size_t count = 0;
    for (const JobPointer& job : m_PendingJobs)
        count += job->done.load(std::memory_order_acquire) != 0 ? 1 : 0;
    return count;
}

// Jobs are delivered as they finish, so a later download can overtake an earlier one that is still
// running.
void CloudServiceHandlerBehaviour::DeliverFinishedJobs()
{
    for (auto it = m_PendingJobs.begin(); it != m_PendingJobs.end();)
    {
        uint32_t expected = 1;
        // Turning 1 back to 0 claims the job; one still at 0 is not done and stays in the list.
        if (!(*it)->done.compare_exchange_strong(expected, 0))
        {
            ++it;
            continue;
        }
        // The local takes over the job and frees it at the end of this pass, whether or not a
        // receiver is called.
        JobPointer job = std::move(*it);
        it = m_PendingJobs.erase(it);
        if (job->target != 0 && !job->methodName.empty())
            DeliverToReceiver(*job);
    }
}

// Failed downloads come here as well, with saved false. The script method gets file name, ETag,
// saved flag and status code, in that order, and must accept these four.
void CloudServiceHandlerBehaviour::DeliverToReceiver(CloudWebRequestJob& job)
{
    ScriptingInvocation invocation(ScriptingGCHandleGetTarget(job.target), job.methodName.c_str());
    if (invocation.method == nullptr)
    {
        ErrorStringObjectMsg(GetInstanceID(), "Cloud service handler: the download receiver has no method %s", job.methodName.c_str());
        return;
    }
    invocation.arguments.AddString(job.fileName);
    invocation.arguments.AddString(job.etag);
    invocation.arguments.AddBoolean(job.saved);
    invocation.arguments.AddInt(int32_t(job.statusCode));
    // Ties what the call logs to this handler's object.
    invocation.logInstanceID = GetInstanceID();
    invocation.InvokeIgnoringException();
}

void CloudServiceHandlerBehaviour::RegisterClass()
{
    // The base class must be registered before a class that names it as its parent, and it may
    // already have been by another class.
    if (Object::GetClassRecord(kBehaviourClassID) == nullptr)
        Behaviour::RegisterClass();
    Object::RegisterClass(kCloudServiceHandlerBehaviourClassID, kBehaviourClassID, "CloudServiceHandlerBehaviour",
                          sizeof(CloudServiceHandlerBehaviour), &Object::ProduceHelper<CloudServiceHandlerBehaviour>, false);
}

void CloudServiceHandlerBehaviour::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kCloudServiceHandlerBehaviourClassID, &CloudServiceHandlerBehaviour::RegisterClass,
                                   nullptr, nullptr, nullptr);
}
