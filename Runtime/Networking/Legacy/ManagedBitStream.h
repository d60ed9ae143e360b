#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

class DeltaStatePacker;

// ZolvaEngine.BitStream holds the packer of one serialization pass in its first field; the
// field is cleared when the pass ends, so a script that keeps the object reaches nothing.
void SetManagedBitStreamPacker(ScriptingObject* stream, DeltaStatePacker* packer);
// Null for a stream whose pass is over.
DeltaStatePacker* GetManagedBitStreamPacker(ScriptingObject* stream);
