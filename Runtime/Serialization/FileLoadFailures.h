#pragma once

#include <string>
#include <vector>

#include "Runtime/ObjectModel/InstanceID.h"

// The files whose reading failed since the last look: a file that would not open, an object whose
// bytes did not match what its class reads, a read outside the file, a reference followed from
// inside a read, a missing resource image or managed assembly. Each failure has been logged where
// it happened; the start-up looks here to end the run naming the files it needs and could not load,
// instead of going on with what was read of them. Any thread may record.
void RecordFileLoadFailure(const std::string& path);
// The same for the file an object was read from; nothing for an object made at run time.
void RecordFileLoadFailureOf(InstanceID instanceID);
// The file names recorded since the last call, each once, in the order of their first failure;
// clears the record.
std::vector<std::string> TakeFileLoadFailures();

// The files that kept the last scene load from taking (its own file or the asset file it needs,
// with any other it failed to read), by name: kept for a run that ends because that scene did not
// load, to name them in its report. Each such load replaces them; taking them clears them.
void SetFailedSceneFiles(const std::vector<std::string>& paths);
std::vector<std::string> TakeFailedSceneFiles();
