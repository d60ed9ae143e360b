#include "Runtime/Mono/ScriptBindings/ScriptingCulture.h"

#include <cstdlib>

void UseInvariantCultureForScripts()
{
    // The runtime maps the "C" locale to the invariant culture; LC_ALL overrides LANG and LC_*.
    setenv("LC_ALL", "C", 1);
}
