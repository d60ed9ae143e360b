#include "Runtime/Lighting/RealtimeGI/AtlasedSystem.h"

AtlasedSystem* CreateAtlasedSystem()
{
    return GIKit::New<AtlasedSystem>("Runtime/Lighting/RealtimeGI/AtlasedSystem", __LINE__, "AtlasedSystem");
}
