/*
 * Keeps two process-wide lists of bare file names, general load failures and the files of a failed
 * scene load, both guarded by one mutex. Recording appends to the first list, setting replaces the
 * second, and taking swaps a list out so that reading and clearing are one step.
 */
#include "Runtime/Serialization/FileLoadFailures.h"

#include <algorithm>
#include <mutex>

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/Serialization/PersistentManager.h"

namespace
{
std::mutex s_Mutex;
std::vector<std::string> s_Failures;
std::vector<std::string> s_FailedSceneFiles;
} // namespace

void RecordFileLoadFailure(const std::string& path)
{
    // By name: the data folder's files refer to each other by name, and a full path and a name
    // are the same file here.
    const std::string name = GetLastPathNameComponent(path);
    // Search and append share one lock, so two threads failing on the same file cannot both add
    // it.
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (std::find(s_Failures.begin(), s_Failures.end(), name) == s_Failures.end())
        s_Failures.push_back(name);
}

void RecordFileLoadFailureOf(InstanceID instanceID)
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    FileIdentifier location;
    // The mutex is not recursive, so it is left to RecordFileLoadFailure to take it.
    if (instanceID != 0 && persistent != nullptr && persistent->GetFileIdentifier(instanceID, location))
        RecordFileLoadFailure(persistent->PathIndexToPathName(location.fileIndex));
}

std::vector<std::string> TakeFileLoadFailures()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    std::vector<std::string> taken;
    taken.swap(s_Failures);
    return taken;
}

void SetFailedSceneFiles(const std::vector<std::string>& paths)
{
    std::vector<std::string> names;
    for (const std::string& path : paths)
    {
        const std::string name = GetLastPathNameComponent(path);
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    // Declared after names, the lock is released before the replaced list, now in names, is freed.
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_FailedSceneFiles.swap(names);
}

std::vector<std::string> TakeFailedSceneFiles()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    std::vector<std::string> taken;
    taken.swap(s_FailedSceneFiles);
    return taken;
}
