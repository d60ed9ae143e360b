#pragma once

#include <string>

// Where the files of a downloaded bundle appear under "archive:/": a "CustomAssetBundle…" or
// "CAB…" file in a folder of its own name, a "BuildPlayer…" file in the folder of its last path
// component without extension, anything else at the archive's root ("" / "archive:/" alone).
// Prefixes are case-sensitive.
std::string GetArchiveFolderForFile(const std::string& fileName);
std::string GetArchivePathForFile(const std::string& fileName);

// Whether a file of a download is a serialized file: its extension is empty, "assets" or
// "sharedAssets", exactly.
bool IsSerializedFilePath(const std::string& path);
