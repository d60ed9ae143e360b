#include "Runtime/Cameras/RenderLoops/ImageFilters.h"

#include "Runtime/Cameras/RenderLoops/Blit.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"

namespace
{
enum
{
    kDefaultColorFormat = 7,
    kDefaultHDRColorFormat = 9,
    kDepthWithStencil = 2,
    kErrorMode = 1
};

// What a chain run shares with the blits its filters make; saved and restored around every run.
bool s_InsideFilter = false;
RenderTexture* s_ChainSource = nullptr;
RenderTexture* s_ChainDestination = nullptr;

bool CanRenderImageFilters()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.hasRenderToTexture && caps.npotRenderTextureSupport != 0;
}

// A pooled "ImageEffects Temp" of the current camera's pixel size; null when the pool has none.
RenderTexture* GetImageEffectsTemp(int depthFormat, bool hdr, int antiAliasing)
{
    TempRenderTextureManager* pool = GetTempRenderTextureManager();
    if (pool == nullptr)
        return nullptr;
    RenderTexture* texture = pool->GetTempBuffer(-1, -1, depthFormat, hdr ? kDefaultHDRColorFormat : kDefaultColorFormat, 0,
                                                 TempRenderTextureManager::kReadWriteDefault, antiAliasing);
    if (texture != nullptr)
    {
        texture->SetName("ImageEffects Temp");
        texture->CorrectVerticalTexelSize(true);
    }
    return texture;
}

void ReleaseTemp(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    if (TempRenderTextureManager* pool = GetTempRenderTextureManager())
        pool->ReleaseTempBuffer(texture);
}

int ComponentPosition(const Behaviour* component)
{
    const GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->GetComponentIndex(component) : -1;
}

bool SameSize(const RenderTexture& a, const RenderTexture& b)
{
    return a.GetDataWidth() == b.GetDataWidth() && a.GetDataHeight() == b.GetDataHeight();
}

// Whether depth can stand in for the active depth surface: another surface of the same size and
// sample count (no active depth counts as 0 x 0 with one sample).
bool CanSwapInDepth(const RenderSurfaceBase* depth, const RenderSurfaceBase* active)
{
    const int width = active != nullptr ? active->width : 0;
    const int height = active != nullptr ? active->height : 0;
    const int samples = active != nullptr ? active->samples : 1;
    return depth != active && depth->width == width && depth->height == height && depth->samples == samples;
}
} // namespace

bool GetImageFilterTargetSurfaces(RenderTexture* destination, RenderSurfaceBase*& color, RenderSurfaceBase*& depth)
{
    if (destination == nullptr)
    {
        GfxDevice& device = GetGfxDevice();
        color = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
        return true;
    }
    if (destination->EnsureCreated() == nullptr)
        return false;
    color = destination->GetColorSurface();
    const bool borrowsDepth = destination == s_ChainDestination && s_InsideFilter && s_ChainSource != nullptr &&
                              SameSize(*destination, *s_ChainSource);
    depth = borrowsDepth ? s_ChainSource->GetDepthSurface() : destination->GetDepthSurface();
    return true;
}

ImageFilters::~ImageFilters()
{
    ReleaseTemporaries();
}

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    dynamic_array<ImageFilter>& list = filter.opaque ? m_OpaqueFilters : m_FinalFilters;
    const int position = ComponentPosition(filter.component);
    size_t insertAt = 0;
    for (size_t i = list.size(); i > 0; --i)
    {
        if (ComponentPosition(list[i - 1].component) <= position)
        {
            insertAt = i;
            break;
        }
    }
    list.insert(list.begin() + insertAt, filter);
}

void ImageFilters::RemoveImageFilter(const ImageFilter& filter)
{
    for (dynamic_array<ImageFilter>* list : {&m_OpaqueFilters, &m_FinalFilters})
    {
        for (size_t i = list->size(); i > 0; --i)
        {
            const ImageFilter& entry = (*list)[i - 1];
            if (entry.component == filter.component && entry.render == filter.render)
                list->erase(list->begin() + (i - 1));
        }
    }
}

