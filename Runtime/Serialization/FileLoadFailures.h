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
