/*
 * Runs the collection as a queued preload operation: Perform drops unused file streams first, then
 * IntegrateMainThread deletes unreachable objects and reports full progress. The argument given at
 * creation decides whether managed memory is scanned.
 */
#include "Runtime/Serialization/UnloadUnusedAssetsOperation.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/PreloadManager.h"
#include "Runtime/Serialization/UnloadUnusedAssets.h"

void UnloadUnusedAssetsOperation::Perform()
{
    GetPersistentManager().UnloadUnusedStreams();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    UnloadUnusedObjects(m_Argument != 0);
    m_Progress = 1.0f;
}

UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(int argument)
{
    UnloadUnusedAssetsOperation* operation = ZOLVA_NEW(UnloadUnusedAssetsOperation, kMemSerialization)(argument);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}
