/*
 * Lists the active probes, runs their queued render steps and tells each renderer which two
 * reflections to use and how to blend them. Update queues the every-frame probes, rebuilds flat
 * arrays from the probe list and then runs steps; FindProbesForObject reads only those arrays and
 * the default entry, so it sees probes as of the last rebuild or texture update. The manager
 * points at probes without owning them, but owns the render-texture pairs, which it lends out and
 * takes back through their free flag. Queued steps hold plain probe pointers, so a probe must be
 * removed before it is destroyed.
 */
#include "Runtime/Lighting/ReflectionProbes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/SpookyHash.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Lighting/CubeTexturePasses.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Modules/ITerrainManager.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TextureDecodeValues.h"

namespace
{
// Null before creation and after destruction, so callers test the getter's result.
ReflectionProbes* s_Manager = nullptr;

// Serves as the floor for volumes, so that flat boxes still count and divisions stay finite, and
// as the threshold for telling two weights apart.
const float kMinWeight = 0.00001f;
// The terrain component's class, whose module lies above lighting.
const int kTerrainClassID = 218;

// A probe that competes for one renderer: index points into the cube arrays, weight is the volume
// shared with the renderer's bounds, and distance is squared, which is enough for comparing.
struct Candidate
{
    size_t index;
    float weight;
    int importance;
    float distance;
};

// Higher importance first, then clearly larger coverage, then the nearer box centre.
bool ComesBefore(const Candidate& a, const Candidate& b)
{
    if (a.importance != b.importance)
        return a.importance > b.importance;
    // Compared squared, so weights must differ by more than about 0.0032 to decide: 2.0 against
    // 2.001 counts as a tie and goes to the nearer box.
    const float difference = a.weight - b.weight;
    if (difference * difference > kMinWeight)
        return a.weight > b.weight;
    return a.distance < b.distance;
}

// The texture's decode values with the probe's intensity; the stored colour space counts only
// in a linear project.
Vector4f DecodeValues(const Texture* texture, float intensity)
{
    if (texture == nullptr)
        return GetTextureDecodeValues(0, 0, intensity);
    const int colorSpace = GetActiveColorSpace() == 1 ? texture->GetStoredColorSpace() : 0;
    return GetTextureDecodeValues(texture->GetUsageMode(), colorSpace, intensity);
}

// What a texture instance ID stands for in the arrays: itself, else the black cube.
const Texture* TextureOrBlackCube(InstanceID id)
{
    if (id != 0)
    {
        if (const Texture* texture = PPtr<Texture>(id).Resolve())
            return texture;
    }
    // Also reached when the ID's object no longer exists. The result can still be null, which
    // callers turn into texture ID 0.
    return GetBlackCubeTexture();
}

// -1 when the boxes do not touch, else their common volume (at least kMinWeight).
float IntersectionVolume(const Vector3f& minA, const Vector3f& maxA, const Vector3f& minB, const Vector3f& maxB)
{
    // The common box runs from the larger minimum to the smaller maximum on each axis: 0..4 and
    // 3..7 share 3..4, and with 2 shared on both other axes the volume is 4.
    const Vector3f low = Max(minA, minB);
    const Vector3f high = Min(maxA, maxB);
    if (high.x < low.x || high.y < low.y || high.z < low.z)
        return -1.0f;
    // Boxes that only touch have volume 0; the floor keeps them above the caller's test for
    // weights of 0 or less.
    return std::max((high.x - low.x) * (high.y - low.y) * (high.z - low.z), kMinWeight);
}

float SquaredDistance(const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// The probe box grown to hold the renderer's bounds.
void Enclose(ReflectionProbeEntry& entry, const Vector3f& min, const Vector3f& max)
{
    // Box projection meets the reflected ray with this box from inside, so the surface must lie
    // within it. A box from -5 to 5 and a renderer reaching 7 give -5 to 7: centre 1, extent 6.
    MinMaxAABB box(entry.boxCenter - entry.boxExtent, entry.boxCenter + entry.boxExtent);
    box.Encapsulate(min);
    box.Encapsulate(max);
    const AABB grown = ToAABB(box);
    entry.boxCenter = grown.m_Center;
    entry.boxExtent = grown.m_Extent;
}
} // namespace

ReflectionProbes::ReflectionProbes() = default;

ReflectionProbes::~ReflectionProbes()
{
    // The probes outlive the manager and may point at its pairs, so they are detached before the
    // pairs are deleted.
    for (ReflectionProbe* probe : m_Probes)
    {
        probe->SetArrayIndex(-1);
        probe->SetRenderPair(nullptr);
    }
    // Textures are destroyed through their device; without one they are left to the object
    // table's own shut-down.
    const bool device = IsGfxDevice();
    for (ProbeRenderPair* pair : m_Pairs)
    {
        for (const PPtr<RenderTexture>& texture : {pair->a, pair->b})
        {
            RenderTexture* live = device ? texture.Resolve() : nullptr;
            if (live != nullptr)
                DestroySingleObject(live);
        }
        ZOLVA_DELETE(pair, kMemRenderer);
    }
    ReleaseCubeTextureMaterials();
}

void ReflectionProbes::SetDefaultReflection(InstanceID texture, float intensity)
{
    m_DefaultReflection = texture;
    m_DefaultIntensity = intensity;
    // Rebuilt at once, so lookups use the new default without waiting for the next Update.
    RebuildProbeData();
}

void ReflectionProbes::AddProbe(ReflectionProbe& probe)
{
    // The probe has no place in the arrays until the next RebuildProbeData, so lookups do not find
    // it before then.
    m_Probes.push_back(&probe);
}

void ReflectionProbes::RemoveProbe(ReflectionProbe& probe)
{
    auto it = std::find(m_Probes.begin(), m_Probes.end(), &probe);
    // The last probe fills the gap, which avoids shifting the rest but changes the list's order.
    if (it != m_Probes.end())
    {
        *it = m_Probes.back();
        m_Probes.pop_back();
    }
    // An index of -1 makes SetProbeTextureData ignore the probe from here on.
    probe.SetArrayIndex(-1);
    // Its steps go; the rest keep their order.
    auto isTheProbe = [&probe](const QueuedProbeStep& step) { return step.probe == &probe; };
    // A step left behind would make RunStep use a pointer to a probe that may be gone.
    m_ImmediateSteps.erase(std::remove_if(m_ImmediateSteps.begin(), m_ImmediateSteps.end(), isTheProbe),
                           m_ImmediateSteps.end());
    m_TimeSlicedSteps.erase(std::remove_if(m_TimeSlicedSteps.begin(), m_TimeSlicedSteps.end(), isTheProbe),
                            m_TimeSlicedSteps.end());
}

void ReflectionProbes::Update()
{
    for (ReflectionProbe* probe : m_Probes)
    {
        // Not forced, so a probe still working through its slices carries on instead of starting
        // over each frame.
        if (probe->GetMode() == ReflectionProbe::kModeRealtime && probe->GetRefreshMode() == ReflectionProbe::kRefreshEveryFrame)
            probe->RenderProbe(probe->GetTimeSlicingMode(), false);
    }
    // Done before the steps, so that the probe renders themselves see current positions and
    // textures.
    RebuildProbeData();
    RunSteps();
}

void ReflectionProbes::QueueStep(int step, ReflectionProbe& probe, int faceMask)
{
    // Only listed probes may have steps, because RemoveProbe is what clears them when a probe
    // goes.
    if (std::find(m_Probes.begin(), m_Probes.end(), &probe) == m_Probes.end())
        return;
    if (step != kProbeStepFullRender)
    {
        m_TimeSlicedSteps.push_back(QueuedProbeStep{step, &probe, faceMask});
        return;
    }
    probe.SetRenderQueued(true);
    // One waiting full render covers any number of requests, so a repeat is dropped.
    for (const QueuedProbeStep& queued : m_ImmediateSteps)
    {
        if (queued.step == kProbeStepFullRender && queued.probe == &probe)
            return;
    }
    m_ImmediateSteps.push_back(QueuedProbeStep{step, &probe, faceMask});
}

void ReflectionProbes::RunSteps()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    m_RealtimeProbesQuality = quality != nullptr && quality->GetCurrent().realtimeReflectionProbes ? 1 : 0;
    // The steps stay queued while the quality level turns realtime probes off, and run once it
    // allows them.
    if (m_RealtimeProbesQuality == 0)
        return;
    // Taken off the front one at a time: a step may remove a probe, and with it its later steps.
    while (!m_ImmediateSteps.empty())
    {
        // Copied before the erase, which would leave a reference pointing at a different step.
        const QueuedProbeStep step = m_ImmediateSteps[0];
        m_ImmediateSteps.erase(m_ImmediateSteps.begin());
        RunStep(step);
    }
    // One step per run spreads the cost over frames: two probes rendering a face a step queue 16
    // steps between them and need 16 runs.
    if (!m_TimeSlicedSteps.empty())
    {
        const QueuedProbeStep step = m_TimeSlicedSteps.front();
        m_TimeSlicedSteps.pop_front();
        RunStep(step);
    }
}

