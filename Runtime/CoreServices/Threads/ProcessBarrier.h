#pragma once

// A full memory barrier run on every running thread of the process, through the kernel's
// expedited membarrier, for lock-free code whose rare side pays for the ordering its common side
// leaves out.
//
// The process registers for the barrier once. While it has a single thread the kernel registers
// it at once; once other threads run, registering first waits for a scheduler grace period on
// every CPU, tens of milliseconds on a busy machine. A program therefore registers in its main
// function before it starts a thread.
void RegisterProcessBarrier();

// Registers on the first call (see above); false where the kernel offers no such barrier.
bool ProcessBarrierAvailable();

// Only after ProcessBarrierAvailable() returned true. Where the kernel refuses the barrier to the
// process as not registered, it registers again and runs it.
void BarrierOnEveryThread();