void ImageFilters::ReleaseTemporaries()
{
    if (m_FinalTarget == m_FirstTemp || m_FinalTarget == m_SecondTemp)
        m_FinalTarget = nullptr;
    ReleaseTemp(m_FirstTemp);
    ReleaseTemp(m_SecondTemp);
    m_FirstTemp = m_SecondTemp = nullptr;
}

void ImageFilters::Prepare(bool needsIntermediate, bool hdr, int antiAliasing)
{
    // A render whose final chain did not run (its camera was switched off meanwhile) left them;
    // what the last render's chains wrote to may be gone by now.
    ReleaseTemporaries();
    m_FinalTarget = nullptr;
    if (!HasFilters() && !needsIntermediate)
        return;
    if (!CanRenderImageFilters())
    {
        LogMessageOnce("can't use image filters (npot-RT are not supported or RT are disabled completely)", kErrorMode, 0);
        return;
    }
    m_FirstTemp = GetImageEffectsTemp(kDepthWithStencil, hdr, antiAliasing);
    bool secondHDR = hdr;
    for (const ImageFilter& filter : m_OpaqueFilters)
        secondHDR = secondHDR && !filter.transformsToLDR;
    m_SecondTemp = GetImageEffectsTemp(0, secondHDR, antiAliasing);
}

RenderTexture* ImageFilters::PickSourceTexture(bool needsIntermediate, bool finalPass) const
{
    if (m_OpaqueFilters.empty() || (m_FinalFilters.empty() && !needsIntermediate) || (finalPass && !needsIntermediate))
        return m_FirstTemp;
    return m_SecondTemp;
}

namespace
{
// The chain's source and destination for its filters' blits while the chain runs, and what was set
// before put back when it ends, however it ends: a filter's render may run another chain inside.
class ChainScope
{
public:
    ChainScope(RenderTexture* source, RenderTexture* destination)
        : m_SavedInsideFilter(s_InsideFilter),
          m_SavedSource(s_ChainSource),
          m_SavedDestination(s_ChainDestination)
    {
        s_InsideFilter = false;
        s_ChainSource = source;
        s_ChainDestination = destination;
    }
    ~ChainScope()
    {
        s_InsideFilter = m_SavedInsideFilter;
        s_ChainSource = m_SavedSource;
        s_ChainDestination = m_SavedDestination;
    }
    ChainScope(const ChainScope&) = delete;
    ChainScope& operator=(const ChainScope&) = delete;

private:
    const bool m_SavedInsideFilter;
    RenderTexture* const m_SavedSource;
    RenderTexture* const m_SavedDestination;
};

// After the chain, the scene's depth is attached again under the active colour target where the
// two can be used together.
void SwapInSceneDepth(GfxDevice& device)
{
    if (s_ChainSource != nullptr && s_ChainDestination != nullptr)
    {
        RenderSurfaceBase* sceneDepth = s_ChainSource->GetDepthSurface();
        RenderSurfaceBase* activeDepth = device.GetActiveRenderDepthSurface();
        if (sceneDepth != nullptr && CanSwapInDepth(sceneDepth, activeDepth))
        {
            RenderSurfaceBase* activeColor = device.GetActiveRenderColorSurface(0);
            RenderTexture::SetActiveTargets(1, &activeColor, sceneDepth, s_ChainDestination, 0, -1, 0);
        }
    }
}
} // namespace

