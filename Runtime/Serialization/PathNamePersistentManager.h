#pragma once

#include <map>
#include <string>
#include <vector>

#include "Runtime/Serialization/PersistentManager.h"

// Names files by path. Paths match ignoring the case of the ASCII letters A to Z; the first
// spelling inserted is kept as the path's text.
class PathNamePersistentManager : public PersistentManager
{
public:
    int32_t InsertExternalReference(const ExternalFileRef& reference, bool create) override;
    int32_t InsertPathName(const char* path, bool create) override;
    std::string PathIndexToPathName(int32_t index) const override;

private:
    std::map<std::string, int32_t> m_PathIndexMap;
    std::vector<std::string> m_Paths;
};
