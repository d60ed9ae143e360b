#pragma once

// Native releases asked for by managed finalizers. Finalizers run on the runtime's finalizer thread,
// where engine state must not be touched, so a release asked for off the main thread is queued and
// run on the main thread; one asked for on the main thread runs at once.

using NativeReleaseFunction = void (*)(void* object);

// Releases object with release on the main thread: now when called there, else at the next
// ProcessDeferredNativeReleases. Any thread; never throws.
void ReleaseOnMainThread(NativeReleaseFunction release, void* object) noexcept;

// Runs the queued releases in the order they were asked for. Main thread only; the player calls it
// once per frame.
void ProcessDeferredNativeReleases();
