#pragma once

#include <cstdlib>

#include "Classes/PlayerInterface/EngineCalls.h"
#include "Classes/PlayerInterface/PlayerShellEngine.h"
#include "Classes/ZolvaAppController.h"
#include "Platform/Foundation/Bundle.h"
#include "Runtime/CoreServices/Files/PlatformFolders.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"

// Starts the shell and the managed runtime over a bundle folder (the one holding "Data") as
// zolva-player does, with the documents folder in a scratch place. Once per process: the tests
// that run the player do it in a child process of their own.
inline void StartShellRuntimeOverBundle(const char* bundleFolder)
{
    setenv("XDG_DATA_HOME", ProcessScratchFolder().c_str(), 1);
    // The runtime keeps the arguments for the life of the process.
    static char name[] = "ShellTests";
    static char* argv[] = {name, nullptr};
    ZolvaInitShell();
    InstallPlayerShellEngine();
    ZolvaStartRuntime(1, argv);
    Bundle::Main().Open(bundleFolder);
    SetPlatformFolder(kPlatformFolderBundle, Bundle::Main().GetPath());
}
