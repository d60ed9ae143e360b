#pragma once

#include "Runtime/CoreServices/Memory/DynamicArray.h"

class Behaviour;
class Object;
class RenderTexture;
struct RenderSurfaceBase;

// One post-processing step of a camera: a component's callback that draws source into destination
// (null: the back buffer). The component is borrowed: it removes its filter before it goes.
struct ImageFilter
{
    using RenderFunction = void (*)(Behaviour* component, RenderTexture* source, RenderTexture* destination);

    Behaviour* component = nullptr;
    RenderFunction render = nullptr;
    // The callback writes low dynamic range whatever it reads.
    bool transformsToLDR = false;
    // Runs right after the opaque objects instead of after everything.
    bool opaque = false;
};

// A camera's image filters, kept in its render loop: the opaque-only and the final chains, each in
// the order of the components on the camera's game object, and the two pooled "ImageEffects Temp"
// textures a render draws through (the first with a depth buffer), which live from Prepare to the
// end of the final chain. Main thread.
class ImageFilters
{
public:
    ImageFilters() = default;
    ~ImageFilters();
    ImageFilters(const ImageFilters&) = delete;
    ImageFilters& operator=(const ImageFilters&) = delete;

    // Inserted after the filters whose components come at or before the new one's position.
    void AddImageFilter(const ImageFilter& filter);
    // Removes every entry of that component and callback from both chains.
    void RemoveImageFilter(const ImageFilter& filter);

    bool HasFilters() const { return !m_OpaqueFilters.empty() || !m_FinalFilters.empty(); }
    const dynamic_array<ImageFilter>& GetOpaqueFilters() const { return m_OpaqueFilters; }
    const dynamic_array<ImageFilter>& GetFinalFilters() const { return m_FinalFilters; }

    // Before a camera renders, with filters or an intermediate target needed: the two temporaries
    // at the current camera's pixel size. Without non-power-of-two render textures an error is
    // logged once and there are none. Temporaries a render left behind go back to the pool first.
    void Prepare(bool needsIntermediate, bool hdr, int antiAliasing);
    RenderTexture* GetTempWithDepth() const { return m_FirstTemp; }
    RenderTexture* GetFinalTarget() const { return m_FinalTarget; }
    // The temporary that holds the picture going into the opaque-only (finalPass false) or the
    // final chain.
    RenderTexture* PickSourceTexture(bool needsIntermediate, bool finalPass) const;
    // Runs the opaque-only or the final chain into destination. direct: the camera drew straight
    // into its target and the picture was grabbed into the chain's source. The final chain gives
    // both temporaries back. owner: the camera whose render loop holds this set. A filter may
    // destroy any component at once, the owner too: filters destroyed before their turn are
    // skipped, and false means the owner is gone, and this set with it (the chain stopped there,
    // and nothing of the set or the camera may be touched).
    bool Run(const Object& owner, RenderTexture* destination, bool needsIntermediate, bool opaquePass, bool direct, bool hdr);
    // Gives the temporaries back to the pool; the final chain does it at the end of a render, and
    // so must whoever replaces the pool while a render's temporaries are out.
    void ReleaseTemporaries();

private:
    dynamic_array<ImageFilter> m_OpaqueFilters;
    dynamic_array<ImageFilter> m_FinalFilters;
    RenderTexture* m_FirstTemp = nullptr;
    RenderTexture* m_SecondTemp = nullptr;
    RenderTexture* m_FinalTarget = nullptr;
};

// The surfaces a filter or a blit draws into for destination (null: the back buffer's). While a
// filter runs, the chain's destination of the chain source's size borrows the chain source's depth,
// so drawing after the chain still tests against the scene. False when destination cannot be created.
bool GetImageFilterTargetSurfaces(RenderTexture* destination, RenderSurfaceBase*& color, RenderSurfaceBase*& depth);