void ReflectionProbes::RunStep(const QueuedProbeStep& step)
{
    ReflectionProbe& probe = *step.probe;
    const RenderSettings* settings = GetRenderSettingsPtr();
    const int bounces = settings != nullptr ? settings->GetData().m_ReflectionBounces : 1;
    // Looked up anew for each step, since the face step takes the pair and the last step gives it
    // back.
    const ProbeRenderPair* pair = probe.GetRenderPair();
    RenderTexture* a = pair != nullptr ? pair->a.Resolve() : nullptr;
    RenderTexture* b = pair != nullptr ? pair->b.Resolve() : nullptr;
    // False for a card and for a missing texture, so the blurs below are skipped for both.
    const bool mipMaps = a != nullptr && a->HasMipMap();
    switch (step.step)
    {
        case kProbeStepRenderFaces:
            RenderFaces(probe, step.faceMask, bounces);
            break;
        case kProbeStepBlurFirstMip:
            // The blur is split over two steps, so a time-sliced probe does not pay for all mips
            // in one run.
            if (mipMaps)
                ConvolveCube(a, b, true, 63, 1, 1, false);
            break;
        case kProbeStepBlurAndFinish:
            if (mipMaps)
                ConvolveCube(a, b, true, 63, 2, -1, true);
            // Called even when nothing was blurred, as it copies the picture, clears the queued
            // flag and frees the pair.
            probe.FinishRender();
            break;
        case kProbeStepFullRender:
            // Each bounce is a complete render whose last step publishes its texture, so the next
            // bounce picks up the reflections of the one before. Three bounces run nine steps.
            for (int bounce = 0; bounce < bounces; ++bounce)
            {
                // Relies on the three part steps having consecutive values in running order, with
                // the full render outside that range; otherwise this would call itself without
                // end.
                for (int part = kProbeStepRenderFaces; part <= kProbeStepBlurAndFinish; ++part)
                    RunStep(QueuedProbeStep{part, &probe, 63});
            }
            break;
        default:
            break;
    }
}

