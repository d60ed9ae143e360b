#pragma once

// Once per process, on the thread that becomes the main thread: records it, installs the
// default allocators with its 1 MB temporary stack, then runs the start-up table.
void InitializeRuntime();
// Once, on the main thread, after InitializeRuntime: runs the start-up table's clean-ups in
// reverse, the allocators' final maintenance, and tears the allocators down (requests then
// go to the fallback heap).
void CleanupRuntime();
