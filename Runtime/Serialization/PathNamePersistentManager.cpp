/*
 * Gives each distinct path an index in order of insertion, looking it up by a lower-cased key
 * while keeping the text as first given.
 */
#include "Runtime/Serialization/PathNamePersistentManager.h"

#include "Runtime/CoreServices/Utilities/StringUtilities.h"
#include "Runtime/Serialization/SerializedFile.h"

int32_t PathNamePersistentManager::InsertExternalReference(const ExternalFileRef& reference, bool create)
{
    return InsertPathName(reference.path.c_str(), create);
}

int32_t PathNamePersistentManager::InsertPathName(const char* path, bool create)
{
    std::string key = ToLowerASCII(path);
    std::map<std::string, int32_t>::const_iterator found = m_PathIndexMap.find(key);
    if (found != m_PathIndexMap.end())
        return found->second;
    if (!create)
        return -1;
    // The new index is the path's position in m_Paths; a stream slot is appended with each path to
    // keep the two in step.
    const int32_t index = int32_t(m_Paths.size());
    m_PathIndexMap.emplace(std::move(key), index);
    m_Paths.emplace_back(path);
    AppendStreamSlot();
    return index;
}

std::string PathNamePersistentManager::PathIndexToPathName(int32_t index) const
{
    // The index must come from a successful insert; the -1 of a failed lookup is not valid here.
    return m_Paths[size_t(index)];
}