void ReflectionProbes::RenderFaces(ReflectionProbe& probe, int faceMask, int bounces)
{
    // A single bounce sees no probe reflections, not even the probe's own last render.
    if (bounces == 1)
    {
        // Blackens only the cube records for the time of this render; the default reflection
        // stays, and RebuildProbeData below restores the rest.
        for (ReflectionProbe* listed : m_Probes)
            SetProbeTextureData(*listed, nullptr);
    }
    // The first face step takes the pair and the later ones find it set, so all six faces land in
    // the same cube.
    if (probe.GetRenderPair() == nullptr)
        probe.SetRenderPair(AcquireRenderTexturePair(probe));
    Camera* camera = GetProbeCamera();
    RenderTexture* target = probe.GetRenderPair() != nullptr ? probe.GetRenderPair()->a.Resolve() : nullptr;
    // Without a texture or camera the drawing is skipped, and the later steps still run and end
    // the render.
    if (target != nullptr && camera != nullptr)
        probe.RenderInto(*camera, *target, faceMask);
    if (bounces == 1)
        RebuildProbeData();
}

// Lends out a free pair whose textures were made with the same properties, or creates one. Returns
// null when either texture cannot be made. The borrower gives the pair back by setting its free
// flag.
ProbeRenderPair* ReflectionProbes::AcquireRenderTexturePair(const ReflectionProbe& probe)
{
    const bool linear = GetActiveColorSpace() == 1;
    const uint64_t renderer = uint64_t(int64_t(GetGfxDevice().GetRenderer()));
    const int32_t type = probe.GetType(), resolution = probe.GetResolution(), colorSpace = GetActiveColorSpace();
    const uint8_t hdr = probe.GetHDR() ? 1 : 0, sRGB = linear && !probe.GetHDR() ? 1 : 0;
    // The values are packed by hand, 8 + 4 + 4 + 1 + 4 + 1 = 22 bytes, so no padding with random
    // content gets into the hash and equal properties give equal keys.
    uint8_t bytes[22];
    std::memcpy(bytes, &renderer, 8);
    std::memcpy(bytes + 8, &type, 4);
    std::memcpy(bytes + 12, &resolution, 4);
    bytes[16] = hdr;
    std::memcpy(bytes + 17, &colorSpace, 4);
    bytes[21] = sRGB;
    uint64_t key[2] = {0, 0};
    SpookyHash::Hash128(bytes, sizeof(bytes), &key[0], &key[1]);

    for (ProbeRenderPair* pair : m_Pairs)
    {
        if (pair->free && pair->key[0] == key[0] && pair->key[1] == key[1])
        {
            pair->free = false;
            return pair;
        }
    }
    // Not part of the key, because it follows from the type, which is, and from the device's
    // shader level.
    const bool mipMaps = probe.WantsMipMaps();
    RenderTexture* a = probe.CreateProbeTexture(mipMaps);
    RenderTexture* b = a != nullptr ? probe.CreateProbeTexture(mipMaps) : nullptr;
    // Covers both failures, since b is not tried without a; a lone first texture is destroyed, not
    // left without an owner.
    if (b == nullptr)
    {
        if (a != nullptr)
            DestroySingleObject(a);
        return nullptr;
    }
    // Created as taken, since the caller uses it at once. It stays in the pool until the manager
    // is destroyed.
    auto* pair = ZOLVA_NEW(ProbeRenderPair, kMemRenderer)(
        ProbeRenderPair{{key[0], key[1]}, false, PPtr<RenderTexture>(a), PPtr<RenderTexture>(b)});
    m_Pairs.push_back(pair);
    return pair;
}

