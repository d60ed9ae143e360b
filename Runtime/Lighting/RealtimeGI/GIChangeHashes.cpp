/*
 * Reduces lights, materials and ambient settings to 128-bit values that can be compared to detect
 * change. The Compute functions chain their inputs through a pair of hash words, each piece seeded
 * with the result so far, so the order of the calls is part of the result. Placements are
 * quantised first, so float noise well below a thousandth mostly goes unnoticed.
 * ComputeSceneEnvironmentHash chooses the path for ambient light: a skybox goes through the
 * environment, skybox material and property hashes, while the other modes hash scaled ambient
 * colours directly.
 */
#include "Runtime/Lighting/RealtimeGI/GIChangeHashes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/CoreServices/Utilities/SpookyHash.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Hashed last, so that a change of what goes into the hashes changes every one of them.
const int32_t kGIHashVersion = 0x0C02B212;

// The running state of one hash, serving as both seed and result. Starting from zero words makes
// equal inputs give equal hashes.
struct HashWords
{
    uint64_t a = 0, b = 0;
};

void HashBytes(HashWords& h, const void* bytes, size_t size)
{
    // SpookyHash takes the two words as seeds and overwrites them with the result, so successive
    // calls chain and swapping two calls gives another hash.
    SpookyHash::Hash128(bytes, size, &h.a, &h.b);
}

template<class T>
void HashValue(HashWords& h, const T& value)
{
    // Values are hashed by their raw bytes, so the type must have no pointers or padding that vary
    // between equal values. Floats compare by bits too: 0.0f and -0.0f hash differently.
    static_assert(std::is_trivially_copyable_v<T>);
    HashBytes(h, &value, sizeof(T));
}

Hash128 ToHash128(const HashWords& h)
{
    Hash128 result;
    memcpy(result.bytes, &h.a, 8);
    memcpy(result.bytes + 8, &h.b, 8);
    return result;
}

HashWords FromHash128(const Hash128& hash)
{
    HashWords h;
    memcpy(&h.a, hash.bytes, 8);
    memcpy(&h.b, hash.bytes + 8, 8);
    return h;
}

int32_t Quantise(float value)
{
    // Toward zero, saturating at the int32 limits (NaN counts as 0).
    const double scaled = double(value) * 1000.0 + 0.5;
    // NaN is the one value unequal to itself. It must be caught here, because it passes both limit
    // tests below and converting it to an integer is undefined.
    if (!(scaled == scaled))
        return 0;
    if (scaled >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (scaled <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    // 1.2344 becomes 1234.9 and gives 1234, while 1.2346 becomes 1235.1 and gives 1235. The half
    // is added to negative values as well, so -1.2346 becomes -1234.1 and gives -1234.
    return int32_t(scaled);
}

int32_t LinearFlag()
{
    return GetActiveColorSpace() == 1 ? 1 : 0;
}

// The member pointer selects the colour, so the three public getters share this null check and
// scaling.
ColorRGBA ScaledAmbient(ColorRGBA RenderSettingsData::*color)
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    if (settings == nullptr)
        return ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
    const RenderSettingsData& data = settings->GetData();
    const ColorRGBA& c = data.*color;
    const float s = data.m_AmbientIntensity;
    return ColorRGBA(c.r * s, c.g * s, c.b * s, c.a * s);
}

Material* SkyboxMaterial(const RenderSettingsData& data)
{
    // An instance ID of 0 means no skybox is set and is answered without resolving anything.
    return data.m_SkyboxMaterial.GetInstanceID() != 0 ? PPtr<Material>(data.m_SkyboxMaterial.GetInstanceID()).Resolve() : nullptr;
}

void HashPropertyName(HashWords& h, const FastPropertyName& name)
{
    const char* text = name.GetName();
    HashBytes(h, text, strlen(text));
}
} // namespace

Hash128 ComputeQuantisedMatrixHash(const Matrix4x4f& matrix)
{
    int32_t quantised[16];
    for (int i = 0; i < 16; ++i)
        quantised[i] = Quantise(matrix[i]);
    HashWords h;
    HashBytes(h, quantised, sizeof(quantised));
    return ToHash128(h);
}

Hash128 ComputeQuantisedVectorHash(const Vector3f& vector)
{
    const int32_t quantised[3] = {Quantise(vector.x), Quantise(vector.y), Quantise(vector.z)};
    HashWords h;
    HashBytes(h, quantised, sizeof(quantised));
    return ToHash128(h);
}

Hash128 ComputeLightHash(const Light& light)
{
    HashWords h;
    const int32_t type = light.GetType();
    HashValue(h, type);
    Matrix4x4f matrix = light.GetLocalToWorldMatrix();
    if (type == Light::kDirectional)
    {
        // Elements 12 to 14 hold the translation. A directional light shines alike from
        // everywhere, so resetting them keeps a mere move from counting as a change.
        matrix[12] = 0.0f;
        matrix[13] = 0.0f;
        matrix[14] = 0.0f;
        matrix[15] = 1.0f;
    }
    HashValue(h, ComputeQuantisedMatrixHash(matrix).bytes);
    HashValue(h, light.GetRange());
    HashValue(h, light.GetSpotAngle());
    HashValue(h, light.GetColor());
    HashValue(h, light.GetIntensity());
    HashValue(h, light.GetBounceIntensity());
    HashValue(h, light.GetShadows().m_Type);
    // Room the light record keeps for more inputs, hashed as three pieces.
    HashValue(h, int32_t(0));
    HashValue(h, int32_t(0));
    HashValue(h, uint64_t(0));
    HashValue(h, kGIHashVersion);
    return ToHash128(h);
}

