#pragma once

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/ObjectModel/InstanceID.h"

// How the rest of the engine reaches the realtime-GI runtime (GetIEnlighten, null when the GI
// module is not running; every caller tests it). Main thread only.
class IEnlighten
{
public:
    // A renderer's emissive colour changed at run time (gamma space): it reaches the GI kit with the
    // next update. False when the renderer (0 for none) is in no loaded GI system or the kit refuses.
    virtual bool UpdateEmission(InstanceID renderer, const ColorRGBA& color) = 0;
    // The renderer's materials changed: its system's albedo and emission are rendered again at the
    // next update. False when the renderer is in no loaded GI system.
    virtual bool UpdateMaterials(InstanceID renderer) = 0;

protected:
    ~IEnlighten() = default;
};
