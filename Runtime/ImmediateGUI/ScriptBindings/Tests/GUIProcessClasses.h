#pragma once

#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/Tests/ScriptingTestClasses.h"
#include "Runtime/Serialization/Tests/TestEngine.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"

// What a GUI test or benchmark process starts before its managed runtime: the runtime's start-up
// callbacks, the file system, the scripting bridge's classes, those of the default skin's
// resources (textures, shaders, materials, fonts) and meshes, which hold the text module's
// generated glyphs, with the message matrix built.
inline void StartGUIProcessClasses()
{
    Thread::InitMainThreadID();
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    CreateFileSystem();
    StartTestEngineClasses([] {
        InstallScriptingTestClasses();
        Texture::InstallClassCallbacks();
        Texture2D::InstallClassCallbacks();
        Shader::InstallClassCallbacks();
        Material::InstallClassCallbacks();
        TextRendering::Font::InstallClassCallbacks();
        Mesh::InstallClassCallbacks();
    });
}

// Undoes StartGUIProcessClasses; call after the managed runtime has stopped.
inline void StopGUIProcessClasses()
{
    StopTestEngineClasses();
    DestroyFileSystem();
    RuntimeInitCallbacks::ExecuteCleanup();
}
