#pragma once

// Once per process, on the thread that becomes the main thread: records it, installs the
// default allocators with its 1 MB temporary stack, creates the file system, then runs the
// start-up table, so every initialiser finds the file system in place.
void InitializeRuntime();
// Once, on the main thread, after InitializeRuntime: runs the start-up table's clean-ups in
// reverse while the file system still exists, destroys the file system and resets the current
// directory, then runs the allocators' final maintenance and tears the allocators down
// (requests then go to the fallback heap).
void CleanupRuntime();
