#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

// Reachability scan of the managed heap, used to find which managed wrappers are still referenced when
// unused assets are unloaded. The runtime offers no heap walk, so the scan follows its metadata: static
// fields of every class of every loaded assembly, then the reference fields of each object reached
// (embedded structs included) and the elements of arrays.
//
// What it cannot see: references held only on native stacks or in registers, GC handles, thread-static
// and context-static fields, statics of generic class instantiations, references stored as IntPtr or
// other unmanaged values, and objects kept only by the runtime itself (finalizer queue, interned strings).

struct ScriptingLivenessState;

// Called once per reached object whose class derives from the scan's class.
using ScriptingLivenessCallback = void (*)(ScriptingObject* object, void* userData);

// Starts a scan reporting at most maxCount objects of klass (and its subclasses). The state is owned by
// the caller until ScriptingLivenessFinish. Main thread only, with no managed code running meanwhile.
ScriptingLivenessState* ScriptingLivenessBegin(ScriptingClass* klass, int maxCount, ScriptingLivenessCallback callback, void* userData);
// Marks from the static fields of every loaded class.
void ScriptingLivenessScanStatics(ScriptingLivenessState* state);
// Marks from one object; objects already reached by this scan are not reported again.
void ScriptingLivenessScanFromRoot(ScriptingObject* root, ScriptingLivenessState* state);
// Frees the state.
void ScriptingLivenessFinish(ScriptingLivenessState* state);
