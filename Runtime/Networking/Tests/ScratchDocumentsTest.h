#pragma once

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "Runtime/CoreServices/Files/AssetBundleFileSystem.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Files/PlatformFolders.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"

// A file system (when the binary has none yet) and a documents folder of the test's own, and with
// it the download cache's root; both go away afterwards.
class ScratchDocumentsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = ScratchPath("zolva-webstream-XXXXXX");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Root = pattern;
        if (!IsFileSystemCreated())
        {
            CreateFileSystem();
            m_CreatedFileSystem = true;
        }
        SetPlatformFolder(kPlatformFolderDocuments, m_Root + "/documents");
        std::filesystem::create_directories(m_Root + "/documents");
    }

    void TearDown() override
    {
        SetPlatformFolder(kPlatformFolderDocuments, std::string());
        if (m_CreatedFileSystem)
        {
            DestroyAssetBundleFileSystem();
            DestroyFileSystem();
        }
        std::error_code error;
        std::filesystem::remove_all(m_Root, error);
    }

    std::string m_Root;
    bool m_CreatedFileSystem = false;
};
