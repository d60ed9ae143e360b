#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"

#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"

namespace
{
void* DoNothing(void* previous)
{
    return previous;
}

// The empty module is always part of the build: no classes, callbacks that do nothing.
EngineModuleRegistration s_Modules[kEngineModuleCount] = {{}, {nullptr, &DoNothing, &DoNothing}};
ModuleCallbackTables* s_Tables = nullptr;

void FreeTables(void*)
{
    ZOLVA_FREE(kMemManager, s_Tables);
    s_Tables = nullptr;
}

RuntimeInitCallbacks::Registration s_TablesCleanup(nullptr, FreeTables, 0);

// The project's module list, after the UI's and the empty module's own registrations.
const EngineModule kProjectModules[] = {kEngineModuleNavigation, kEngineModuleAnimation, kEngineModuleAudio,
                                        kEngineModuleParticleSystem, kEngineModuleParticlesLegacy, kEngineModulePhysics,
                                        kEngineModulePhysics2D, kEngineModuleTerrain, kEngineModuleTerrainPhysics,
                                        kEngineModuleTextRendering, kEngineModuleUI, kEngineModuleUmbra,
                                        kEngineModuleVR};

void PutAtFirstFreeEntry(ModuleCallback (&table)[ModuleCallbackTables::kEntryCount], ModuleCallback callback)
{
    for (ModuleCallback& entry : table)
    {
        if (entry == nullptr)
        {
            entry = callback;
            return;
        }
    }
}

void RegisterCallbacksOf(EngineModule module)
{
    const EngineModuleRegistration& registration = s_Modules[module];
    if (registration.initialize == nullptr && registration.cleanup == nullptr)
        return;
    // A missing half still takes its entry, so that a module sits at the same index in both tables.
    ModuleCallbackTables& tables = GetModuleCallbackTables();
    PutAtFirstFreeEntry(tables.reserved, &DoNothing);
    PutAtFirstFreeEntry(tables.initialize, registration.initialize != nullptr ? registration.initialize : &DoNothing);
    PutAtFirstFreeEntry(tables.cleanup, registration.cleanup != nullptr ? registration.cleanup : &DoNothing);
}

void RunTable(ModuleCallback (&table)[ModuleCallbackTables::kEntryCount], void* first)
{
    void* result = first;
    for (ModuleCallback entry : table)
    {
        if (entry != nullptr)
            result = entry(result);
    }
}
} // namespace

void SetEngineModuleRegistration(EngineModule module, const EngineModuleRegistration& registration)
{
    if (module >= 0 && module < kEngineModuleCount)
        s_Modules[module] = registration;
}

ModuleCallbackTables& GetModuleCallbackTables()
{
    if (s_Tables == nullptr)
    {
        s_Tables = static_cast<ModuleCallbackTables*>(ZOLVA_MALLOC_ALIGNED(kMemManager, sizeof(ModuleCallbackTables), 16));
        memset(s_Tables, 0, sizeof(ModuleCallbackTables));
    }
    return *s_Tables;
}

void RegisterModuleClasses()
{
    for (const EngineModuleRegistration& module : s_Modules)
    {
        if (module.registerClasses != nullptr)
            module.registerClasses();
    }
}

void RegisterModuleCallbacks()
{
    RegisterCallbacksOf(kEngineModuleUI);
    RegisterCallbacksOf(kEngineModuleEmpty);
    for (EngineModule module : kProjectModules)
        RegisterCallbacksOf(module);
}

void ModuleCallbackTables::CallFourthTableOnce(ModuleCallbackTables& tables)
{
    if (tables.done)
        return;
    RegisterModuleCallbacks();
    RuntimeInitCallbacks::ExecuteInitializations();
    for (ModuleCallback entry : tables.runOnce)
    {
        if (entry != nullptr)
            entry(&tables);
    }
    tables.done = true;
}

void ModuleCallbackTables::CallInitializeCallbacks()
{
    ModuleCallbackTables& tables = GetModuleCallbackTables();
    CallFourthTableOnce(tables);
    RunTable(tables.initialize, &tables);
}

void ModuleCallbackTables::CallCleanupCallbacks()
{
    ModuleCallbackTables& tables = GetModuleCallbackTables();
    CallFourthTableOnce(tables);
    // Same index order as initialisation, not reversed.
    RunTable(tables.cleanup, &tables);
}
