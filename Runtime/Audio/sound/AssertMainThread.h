#pragma once

// The sound layer runs on the main thread only. Called elsewhere it logs
// "Function <signature> may only be called from main thread!" and stops the program.
void AssertMainThread(const char* signature);
