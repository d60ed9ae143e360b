#include "Runtime/Cameras/Culling/GlobalCallbacks.h"

GlobalCallbacks& GetGlobalCallbacks()
{
    // Constant-initialised, so registrations from other static initialisers find it ready.
    static constinit GlobalCallbacks s_Callbacks;
    return s_Callbacks;
}
