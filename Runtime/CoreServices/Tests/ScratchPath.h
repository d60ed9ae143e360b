#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// A path beneath the temporary folder the test runs with: $TMPDIR, a folder of the test's own that
// CTest makes and removes around the suite, else /tmp. For mkdtemp and mkstemp the name ends in
// "XXXXXX".
inline std::string ScratchPath(const std::string& name)
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/" + name;
}

// A folder of the process's own beneath ScratchPath, made at the first call and removed with
// everything in it when the process exits; empty when it cannot be made.
inline const std::string& ProcessScratchFolder()
{
    static const std::string folder = [] {
        std::string pattern = ScratchPath("zolva-process-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr)
            return std::string();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ProcessScratchFolder(), ignored);
        });
        return pattern;
    }();
    return folder;
}