Camera* ReflectionProbes::GetProbeCamera()
{
    // Held by ID, so if the camera is destroyed elsewhere the resolve gives null and a new one is
    // made.
    if (Camera* camera = m_ProbeCamera.Resolve())
        return camera;
    GameObject* gameObject = CreateGameObject("Reflection Probes Camera", "Camera", nullptr);
    if (gameObject == nullptr)
        return nullptr;
    gameObject->SetHideFlags(Object::kHideAndDontSave);
    auto* camera = static_cast<Camera*>(gameObject->QueryComponentExactType(Camera::kClassID));
    if (camera == nullptr)
        return nullptr;
    // It renders only when a probe asks.
    camera->SetEnabled(false);
    m_ProbeCamera = PPtr<Camera>(camera);
    return camera;
}

void ReflectionProbes::RebuildProbeData()
{
    // Boxes and texture data are parallel arrays: the same index means the same probe in both, so
    // they are cleared and filled together.
    for (auto* array : {&m_CubeBoxes, &m_CardBoxes})
    {
        array->clear();
        array->reserve(m_Probes.size());
    }
    for (auto* array : {&m_CubeData, &m_CardData})
    {
        array->clear();
        array->reserve(m_Probes.size());
    }

    const Texture* fallback = TextureOrBlackCube(m_DefaultReflection);
    ReflectionProbeEntry& entry = m_DefaultData.probes[0];
    const float infinity = std::numeric_limits<float>::infinity();
    entry.boxCenter = Vector3f(0.0f, 0.0f, 0.0f);
    // An infinite box fits the reflection that applies wherever no probe does.
    entry.boxExtent = Vector3f(infinity, infinity, infinity);
    entry.texture = fallback != nullptr ? fallback->GetTextureID() : 0;
    entry.hdr = DecodeValues(fallback, m_DefaultIntensity);
    entry.position = Vector3f(0.0f, 0.0f, 0.0f);
    // Must stay 0: growing the infinite box in Enclose would compute infinity minus infinity and
    // give an invalid centre.
    entry.boxProjection = 0.0f;
    m_DefaultData.probes[1] = entry;
    m_DefaultData.weight = 0.0f;

    for (ReflectionProbe* probe : m_Probes)
    {
        const int type = probe->GetType();
        if (type != ReflectionProbe::kTypeCube && type != ReflectionProbe::kTypeCard)
        {
            probe->SetArrayIndex(0);
            continue;
        }
        const bool cube = type == ReflectionProbe::kTypeCube;
        dynamic_array<ProbeBox>& boxes = cube ? m_CubeBoxes : m_CardBoxes;
        dynamic_array<ProbeTextureData>& data = cube ? m_CubeData : m_CardData;
        // Taken before the push, so it is the place the new entry gets: 2 for the third cube.
        // Cards are counted apart, so an index means something only together with the type.
        probe->SetArrayIndex(int64_t(boxes.size()));

        const Vector3f position = probe->GetPosition();
        const Vector3f size = probe->GetBoxSize();
        // The box follows the world axes and ignores the probe's rotation. Negative sizes are
        // accepted: (-10, 4, 6) gives the extent (5, 2, 3).
        boxes.push_back(ProbeBox{position + probe->GetBoxOffset(),
                                 Vector3f(std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)) * 0.5f});
        const Texture* texture = TextureOrBlackCube(probe->GetTexture());
        ProbeTextureData record;
        record.texture = texture != nullptr ? texture->GetTextureID() : 0;
        record.hdr = DecodeValues(texture, probe->GetIntensityMultiplier());
        record.position = position;
        record.boxProjection = probe->GetBoxProjection() ? 1.0f : 0.0f;
        record.importance = probe->GetImportance();
        data.push_back(record);
    }
}

