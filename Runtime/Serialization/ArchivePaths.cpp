/*
 * Works out archive folders and serialized-file status from the text of a name alone, without
 * opening anything.
 */
#include "Runtime/Serialization/ArchivePaths.h"

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Utilities/StringUtilities.h"

std::string GetArchiveFolderForFile(const std::string& fileName)
{
    if (BeginsWith(fileName.c_str(), "CustomAssetBundle") || BeginsWith(fileName.c_str(), "CAB"))
        return fileName + "/";
    // The prefix is tested on the whole name, then the extension goes:
    // "BuildPlayer-Level1.sharedAssets" gives "BuildPlayer-Level1/".
    if (BeginsWith(fileName.c_str(), "BuildPlayer"))
        return DeletePathNameExtension(GetLastPathNameComponent(fileName)) + "/";
    return std::string();
}

std::string GetArchivePathForFile(const std::string& fileName)
{
    return "archive:/" + GetArchiveFolderForFile(fileName);
}

bool IsSerializedFilePath(const std::string& path)
{
    const std::string extension = GetPathNameExtension(path);
    return extension.empty() || extension == "assets" || extension == "sharedAssets";
}
