#pragma once

#include <functional>

// The main thread's run loop as seen from Foundation: work posted here, from any thread, runs on
// the main thread at a later turn, in posting order. The application installs the queue that
// runs it (the shared UIApplication does when it is first used).
using MainRunLoopQueue = void (*)(std::function<void()> work);
// Installing null ends the run loop: the call returns once no post is on its way into the old
// queue, and later posts are dropped.
void SetMainRunLoopQueue(MainRunLoopQueue queue);

bool IsMainRunLoopInstalled();
// False, with the work dropped, when no queue is installed.
bool PostToMainRunLoop(std::function<void()> work);
