#pragma once

// What the whole-engine fuzz targets share: the engine as the headless player starts it, with
// every class of the project registered, the managed runtime up and a GLES device on Mesa, on a
// scratch copy of a built bundle whose first scene is loaded. Each input is written into that data
// folder and loaded as a single-mode scene that is its own shared-assets file, so the one file goes
// through the preload path (its PreloadData's assets and the whole file as assets) and the scene
// path (game objects, components, behaviours with their managed fields, references into the
// bundle's own files), is integrated and awoken, and then runs for a few frames of the player
// loop. The bundle's first scene is loaded again after each input, which unloads what the input
// left and lets the next input reuse the file's name.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Classes/PlayerInterface/RegistrationLists.h"
#include "Platform/EGL/HeadlessGLESContext.h"
#include "Runtime/CoreServices/Files/PlatformFolders.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/RuntimeInitialize.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialization/LoadSceneOperation.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/PreloadManager.h"

namespace scenefuzz
{
inline int SilenceConsole(int, const char*, va_list)
{
    return 0;
}

inline void LoadSingleScene(const std::string& scene, const std::string& assets)
{
    LoadSceneOperation* operation = CreateLoadSceneOperation(scene, assets, -1, LoadSceneOperation::kSingle, true);
    GetPreloadManager().WaitForAllOperations();
    operation->Release();
}

// Any failure while starting ends the run: no input could be tried.
class Harness
{
public:
    // bundle: the built data folder to copy; name: the target's, for its messages; frames: player
    // loops run on each loaded input.
    Harness(const char* bundle, const char* name, int frames) : m_Name(name),
                                                                m_Frames(frames)
    {
        SetConsoleHook(&SilenceConsole);
        // The run's own temporary folder when it has one (a test's); else memory where the
        // machine has a memory file system: every input is written there and read back, and a disk
        // that other work keeps busy would make inputs look slow.
        const char* own = getenv("TMPDIR");
        std::string scratch = own != nullptr && *own != '\0'              ? ScratchPath("zolva-scene-fuzz-XXXXXX")
                              : std::filesystem::is_directory("/dev/shm") ? "/dev/shm/zolva-scene-fuzz-XXXXXX"
                                                                          : "/tmp/zolva-scene-fuzz-XXXXXX";
        if (mkdtemp(scratch.data()) == nullptr)
            Fail("no scratch folder");
        m_Scratch = scratch;
        m_Data = m_Scratch + "/Data";
        std::error_code error;
        std::filesystem::copy(bundle, m_Data, std::filesystem::copy_options::recursive, error);
        if (error)
            Fail("the bundle could not be copied");

        // Whatever the engine stores (preferences, program binaries, caches, temporary files)
        // stays in the scratch folder.
        for (int folder : {kPlatformFolderBundle, kPlatformFolderDocuments, kPlatformFolderCaches, kPlatformFolderTemporary})
            SetPlatformFolder(PlatformFolder(folder), m_Scratch);
        SetPlatformFolder(kPlatformFolderData, m_Data);
        InitializeRuntime();
        RegisterProjectLists();
        const std::string managed = m_Data + "/Managed";
        const char* argv[] = {name};
        if (!InitializeScriptingRuntime(managed.c_str(), managed.c_str(), 1, argv))
            Fail("no managed runtime");
        PlayerStartEngineNoGraphics(m_Data);

        if (!m_Context.Create(3) || !m_Context.MakeCurrent())
            Fail("no headless GLES context");
        GfxShellInterface shell = GetGfxShellInterface();
        shell.getSelectedRenderingAPI = [] { return 3; };
        shell.createContextGLES = [](int) { return true; };
        SetGfxShellInterface(&shell);
        PlayerStartEngineGraphics(nullptr);
        PlayerStartFirstScene();
    }

    ~Harness()
    {
        PlayerShutdown();
        std::error_code error;
        std::filesystem::remove_all(m_Scratch, error);
    }

    void Run(const uint8_t* data, size_t size)
    {
        {
            std::ofstream file(m_Data + "/" + kInputName, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
            if (!file)
                Fail("the input could not be written");
        }
        LoadSingleScene(kInputName, kInputName);
        RunFrames();
        LoadSingleScene("mainData", "sharedassets0.assets");
        GetPersistentManager().UnloadStream(kInputName, true);
    }

    // The bundle's first scene loaded again and run, for inputs that replace files it reads.
    void RunFirstScene() { RunBundleScene("mainData", "sharedassets0.assets"); }

    // One of the bundle's own scenes (its file and its shared-assets file) loaded and run.
    void RunBundleScene(const char* scene, const char* assets)
    {
        LoadSingleScene(scene, assets);
        RunFrames();
    }

    // The bundle's first scene loaded without running it: what the last scene left is unloaded.
    void UnloadToFirstScene() { LoadSingleScene("mainData", "sharedassets0.assets"); }

    // Where the engine keeps its caches and other files of its own, the bundle's copy among them.
    const std::string& GetScratchFolder() const { return m_Scratch; }

private:
    static constexpr const char* kInputName = "fuzzed.scene";

    // Batch mode: a quit a script asks for is left to the end of the run, not taken at once.
    void RunFrames()
    {
        for (int frame = 0; frame < m_Frames; ++frame)
            PlayerLoop(true, true);
    }

    [[noreturn]] void Fail(const char* what)
    {
        fprintf(stderr, "%s: %s: %s\n", m_Name, what, m_Context.GetFailureReason().c_str());
        abort();
    }

    const char* m_Name;
    int m_Frames;
    std::string m_Scratch;
    std::string m_Data;
    HeadlessGLESContext m_Context;
};
} // namespace scenefuzz
