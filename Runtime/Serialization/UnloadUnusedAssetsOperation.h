#pragma once

#include "Runtime/Serialization/AsyncOperation.h"

// Closes the serialized files nothing pins on the preload thread, then runs the unused-object
// collection on the main thread. No other background load runs until the collection is over.
class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    // A non-zero argument scans the managed heap too.
    explicit UnloadUnusedAssetsOperation(int argument) : m_Argument(argument) {}

    void Perform() override;
    void IntegrateMainThread() override;
    bool AllowsParallelIntegration() const override { return false; }

private:
    int m_Argument;
};

// Creates the operation, queued on the preload manager; the caller owns the returned reference.
UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(int argument);