ReflectionProbeEntry ReflectionProbes::MakeEntry(size_t index) const
{
    // The index comes from a candidate and must be inside both cube arrays; it is not checked
    // here.
    const ProbeBox& box = m_CubeBoxes[index];
    const ProbeTextureData& data = m_CubeData[index];
    ReflectionProbeEntry entry;
    entry.boxCenter = box.center;
    entry.boxExtent = box.extent;
    entry.texture = data.texture;
    entry.hdr = data.hdr;
    entry.position = data.position;
    entry.boxProjection = data.boxProjection;
    return entry;
}

// Picks up to two cube probes for the bounds and fills the empty slots with the default
// reflection. The resulting weight is the share of the first entry, and the second gets the rest.
void ReflectionProbes::FindProbesForObject(const AABB& worldBounds, const Transform* anchor, int usage,
                                           ReflectionProbeBlendInfo& out) const
{
    AABB bounds = worldBounds;
    // The best two candidates; selecting them in one pass gives what a full sort puts first
    // without allocating per renderer.
    Candidate best[2];
    int count = 0;
    if (anchor != nullptr)
    {
        const GameObject* gameObject = anchor->GetGameObjectPtr();
        const auto* own = gameObject != nullptr
                              ? static_cast<const ReflectionProbe*>(gameObject->QueryComponentExactType(ReflectionProbe::kClassID))
                              : nullptr;
        // An anchor that is a cube probe itself is used directly. The index test leaves out a
        // probe not yet in the arrays, which then falls through to the ordinary lookup.
        if (own != nullptr && own->GetType() == ReflectionProbe::kTypeCube && own->GetArrayIndex() >= 0 &&
            size_t(own->GetArrayIndex()) < m_CubeBoxes.size())
        {
            best[0] = Candidate{size_t(own->GetArrayIndex()), 1.0f, own->GetImportance(), 0.0f};
            count = 1;
            // Usage 3 gives the first entry the full weight below, so the anchor's probe is not
            // blended.
            usage = 3;
        }
        else if (Component* terrain = gameObject != nullptr ? gameObject->QueryComponentByType(kTerrainClassID) : nullptr;
                 terrain != nullptr && GetITerrainManager() != nullptr)
            // A terrain anchor looks its probes up over the whole terrain.
            bounds = GetITerrainManager()->GetTerrainBoundsForProbes(*terrain);
        else
            bounds.m_Center = anchor->GetPosition();
    }

    // Read after the anchor has been handled, as it may have moved or replaced the bounds.
    const Vector3f min = bounds.GetMin();
    const Vector3f max = bounds.GetMax();
    if (count == 0)
    {
        for (size_t i = 0; i < m_CubeBoxes.size(); ++i)
        {
            const ProbeBox& box = m_CubeBoxes[i];
            const float weight = IntersectionVolume(min, max, box.center - box.extent, box.center + box.extent);
            if (weight <= 0.0f)
                continue;
            const Candidate candidate{i, weight, m_CubeData[i].importance, SquaredDistance(bounds.m_Center, box.center)};
            // The count is tested first because best holds nothing valid until then. With equal
            // importance, weights 1, 5 and 3 leave first [1], then [5, 1], then [5, 3].
            if (count == 0 || ComesBefore(candidate, best[0]))
            {
                best[1] = best[0];
                best[0] = candidate;
            }
            else if (count == 1 || ComesBefore(candidate, best[1]))
                best[1] = candidate;
            count = std::min(count + 1, 2);
        }
    }

    if (count == 0)
    {
        out = m_DefaultData;
        out.weight = 1.0f;
        return;
    }
    out.probes[0] = MakeEntry(best[0].index);
    out.probes[1] = count > 1 ? MakeEntry(best[1].index) : m_DefaultData.probes[0];

    if (usage == 3)
        out.weight = 1.0f;
    else
    {
        // Extents are half sizes, hence the 8. For flat bounds the floor matches the one in
        // IntersectionVolume, so a flat quad inside a probe gets 0.00001 / 0.00001 = 1.
        const float volume = std::max(8.0f * bounds.m_Extent.x * bounds.m_Extent.y * bounds.m_Extent.z, kMinWeight);
        const float wa = best[0].weight;
        const float wb = count > 1 ? best[1].weight : 0.0f;
        // A more important first probe weighs by how much of the bounds it covers: 4 of 8 gives
        // 0.5. Equals whose boxes do not contain one another share by overlap: 6 and 2 give 0.75.
        // With a single probe, usage 2 blends against the default by coverage, and other usages
        // take the probe alone.
        if (wb > 0.0f)
        {
            if (best[0].importance > best[1].importance)
                out.weight = wa / volume;
            else if (best[1].importance > best[0].importance)
                out.weight = 1.0f - wb / volume;
            else
            {
                // ContainsAABB asks whether the box lies inside its argument.
                const AABB first(out.probes[0].boxCenter, out.probes[0].boxExtent);
                const AABB second(out.probes[1].boxCenter, out.probes[1].boxExtent);
                if (second.ContainsAABB(first))
                    out.weight = wa / volume;
                else if (first.ContainsAABB(second))
                    out.weight = 1.0f - wb / volume;
                else
                    out.weight = wa / (wa + wb);
            }
        }
        else
            out.weight = usage == 2 ? std::clamp(wa / volume, 0.0f, 1.0f) : 1.0f;
    }

    // Comes after the weights, which compare the boxes at their authored size. Only the copies in
    // out grow, so other renderers are not affected.
    for (ReflectionProbeEntry& entry : out.probes)
    {
        if (entry.boxProjection > 0.0f)
            Enclose(entry, min, max);
    }
}

