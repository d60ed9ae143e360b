#pragma once

// The game-services framework is loaded at run time, as on devices that may lack it: opening it
// fails when the simulated service is unavailable, and only its known classes are found.
namespace GameKitFramework
{
// True when the framework at path could be loaded.
bool Load(const char* path);
// A token for the class of that name; null when the framework is not loaded or has no such class.
const void* ClassNamed(const char* name);
}
