// A library for the memory tests whose constructor calls back into the process that loads it, while
// the dynamic loader holds its lock: ZOLVA_LOADER_LOCK_PROBE_HOOK gives the callback's address in hex.
#include <stdint.h>
#include <stdlib.h>

__attribute__((constructor)) static void RunProbeHook(void)
{
    const char* text = getenv("ZOLVA_LOADER_LOCK_PROBE_HOOK");
    if (text == NULL)
        return;
    void (*hook)(void) = (void (*)(void))(uintptr_t)strtoull(text, NULL, 16);
    if (hook != NULL)
        hook();
}
