#pragma once

#include <cstdint>
#include <functional>

// Results of the game services wait here for the main thread, which takes one per frame near the
// frame's end. An entry names a static method of the managed platform class and its argument, or
// carries native work that must run on the main thread (textures are made there).
enum : int32_t
{
    kGameCenterNoArgument = -1000
};

// The method name is a constant, never freed.
void QueueGameCenterCallback(const char* method, int32_t argument = kGameCenterNoArgument);
void QueueGameCenterMainThreadWork(std::function<void()> work);
// Delivers the oldest entry, if any. The queue's mutex is held during the managed call, so a
// callback may queue further entries (recursive mutex).
void DeliverGameCenterCallback();
// Entries waiting; tests read it.
size_t GameCenterCallbackCount();
// Drops every entry (tests, and shut-down).
void ClearGameCenterCallbacks();
