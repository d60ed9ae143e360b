/*
 * Keeps the enabled lights in one circular intrusive list and picks the main light from it. The
 * list runs through nodes that the lights own, so adding and removing allocate nothing, and the
 * manager must unlink what is left before it goes. Queries walk the list through ForEach;
 * FindMainLight gathers directional candidates that way and lets PickMainLight score them.
 */
#include "Runtime/Lighting/LightManager.h"

#include <memory>

namespace
{
std::unique_ptr<LightManager> s_LightManager;
} // namespace

LightManager::LightManager()
{
    m_Head.MakeEmptyHead();
}

LightManager::~LightManager()
{
    // The lights outlive the manager only at shut-down; they must not point into it.
    while (!m_Head.IsEmptyHead())
        m_Head.next->Unlink();
}

void LightManager::AddLight(Light& light)
{
    // Unlinking first lets a listed light be added again; inserting before the head of a circular
    // list puts it at the end.
    LightListNode& node = light.GetListNode();
    node.Unlink();
    node.InsertBefore(m_Head);
}

void LightManager::RemoveLight(Light& light)
{
    light.GetListNode().Unlink();
}

std::vector<Light*> LightManager::GetLights(int type, int layer) const
{
    std::vector<Light*> lights;
    // The layer wraps to 0..31 because a shift by 32 or more is undefined; layer 33 tests bit 1.
    const uint32_t layerBit = 1u << (uint32_t(layer) & 31);
    ForEach([&](const Light& light) {
        if (light.GetType() == type && (light.GetCullingMask() & layerBit) != 0)
            lights.push_back(const_cast<Light*>(&light));
    });
    return lights;
}

int LightManager::GetLightCount() const
{
    int count = 0;
    ForEach([&](const Light&) { ++count; });
    return count;
}

void CreateLightManager()
{
    // A second call keeps the existing manager and its listed lights.
    if (s_LightManager == nullptr)
        s_LightManager = std::make_unique<LightManager>();
}

void DestroyLightManager()
{
    s_LightManager.reset();
}

LightManager* GetLightManagerPtr()
{
    return s_LightManager.get();
}

bool IsLightActiveForCamera(const Light& light, uint32_t cameraCullingMask)
{
    if (light.GetType() == Light::kArea)
        return false;
    if (light.IsActuallyLightmapped() && light.GetLightmapping() != Light::kLightmappingRealtimeAndBaked)
        return false;
    if ((light.GetCullingMask() & cameraCullingMask) == 0 || light.GetIntensity() < 0.001f)
        return false;
    return light.IsValidToRender();
}

float LightLuminance(const Light& light)
{
    const ColorRGBA& color = light.GetColor();
    return light.GetIntensity() * (0.3f * color.r + 0.59f * color.g + 0.11f * color.b);
}

Light* PickMainLight(Light* const* lights, size_t count)
{
    Light* best = nullptr;
    float bestScore = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        Light& light = *lights[i];
        if (light.GetRenderMode() == Light::kRenderNotImportant)
            continue;
        float score = LightLuminance(light);
        if (light.GetShadowType() != ShadowSettings::kNoShadows)
            score *= 16.0f;
        // The null test lets the first candidate win even with a score of 0. A shadowed white
        // light of intensity 1 scores 16 and beats an unshadowed one of intensity 10.
        if (best == nullptr || score > bestScore)
        {
            best = &light;
            bestScore = score;
        }
    }
    return best;
}

Light* FindMainLight(bool cameraTest)
{
    const LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr)
        return nullptr;
    // Without a candidate the count is 0 and the result null.
    std::vector<Light*> candidates;
    manager->ForEach([&](const Light& light) {
        if (light.GetType() == Light::kDirectional && (!cameraTest || IsLightActiveForCamera(light, 0xFFFFFFFFu)))
            candidates.push_back(const_cast<Light*>(&light));
    });
    return PickMainLight(candidates.data(), candidates.size());
}