bool ImageFilters::Run(const Object& owner, RenderTexture* destination, bool needsIntermediate, bool opaquePass, bool direct, bool hdr)
{
    if (!CanRenderImageFilters())
        return true;
    GfxDevice& device = GetGfxDevice();
    m_FinalTarget = RenderTexture::GetActive();

    RenderTexture* source;
    RenderTexture* passDestination = destination;
    if (opaquePass)
    {
        source = m_FirstTemp;
        if ((!m_FinalFilters.empty() && !direct) || needsIntermediate)
            passDestination = m_SecondTemp;
    }
    else
    {
        const bool fromSecond = !m_OpaqueFilters.empty() && (!m_FinalFilters.empty() || needsIntermediate) &&
                                (!direct || needsIntermediate);
        source = fromSecond ? m_SecondTemp : m_FirstTemp;
    }

    const ChainScope chain(source, passDestination);

    // A callback may add or remove filters: the chain runs over the list as it was, and looks each
    // filter's component up again by ID, for a callback may also destroy components at once.
    const dynamic_array<ImageFilter> filters(opaquePass ? m_OpaqueFilters : m_FinalFilters);
    dynamic_array<InstanceID> componentIDs(filters.size(), kMemDynamicArray);
    for (size_t i = 0; i < filters.size(); ++i)
        componentIDs[i] = filters[i].component != nullptr ? filters[i].component->GetInstanceID() : 0;
    const InstanceID ownerID = owner.GetInstanceID();

    bool chainHDR = hdr;
    RenderTexture* spare = nullptr;
    // The chain's own textures go back; the set's temporaries and the pass destination are not its.
    const auto releaseChainTextures = [&](const RenderTexture* firstTemp, const RenderTexture* secondTemp) {
        for (RenderTexture* texture : {spare, source})
        {
            if (texture != nullptr && texture != firstTemp && texture != secondTemp && texture != passDestination &&
                texture != destination)
                ReleaseTemp(texture);
        }
    };
    bool drew = false;
    for (size_t i = 0; i < filters.size(); ++i)
    {
        const ImageFilter& filter = filters[i];
        if (filter.component != nullptr && FindLiveObject(componentIDs[i]) != filter.component)
            continue;
        RenderTexture* target = passDestination;
        if (i + 1 < filters.size())
        {
            if (filter.transformsToLDR && chainHDR)
            {
                RenderTexture* ldr = GetImageEffectsTemp(0, false, 1);
                if (spare == m_FirstTemp && spare != nullptr)
                    m_FirstTemp = ldr;
                else if (spare == m_SecondTemp && spare != nullptr)
                    m_SecondTemp = ldr;
                ReleaseTemp(spare);
                spare = ldr;
                chainHDR = false;
            }
            if (spare == nullptr)
                spare = GetImageEffectsTemp(0, chainHDR, 1);
            target = spare;
        }

        s_InsideFilter = true;
        RenderSurfaceBase* color = nullptr;
        RenderSurfaceBase* depth = nullptr;
        if (!GetImageFilterTargetSurfaces(target, color, depth))
        {
            s_InsideFilter = false;
            continue;
        }
        if (color != nullptr && !color->backBuffer)
            device.DiscardContents(color);
        const bool keepsDepth = s_ChainSource != nullptr &&
                                (depth == s_ChainSource->GetDepthSurface() || depth == device.GetBackBufferDepthSurface());
        if (depth != nullptr && !keepsDepth)
            device.DiscardContents(depth);

        const RenderTexture* const firstTemp = m_FirstTemp;
        const RenderTexture* const secondTemp = m_SecondTemp;
        filter.render(filter.component, source, target);
        s_InsideFilter = false;
        if (FindLiveObject(ownerID) != &owner)
        {
            // The owner gave the set's temporaries back when it was destroyed.
            releaseChainTextures(firstTemp, secondTemp);
            return false;
        }
        drew = true;

        if (hdr && filter.transformsToLDR && !chainHDR && source != nullptr)
        {
            if (source == m_FirstTemp)
                m_FirstTemp = nullptr;
            else if (source == m_SecondTemp)
                m_SecondTemp = nullptr;
            ReleaseTemp(source);
            source = nullptr;
        }
        if (source != nullptr)
            source->CorrectVerticalTexelSize(true);
        // After the last filter the spare and the source it read are what the chain gives back.
        if (i + 1 < filters.size())
        {
            RenderTexture* previous = source;
            source = target;
            spare = previous;
        }
    }

    bool copied = false;
    if (!opaquePass && filters.empty() && needsIntermediate)
    {
        BlitCopy(source, passDestination, GetShaderGlobalState());
        copied = true;
    }

    SwapInSceneDepth(device);

    if (drew || copied)
        m_FinalTarget = passDestination;

    releaseChainTextures(m_FirstTemp, m_SecondTemp);
    if (!opaquePass)
        ReleaseTemporaries();

    return true;
}
