#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"

// For fuzz targets whose readers take files from disk.

// Starts the runtime and the file system the readers go through once, with the console silenced.
inline void StartFuzzRuntimeOnce()
{
    static const bool started = [] {
        SetConsoleHook([](int, const char*, va_list) { return 0; });
        RuntimeInitCallbacks::ExecuteInitializations();
        if (!IsFileSystemCreated())
            CreateFileSystem();
        return true;
    }();
    (void)started;
}

// A folder of the process's own under the temporary folder, removed with everything in it when
// the process ends.
inline const std::filesystem::path& FuzzScratchFolder()
{
    struct Folder
    {
        std::filesystem::path path;
        Folder()
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "zolva-fuzz-XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr)
                abort();
            path = pattern;
        }
        ~Folder()
        {
            std::error_code error;
            std::filesystem::remove_all(path, error);
        }
    };
    static const Folder folder;
    return folder.path;
}

// Writes the bytes as the whole file at path, making its folders; a failure ends the process, as
// the target would otherwise test nothing.
inline void WriteFuzzFile(const std::filesystem::path& path, const uint8_t* data, size_t size)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr || (size != 0 && fwrite(data, 1, size, file) != size))
        abort();
    fclose(file);
}
