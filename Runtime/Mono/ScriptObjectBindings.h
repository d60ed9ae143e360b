#pragma once

// The internal calls of ZolvaEngine.MonoBehaviour's coroutines and Invoke, ZolvaEngine.Coroutine and
// ZolvaEngine.ScriptableObject. Registers them with the managed runtime (now when it runs, else when
// it starts); registering again replaces them.
void RegisterScriptObjectBindings();
