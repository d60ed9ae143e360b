#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

// Written only during single-threaded start-up and shutdown; readers see stable pointers.
#define ZOLVA_DEFINE_MODULE_INTERFACE(Type, Name) \
    namespace                                     \
    {                                             \
    Type* g_##Name = nullptr;                     \
    }                                             \
    Type* Get##Name() { return g_##Name; }        \
    void Set##Name(Type* instance) { g_##Name = instance; }
ZOLVA_MODULE_INTERFACES(ZOLVA_DEFINE_MODULE_INTERFACE)
#undef ZOLVA_DEFINE_MODULE_INTERFACE

GISceneManagerClient* GetGISceneManagerClient()
{
    return nullptr;
}

FrameLoopHook* GetFrameLoopHook()
{
    return nullptr;
}