Hash128 ComputeMaterialPropertyHash(const Material* material)
{
    if (material == nullptr)
        return Hash128();
    const ZolvaPropertySheet& sheet = material->GetSavedProperties();
    // Each property gets its own hash, seeded from zero, so an entry depends only on its name and
    // value and not on its neighbours. The finished entries can then be sorted and hashed as one
    // block.
    dynamic_array<HashWords> entries(kMemTempAlloc);
    entries.reserve(sheet.m_TexEnvs.size() + sheet.m_Floats.size() + sheet.m_Colors.size());
    for (const auto& [name, texEnv] : sheet.m_TexEnvs)
    {
        HashWords entry;
        HashPropertyName(entry, name);
        HashValue(entry, texEnv.m_Scale);
        HashValue(entry, texEnv.m_Offset);
        entries.push_back(entry);
    }
    for (const auto& [name, value] : sheet.m_Floats)
    {
        HashWords entry;
        HashPropertyName(entry, name);
        HashValue(entry, value);
        entries.push_back(entry);
    }
    for (const auto& [name, color] : sheet.m_Colors)
    {
        HashWords entry;
        HashPropertyName(entry, name);
        HashValue(entry, color);
        entries.push_back(entry);
    }
    // Sorted, the hash does not depend on the maps' iteration order.
    std::sort(entries.begin(), entries.end(), [](const HashWords& l, const HashWords& r) { return l.a != r.a ? l.a < r.a : l.b < r.b; });
    HashWords h;
    HashBytes(h, entries.data(), entries.size() * sizeof(HashWords));
    HashValue(h, material->GetLightmapFlags());
    const std::string& keywords = material->GetShaderKeywords();
    HashBytes(h, keywords.data(), keywords.size());
    return ToHash128(h);
}

Hash128 ComputeSkyboxMaterialHash(const Material* material)
{
    // Used when there is no sun; it equals the direction of a sun whose forward is (0, 0, 1).
    Vector3f direction(0.0f, 0.0f, -1.0f);
    const RenderSettings* settings = GetRenderSettingsPtr();
    if (const Light* sun = settings != nullptr ? settings->GetSun() : nullptr)
    {
        const Vector3f forward = sun->GetWorldForward();
        direction = Vector3f(-forward.x, -forward.y, -forward.z);
    }
    // Carries on from the material's hash instead of zero words, so the result covers both.
    // Without a material the sun's direction still counts.
    HashWords h = FromHash128(ComputeMaterialPropertyHash(material));
    HashValue(h, ComputeQuantisedVectorHash(direction).bytes);
    return ToHash128(h);
}

Hash128 ComputeSkyboxEnvironmentHash(bool includeIntensity)
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    const Material* skybox = settings != nullptr ? SkyboxMaterial(settings->GetData()) : nullptr;
    HashWords h = FromHash128(ComputeSkyboxMaterialHash(skybox));
    // With the flag false, two scenes that differ only in ambient intensity get the same hash.
    if (includeIntensity)
        HashValue(h, settings != nullptr ? settings->GetData().m_AmbientIntensity : 0.0f);
    HashValue(h, LinearFlag());
    HashValue(h, kGIHashVersion);
    return ToHash128(h);
}

Hash128 ComputeSceneEnvironmentHash()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    if (settings == nullptr)
        return Hash128();
    const RenderSettingsData& data = settings->GetData();
    // Written as a negated comparison so that a NaN intensity also counts as no light.
    if (!(data.m_AmbientIntensity > 0.0f))
        return Hash128();
    // Skybox mode without a usable material falls through to the single sky colour at the end, as
    // do modes other than trilight.
    if (data.m_AmbientMode == RenderSettings::kAmbientSkybox && SkyboxMaterial(data) != nullptr)
        return ComputeSkyboxEnvironmentHash(true);
    HashWords h;
    if (data.m_AmbientMode == RenderSettings::kAmbientTrilight)
    {
        HashValue(h, GetAmbientSkyColorScaled());
        HashValue(h, GetAmbientEquatorColorScaled());
        HashValue(h, GetAmbientGroundColorScaled());
        HashValue(h, LinearFlag());
        HashValue(h, kGIHashVersion);
        return ToHash128(h);
    }
    const ColorRGBA sky = GetAmbientSkyColorScaled();
    // Only red, green and blue decide whether the sky gives light; alpha alone does not. The
    // trilight branch has no such test, so three black colours there still give a computed hash.
    if (sky.r == 0.0f && sky.g == 0.0f && sky.b == 0.0f)
        return Hash128();
    HashValue(h, sky);
    HashValue(h, kGIHashVersion);
    return ToHash128(h);
}

ColorRGBA GetAmbientSkyColorScaled()
{
    return ScaledAmbient(&RenderSettingsData::m_AmbientSkyColor);
}

ColorRGBA GetAmbientEquatorColorScaled()
{
    return ScaledAmbient(&RenderSettingsData::m_AmbientEquatorColor);
}

ColorRGBA GetAmbientGroundColorScaled()
{
    return ScaledAmbient(&RenderSettingsData::m_AmbientGroundColor);
}