// Swaps the texture of one cube record between rebuilds, leaving its box, position and importance
// alone; the next RebuildProbeData overwrites it from the probe.
void ReflectionProbes::SetProbeTextureData(const ReflectionProbe& probe, Texture* texture)
{
    const int64_t index = probe.GetArrayIndex();
    // A card's index refers to the card arrays, so without the type test it would change some
    // other probe's cube record.
    if (probe.GetType() != ReflectionProbe::kTypeCube || index < 0 || size_t(index) >= m_CubeData.size())
        return;
    ProbeTextureData& data = m_CubeData[size_t(index)];
    if (texture == nullptr)
    {
        const Texture* black = GetBlackCubeTexture();
        data.texture = black != nullptr ? black->GetTextureID() : 0;
        data.hdr = DecodeValues(nullptr, 1.0f);
        return;
    }
    data.texture = texture->GetTextureID();
    data.hdr = DecodeValues(texture, probe.GetIntensityMultiplier());
}

ReflectionProbes* GetReflectionProbeManager()
{
    return s_Manager;
}

void CreateReflectionProbeManager()
{
    // A second call keeps the existing manager and its probes.
    if (s_Manager == nullptr)
        s_Manager = ZOLVA_NEW(ReflectionProbes, kMemRenderer)();
}

void DestroyReflectionProbeManager()
{
    if (s_Manager != nullptr)
        ZOLVA_DELETE(s_Manager, kMemRenderer);
    // Probes that are removed later find no manager and skip their calls to it.
    s_Manager = nullptr;
}
