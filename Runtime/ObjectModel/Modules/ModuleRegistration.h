#pragma once

#include "Runtime/ObjectModel/Object.h"

// A module start-up or clean-up callback: takes the previous callback's result (or the tables
// block) and returns one, which nothing relies on.
using ModuleCallback = void* (*)(void* previous);

// The optional engine modules, in the order their classes register.
enum EngineModule
{
    kEngineModuleUI,
    kEngineModuleEmpty,
    kEngineModuleAnimation,
    kEngineModuleParticleSystem,
    kEngineModuleParticlesLegacy,
    kEngineModuleTerrain,
    kEngineModuleNavigation,
    kEngineModuleTerrainPhysics,
    kEngineModulePhysics,
    kEngineModulePhysics2D,
    kEngineModuleAudio,
    kEngineModuleTextRendering,
    kEngineModuleUmbra,
    kEngineModuleVR,
    kEngineModuleCount
};

// What a module brings to start-up: its class registration and its initialise and clean-up
// callbacks (which create and free its module-interface object). A module's subsystem fills it
// before the engine starts; a module left empty is not part of the build and registers nothing.
struct EngineModuleRegistration
{
    ClassCallback registerClasses = nullptr;
    ModuleCallback initialize = nullptr;
    ModuleCallback cleanup = nullptr;
};

void SetEngineModuleRegistration(EngineModule module, const EngineModuleRegistration& registration);

// The start-up and shut-down tables the modules fill; one block per process, made zero-filled on
// first use and freed at run-time shutdown. Entries fill from index 0 upward; a null entry is
// skipped when running. Main thread, during single-threaded start-up and shutdown.
struct ModuleCallbackTables
{
    enum
    {
        kEntryCount = 24
    };

    ModuleCallback initialize[kEntryCount];
    // Every module fills one entry with a callback that does nothing; nothing runs this table.
    ModuleCallback reserved[kEntryCount];
    ModuleCallback cleanup[kEntryCount];
    // Run once before the first initialisation; no module of this build fills it.
    ModuleCallback runOnce[kEntryCount];
    bool done;

    // First call only: registers the modules' callbacks, runs the pending run-time
    // initialisations and the run-once table.
    static void CallFourthTableOnce(ModuleCallbackTables& tables);
    // The engine's initialisation and clean-up steps: both run their table in index order.
    static void CallInitializeCallbacks();
    static void CallCleanupCallbacks();
};

ModuleCallbackTables& GetModuleCallbackTables();

// Calls each present module's class registration, in module order.
void RegisterModuleClasses();
// Puts each present module's callbacks at the first free entries of the tables: the UI's and the
// empty module's, then the project's module list (the UI a second time). A full table silently
// does not take the callback.
void RegisterModuleCallbacks();
