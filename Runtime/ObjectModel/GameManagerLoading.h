#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/InstanceID.h"

class LoadedObjectQueue;
class Object;

// The manager loaders' view of the persistent manager, installed by the loading layer. Without
// it no file lists any object, so every project-wide manager is created from code and the
// loaded-object queue of a scene is not touched.
struct ManagerLoadingHooks
{
    // The persistent manager's loading lock (recursive).
    void (*lock)() = nullptr;
    void (*unlock)() = nullptr;
    // Appends the path ID and class ID of every object of the file whose class is registered.
    void (*getAllFileIDs)(const char* path, std::vector<int64_t>& pathIDs, std::vector<int32_t>& classIDs) = nullptr;
    // 0 when the path is unknown.
    InstanceID (*getInstanceIDFromPathAndFileID)(const char* path, int64_t pathID) = nullptr;
    // Persistent IDs continue at 10000 or above, run-time IDs at -10000 or below.
    void (*setInstanceIDFloors)() = nullptr;
    // Awakens one bucket of a scene's loaded objects with the mode; clears it.
    void (*integrateBucket)(LoadedObjectQueue& queue, int bucket, int awakeMode) = nullptr;
    void (*clearBucket)(LoadedObjectQueue& queue, int bucket) = nullptr;
};

void SetManagerLoadingHooks(const ManagerLoadingHooks& hooks);
const ManagerLoadingHooks& GetManagerLoadingHooks();

// One project-wide manager of a file.
struct ManagerListEntry
{
    int32_t classID;
    InstanceID instanceID;
};
using ManagerList = std::vector<ManagerListEntry>;

// The file's objects deriving from GlobalGameManager, sorted by class ID.
void CollectManagersFromFile(const char* path, ManagerList& list);
// The first manager of the class in the list, loaded when not yet live; null when absent.
Object* FindManagerOfClass(const ManagerList& list, int classID);

// The managers needed before graphics start: empty on success, else the failure text.
std::string PreloadGlobalGameManagers(const char* path);
// Seats slots 0-18 from the file, creating absent managers from code; empty on success, else
// the failure text.
std::string LoadGlobalGameManagers(const char* path);
// Re-seats every slot from the live managers; the problem report of slots 0-18, empty when all
// is well.
std::string ValidateGameManagers();

// Seats every slot from the live managers after a scene's objects were read, creating absent
// ones from code.
void CollectLevelGameManagersFromScene(LoadedObjectQueue& queue);
// Appends the instance ID of each seated per-scene manager, in slot order.
void CollectLevelGameManagers(std::vector<InstanceID>& list);
// Destroys every seated per-scene manager; their slots become null.
void DestroyLevelGameManagers();
