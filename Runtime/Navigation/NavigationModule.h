#pragma once

class LoadedObjectQueue;

// The navigation module's part in the engine's start-up: its classes, and an after-load hook that
// merges the navigation data of additively loaded scenes into the active scene's settings.
void RegisterModuleClasses_Navigation();
void RegisterModuleCallbacks_Navigation();
void* NavigationModule_Initialize(void* previous);
void NavigationModule_OnObjectsLoaded(const char* path, LoadedObjectQueue& loaded, int loadMode);
