/*
 * Sets up a separate scratch folder and a new FileSystem for a test, and points each platform
 * folder below that root without creating it. Tests use the helpers to prepare and inspect the
 * disk through the standard library, apart from the code under test. TearDown also drops the
 * archive redirects and clears the platform folders, since both would outlive the test.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "Runtime/CoreServices/Files/AssetBundleFileSystem.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Files/PlatformFolders.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"

// A fresh file system and an empty scratch folder per test; both go away afterwards.
class FileSystemTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = ScratchPath("zolva-files-XXXXXX");
        // mkdtemp replaces the X's in place, so the root is taken from the string afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Root = pattern;
        CreateFileSystem();
        for (int folder = 0; folder < kPlatformFolderCount; ++folder)
            SetPlatformFolder(PlatformFolder(folder), Path("platform" + std::to_string(folder)));
    }

    void TearDown() override
    {
        DestroyAssetBundleFileSystem();
        DestroyFileSystem();
        for (int folder = 0; folder < kPlatformFolderCount; ++folder)
            SetPlatformFolder(PlatformFolder(folder), std::string());
        std::error_code error;
        std::filesystem::remove_all(m_Root, error);
    }

    std::string Path(const std::string& relative) const { return m_Root + "/" + relative; }

    void WriteDiskFile(const std::string& relative, const std::string& contents) const
    {
        std::ofstream(Path(relative), std::ios::binary) << contents;
    }

    // A missing file also reads as an empty string.
    std::string ReadDiskFile(const std::string& relative) const
    {
        std::ifstream stream(Path(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }

    // Looks at the link itself, so a dangling link still exists.
    bool DiskExists(const std::string& relative) const
    {
        return std::filesystem::exists(std::filesystem::symlink_status(Path(relative)));
    }

    std::string m_Root;
};
