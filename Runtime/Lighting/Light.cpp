/*
 * Turns a light's stored settings into what the renderer binds and keeps its manager, halo and
 * flare entries in step. Loading, transform changes and most setters end in Precalc, which derives
 * the final colour and cone values, picks the texture, mode and keyword, and then refreshes halo
 * and flare. The set-up methods for drawing read those derived fields, so they rely on Precalc
 * having run after the last change. World position and world-to-local matrix are cached separately
 * by RefreshCachedTransform, which has to come before anything that uses the position. The
 * fixed-function record is built lazily and marked stale by a flag.
 */
#include "Runtime/Lighting/Light.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Cameras/Effects/FlareManager.h"
#include "Runtime/Cameras/Effects/HaloManager.h"
#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/Cameras/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/ColorSpaceConversion.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/RenamedFieldRegistry.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"

namespace
{
const float kDegreesToRadians = 0.01745329251994329577f;

// The name is looked up on the first call and kept; InitializeClass makes that call at class
// start-up so the index exists before a light is drawn.
int32_t LightTexture0Name()
{
    static const int32_t s_Name = FastPropertyName::FindOrInit("_LightTexture0");
    return s_Name;
}

// The index stays -1 unless the lookup writes it. Callers keep the result in a static, so the
// search by name runs once.
int BuiltinMatrixIndex(const char* name)
{
    int index = -1;
    FindBuiltinMatrixParam(name, index);
    return index;
}

int BuiltinVectorIndex(const char* name)
{
    int index = -1;
    FindBuiltinVectorParam(name, index);
    return index;
}

Texture* ResolveTexture(const PPtr<Texture>& reference)
{
    return reference.GetInstanceID() != 0 ? reference.Resolve() : nullptr;
}

// Exactly one of the three lowest bits.
bool IsValidLightmappingMode(int mode)
{
    return mode == 1 || mode == 2 || mode == 4;
}
} // namespace

// Range 10 gives 25 / 100 = 0.25. GetAttenuation and the vertex light record both use this, so the
// two falloffs agree.
float GetLightQuadraticAttenuation(float range)
{
    return 25.0f / (range * range);
}

Light::Light(MemLabelId label)
    : Behaviour(label),
      m_CommandBuffers(std::make_unique<CommandBufferEventLists>(kLightEventCount))
{
    // Stays identity until RefreshCachedTransform finds a transform.
    m_WorldToLocal.SetIdentity();
}

// A light destroyed without the destroy path (a failed load) still lets go of its buffers.
Light::~Light()
{
    m_CommandBuffers->RemoveAll();
}

void Light::CleanupBeforeDestroy()
{
    m_CommandBuffers->RemoveAll();
    Behaviour::CleanupBeforeDestroy();
}

void Light::TransferWrite(NativeStreamWriter& transfer) { Transfer(transfer); }
void Light::TransferRead(NativeStreamReader& transfer) { Transfer(transfer); }
void Light::TransferRemap(PPtrRemapper& transfer) { Transfer(transfer); }
void Light::TransferTypeTree(TypeTreeBuilder& transfer) { Transfer(transfer); }
void Light::TransferReadSwapped(SwappedStreamReader& transfer) { Transfer(transfer); }

void Light::TransferChecked(CheckedReader& transfer)
{
    // The stored fields have to be read first, since the upgrades below rework them in place. Data
    // of version 2 or lower passes both tests; a spot angle of 30 then gives a cookie size of 60.
    Transfer(transfer);
    // Version 2 had no cookie size: a directional cookie spanned twice the spot angle.
    if (transfer.IsVersionSmallerOrEqual(2))
        m_CookieSize = 2.0f * m_SpotAngle;
    // Up to version 5 intensities were stored halved, and in linear projects on the linear curve.
    if (transfer.IsVersionSmallerOrEqual(5))
    {
        // Doubling comes before the curve, because the curve is not linear and the reverse order
        // would give another intensity. A stored 0.5 becomes 1.0.
        m_Intensity *= 2.0f;
        if (GetActiveColorSpace() == 1)
            m_Intensity = LinearToGammaSpace(m_Intensity);
    }
}

void Light::RegisterClass()
{
    if (Object::GetClassRecord(kBehaviourClassID) == nullptr)
        Behaviour::RegisterClass();
    Object::RegisterClass(kClassID, kBehaviourClassID, "Light", sizeof(Light), &Object::ProduceHelper<Light>, false);
}

void Light::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &Light::RegisterClass, &Light::InitializeClass, nullptr, nullptr);
}

void Light::InitializeClass()
{
    RegisterMessageCallback(kClassID, kTransformChanged, &Light::OnTransformChangedMessage, kMessageParameterInt);
    // Data stored under the earlier field name loads into m_BounceIntensity, the name Transfer
    // uses.
    RegisterRenamedField("Light", "m_IndirectIntensity", "m_BounceIntensity");
    LightTexture0Name();
}

void Light::OnTransformChangedMessage(Object* receiver, int, MessageArgument&)
{
    Light& light = *static_cast<Light*>(receiver);
    // A light outside the manager skips this work, as AddToManager caches the transform when the
    // light is listed. The refresh precedes Precalc because the halo and flare take the new
    // position from the cache.
    if (light.IsAddedToManager())
    {
        light.RefreshCachedTransform();
        light.Precalc();
    }
    // Cleared for unlisted lights too, since the vertex record holds position and direction and
    // must be rebuilt before its next use.
    light.m_VertexLightDataValid = false;
}

void Light::SetDefaults()
{
    m_Shadows = ShadowSettings();
    m_Color = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    m_Flare = PPtr<Flare>();
    m_Cookie = PPtr<Texture>();
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    // These two match the default angle of 30 degrees: the half angle is 15, whose cotangent is
    // about 3.732 and whose inverse cosine is about 1.035. Changing the default angle means
    // changing both.
    m_CotanHalfSpotAngle = 3.7320508f;
    m_InvCosHalfSpotAngle = 1.0352762f;
    m_RenderMode = kRenderAuto;
    m_Lightmapping = kLightmappingDefault;
    m_Type = kPoint;
    m_DrawHalo = false;
    m_BounceIntensity = 1.0f;
}

void Light::CheckConsistency()
{
    Behaviour::CheckConsistency();
    if (const Texture* cookie = ResolveTexture(m_Cookie))
    {
        const bool cube = cookie->GetClassID() == kCubemapClassID;
        // A point light needs a cubemap and the other types must not have one, so a mismatch
        // either way drops the cookie. A 2D texture on a point light goes, while the same texture
        // on a directional light stays.
        if (cube != (m_Type == kPoint))
            m_Cookie = PPtr<Texture>();
        else if (m_Type == kSpot && cookie->GetDataWidth() != cookie->GetDataHeight())
        {
            ErrorStringObject("Spotlight cookies must be square (width and height must be equal)", GetInstanceID());
            m_Cookie = PPtr<Texture>();
        }
    }
    // Out-of-range types go to the nearest end: -1 becomes spot and 9 becomes area.
    m_Type = std::clamp(m_Type, int32_t(kSpot), int32_t(kArea));
    // Combined bits are refused as well: 3 is replaced by the default, 4.
    if (!IsValidLightmappingMode(m_Lightmapping))
        m_Lightmapping = kLightmappingDefault;
    m_Range = std::max(m_Range, 0.0f);
    // Keeps the half angle between 0.5 and 89.5 degrees, where neither the sine nor the cosine
    // that Precalc divides by reaches zero.
    m_SpotAngle = std::clamp(m_SpotAngle, 1.0f, 179.0f);
    m_CookieSize = std::max(m_CookieSize, 0.0f);
    m_Shadows.m_Bias = std::clamp(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_NormalBias = std::clamp(m_Shadows.m_NormalBias, 0.0f, 3.0f);
}

void Light::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    // With the lowest bit of mode set, or while the light is inactive, the cached transform is
    // left alone. Otherwise it is refreshed ahead of Precalc, which places the halo and flare from
    // it.
    if ((int(mode) & 1) == 0 && IsEnabledAndActive())
        RefreshCachedTransform();
    m_VertexLightDataValid = false;
    Precalc();
}

void Light::AddToManager()
{
    // The halo and a non-directional flare are placed from the cached position, so the cache is
    // filled first. This also catches up on moves made while the light was unlisted.
    RefreshCachedTransform();
    if (LightManager* manager = GetLightManagerPtr())
        manager->AddLight(*this);
    SetupHalo();
    SetupFlare();
}

void Light::RemoveFromManager()
{
    // Without a manager the node unlinks itself, so no list is left pointing at this light.
    if (LightManager* manager = GetLightManagerPtr())
        manager->RemoveLight(*this);
    else
        m_ListNode.Unlink();
    RemoveHalo();
    DisableFlare();
}

void Light::RemoveHalo()
{
    if (m_HaloHandle == 0)
        return;
    if (HaloManager* manager = GetHaloManagerPtr())
        manager->RemoveHalo(m_HaloHandle);
    // The handle is reset even when the halo manager is gone, so a stale handle cannot be passed
    // to a later one. DisableFlare does the same with -1, its own empty value, as 0 is not treated
    // as empty there.
    m_HaloHandle = 0;
}

void Light::DisableFlare()
{
    if (m_FlareHandle == -1)
        return;
    if (FlareManager* manager = GetFlareManagerPtr())
        manager->DisableFlare(m_FlareHandle);
    m_FlareHandle = -1;
}

void Light::SetupHalo()
{
    HaloManager* manager = GetHaloManagerPtr();
    const RenderSettings* settings = GetRenderSettingsPtr();
    const GameObject* gameObject = GetGameObjectPtr();
    // The layer is read from gameObject further down, after this test has established that the
    // light is active.
    if (!m_DrawHalo || !IsEnabledAndActive() || manager == nullptr || settings == nullptr)
    {
        RemoveHalo();
        return;
    }
    if (m_HaloHandle == 0)
        m_HaloHandle = manager->AddHalo();
    // AddHalo can yield no entry; the handle then stays 0 and the next call tries again.
    if (m_HaloHandle == 0)
        return;
    // The strength is converted to gamma space for the colour but used as it is for the size:
    // strength 0.5 and range 10 give a size of 5.
    const float strength = settings->GetHaloStrength();
    const float scale = m_Intensity * LinearToGammaSpace(strength);
    ColorRGBA32 color;
    ColorRGBA32::FromFloat(color, ColorRGBA(m_Color.r * scale, m_Color.g * scale, m_Color.b * scale, m_Color.a * scale));
    manager->UpdateHalo(m_HaloHandle, m_WorldPosition, color, strength * m_Range, 1u << gameObject->GetLayer());
}

void Light::SetupFlare()
{
    Flare* flare = GetFlare();
    const RenderSettings* settings = GetRenderSettingsPtr();
    if (flare == nullptr || !IsEnabledAndActive() || settings == nullptr)
    {
        DisableFlare();
        return;
    }
    // The same argument carries a direction or a point, and the flag passed along tells the
    // manager which. The direction is read from the live transform, the point from the cache.
    const bool directional = m_Type == kDirectional;
    const Vector3f position = directional ? GetWorldForward() : m_WorldPosition;
    FlareManager& manager = GetFlareManager();
    if (m_FlareHandle == -1)
        m_FlareHandle = manager.AddFlare();
    const ColorRGBA color(m_Color.r * m_Intensity, m_Color.g * m_Intensity, m_Color.b * m_Intensity, m_Color.a * m_Intensity);
    // Layers 1 and 2 never hide a light's flare.
    manager.UpdateFlare(m_FlareHandle, flare, position, directional, color, 6u, settings->GetFlareStrength(),
                        settings->GetFlareFadeSpeed());
}

Flare* Light::GetFlare() const
{
    return m_Flare.GetInstanceID() != 0 ? m_Flare.Resolve() : nullptr;
}

void Light::SetFlare(Flare* flare)
{
    m_Flare = PPtr<Flare>(flare);
    SetupFlare();
}

void Light::SetDrawHalo(bool drawHalo)
{
    m_DrawHalo = drawHalo;
    SetupHalo();
}

bool Light::IsEnabledAndActive() const
{
    return GetEnabled() && IsActive();
}

// Without a transform the previous values stay. The matrix leaves out scale so that light space
// keeps world units, and range and cookie size are not stretched by the object's scale.
void Light::RefreshCachedTransform()
{
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (transform == nullptr)
        return;
    m_WorldToLocal = transform->GetWorldToLocalMatrixNoScale();
    m_WorldPosition = transform->GetPosition();
}

// Reads the live transform, unlike GetWorldToLocalMatrix, which returns the cached matrix.
Matrix4x4f Light::GetLocalToWorldMatrix() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    Matrix4x4f matrix;
    if (transform == nullptr)
        matrix.SetIdentity();
    else
        matrix = transform->GetLocalToWorldMatrixNoScale();
    return matrix;
}

Vector3f Light::GetWorldForward() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (transform == nullptr)
        return Vector3f(0.0f, 0.0f, 1.0f);
    return RotateVectorByQuat(transform->GetRotation(), Vector3f(0.0f, 0.0f, 1.0f));
}

// Follows the pattern shared by the setters of values in the vertex record: store, mark the record
// stale, then rebuild the derived state. Leaving out the flag would let SetupVertexLight send old
// geometry or range.
void Light::SetType(int type)
{
    m_Type = type;
    m_VertexLightDataValid = false;
    Precalc();
}

void Light::SetColor(const ColorRGBA& color)
{
    m_Color = color;
    m_VertexLightDataValid = false;
    Precalc();
}

void Light::SetIntensity(float intensity)
{
    m_Intensity = intensity;
    m_VertexLightDataValid = false;
    Precalc();
}

void Light::SetRange(float range)
{
    m_Range = range;
    m_VertexLightDataValid = false;
    Precalc();
}

void Light::SetSpotAngle(float angle)
{
    m_SpotAngle = angle;
    m_VertexLightDataValid = false;
    Precalc();
}

// The vertex record holds nothing about the cookie, so its flag is left alone; Precalc is still
// needed to choose the texture, mode and keyword again.
void Light::SetCookie(Texture* cookie)
{
    m_Cookie = PPtr<Texture>(cookie);
    Precalc();
}

void Light::Precalc()
{
    const bool linear = GetActiveColorSpace() == 1;
    // Intensity is multiplied in before the colour space conversion, so in linear projects it
    // follows the gamma curve too: white at intensity 0.5 ends near 0.214, not 0.5. Alpha is not
    // converted.
    float rgb[3] = {m_Intensity * m_Color.r, m_Intensity * m_Color.g, m_Intensity * m_Color.b};
    if (linear)
    {
        for (float& component : rgb)
            component = GammaToLinearSpace(component);
    }
    m_FinalColor = ColorRGBA(rgb[0], rgb[1], rgb[2], m_Intensity * m_Color.a);

    const float halfAngle = m_SpotAngle * 0.5f * kDegreesToRadians;
    m_CotanHalfSpotAngle = std::cos(halfAngle) / std::sin(halfAngle);
    m_InvCosHalfSpotAngle = 1.0f / std::cos(halfAngle);
    SetupCookie();
    // Halo and flare receive colour × intensity by value, so their entries have to be pushed again
    // after a change.
    SetupHalo();
    SetupFlare();
}

// Stores an instance ID, not a pointer, so the texture is resolved again when it is bound. The
// mode picks the matrix ComputeLightMatrix builds, and the keyword has to agree with the texture
// chosen here.
void Light::SetupCookie()
{
    Texture* cookie = ResolveTexture(m_Cookie);
    switch (m_Type)
    {
        case kPoint:
            if (cookie != nullptr)
            {
                m_LightTexture = cookie->GetInstanceID();
                m_LightKeyword = kKeywordPointCookie;
            }
            else
            {
                // Without a cookie the point light binds the shared attenuation texture. The mode
                // is the same either way, since both use the range-scaled matrix.
                const Texture* attenuation = GetAttenuationTexture();
                m_LightTexture = attenuation != nullptr ? attenuation->GetInstanceID() : 0;
                m_LightKeyword = kKeywordPoint;
            }
            m_TextureMode = kTextureModePoint;
            break;
        case kDirectional:
            m_LightTexture = cookie != nullptr ? cookie->GetInstanceID() : 0;
            // Without a cookie the mode is none, which makes ComputeLightMatrix return before it
            // sets a matrix.
            m_TextureMode = cookie != nullptr ? kTextureModeDirectionalCookie : kTextureModeNone;
            m_LightKeyword = cookie != nullptr ? kKeywordDirectionalCookie : kKeywordDirectional;
            break;
        case kSpot:
        {
            InstanceID texture = cookie != nullptr ? cookie->GetInstanceID() : 0;
            // The scene's default cookie only for a light that is drawn.
            if (cookie == nullptr && IsEnabledAndActive())
            {
                const RenderSettings* settings = GetRenderSettingsPtr();
                const Texture* defaultCookie = settings != nullptr ? settings->GetSpotCookie() : nullptr;
                texture = defaultCookie != nullptr ? defaultCookie->GetInstanceID() : 0;
            }
            m_LightTexture = texture;
            m_TextureMode = kTextureModeSpot;
            m_LightKeyword = kKeywordSpot;
            break;
        }
        default:
            break;
    }
}

// The result is 1 at the light, 0.5 at a fifth of the range and 1/26, about 0.038, at the range
// itself. It does not reach zero there, so cutting off at the range is up to the caller.
float Light::GetAttenuation(float sqrDistance) const
{
    return 1.0f / (1.0f + GetLightQuadraticAttenuation(m_Range) * sqrDistance);
}

// Both minimums leave the divisions by range and by range² finite. Directional and area lights
// have no such condition here.
bool Light::IsValidToRender() const
{
    if (m_Type == kSpot)
        return m_Range >= 0.001f && m_SpotAngle >= 0.001f;
    if (m_Type == kPoint)
        return m_Range >= 1e-8f;
    return true;
}

int Light::GetShadowResolution() const
{
    if (m_Shadows.m_Resolution != -1)
        return m_Shadows.m_Resolution;
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().shadowResolution : 0;
}

// Area lights report 2 whatever mode is stored.
int Light::GetLightmappingForGI() const
{
    return m_Type == kArea ? 2 : m_Lightmapping;
}

void Light::SetLightKeyword(ShaderKeywordSet& keywords) const
{
    // The loop relies on the light keywords having consecutive values, from spot to point cookie.
    // They are all cleared first so that a keyword from a previous light cannot stay on beside
    // this one.
    for (int keyword = kKeywordSpot; keyword <= kKeywordPointCookie; ++keyword)
        keywords.Disable(keyword);
    keywords.Enable(m_LightKeyword);
}

void Light::SetLightColorAndTexture(float scale) const
{
    static const int s_LightColor = BuiltinVectorIndex("_LightColor0");
    GfxDevice& device = GetGfxDevice();
    // Alpha is scaled along with the colour here, whereas SetupVertexLight fixes it at 1.
    device.GetBuiltinParamValues().SetVector(
        s_LightColor, Vector4f(m_FinalColor.r * scale, m_FinalColor.g * scale, m_FinalColor.b * scale, m_FinalColor.a * scale));
    const PPtr<Texture> lightTexture(m_LightTexture);
    // When the texture does not resolve, the sheet is not touched and keeps its earlier entry.
    if (Texture* texture = ResolveTexture(lightTexture))
        GetShaderGlobalState().sheet.SetTexture(FastPropertyName::FromIndex(LightTexture0Name()), texture);
}

void Light::ComputeLightMatrix(const Matrix4x4f& worldToLocal) const
{
    Matrix4x4f result;
    switch (m_TextureMode)
    {
        case kTextureModeDirectionalCookie:
        {
            // The product applies right to left: into light space, divided by the cookie size,
            // then shifted by half. With size 10, a local x of -5 maps to 0 and 5 maps to 1, so
            // the cookie is centred on the light's axis. Depth is flattened to 0.
            const float inverseSize = 1.0f / m_CookieSize;
            Matrix4x4f scale;
            scale.SetScale(Vector3f(inverseSize, inverseSize, 0.0f));
            result.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
            result *= scale;
            result *= worldToLocal;
            break;
        }
        case kTextureModePoint:
        case kTextureModeSpot:
        {
            // Dividing by the range puts points at the light's range at length 1 from its origin.
            const float inverseRange = 1.0f / m_Range;
            result.SetScale(Vector3f(inverseRange, inverseRange, inverseRange));
            result *= worldToLocal;
            if (m_TextureMode == kTextureModeSpot)
            {
                // The cone's projection: w = 2 tan(half angle) z, so the cookie spans the cone.
                Matrix4x4f projection;
                projection.SetIdentity();
                // At a spot angle of 90 degrees the cotangent is 1 and w = 2z. A point on the
                // cone's edge has x = z, so x / w is 0.5 and the cone covers -0.5 to 0.5 at every
                // depth. The range scale cancels in that division.
                projection.Get(3, 2) = 2.0f / m_CotanHalfSpotAngle;
                projection.Get(3, 3) = 0.0f;
                projection *= result;
                result = projection;
            }
            break;
        }
        default:
            return;
    }
    static const int s_LightMatrix = BuiltinMatrixIndex("_LightMatrix0");
    GetGfxDevice().GetBuiltinParamValues().SetMatrix(s_LightMatrix, result);
}

// Position comes from the cache, so RefreshCachedTransform has to have run, while the forward axis
// is read live. The type decides which geometry is filled in; colour and range are written for
// each type after the switch.
void Light::GetVertexLightData(GfxVertexLight& record) const
{
    record.type = m_Type;
    const Vector3f forward = GetWorldForward();
    switch (m_Type)
    {
        case kSpot:
            record.position[0] = m_WorldPosition.x;
            record.position[1] = m_WorldPosition.y;
            record.position[2] = m_WorldPosition.z;
            record.position[3] = 1.0f;
            record.spotDirection[0] = forward.x;
            record.spotDirection[1] = forward.y;
            record.spotDirection[2] = forward.z;
            record.spotDirection[3] = 0.0f;
            record.spotAngle = m_SpotAngle;
            record.quadAtten = GetLightQuadraticAttenuation(m_Range);
            break;
        case kDirectional:
            record.position[0] = forward.x;
            record.position[1] = forward.y;
            record.position[2] = forward.z;
            // A fourth component of 0 marks a direction, where spot and point lights store 1 for a
            // position.
            record.position[3] = 0.0f;
            record.spotDirection[0] = 1.0f;
            record.spotDirection[1] = record.spotDirection[2] = record.spotDirection[3] = 0.0f;
            // No distance falloff for a directional light, and a spot angle of -1 stands for no
            // cone, as it does for point lights.
            record.quadAtten = 0.0f;
            record.spotAngle = -1.0f;
            break;
        case kPoint:
            record.position[0] = m_WorldPosition.x;
            record.position[1] = m_WorldPosition.y;
            record.position[2] = m_WorldPosition.z;
            record.position[3] = 1.0f;
            record.spotAngle = -1.0f;
            record.quadAtten = GetLightQuadraticAttenuation(m_Range);
            record.spotDirection[0] = 1.0f;
            record.spotDirection[1] = record.spotDirection[2] = record.spotDirection[3] = 0.0f;
            break;
        // Position, direction, angle and falloff keep what the record held; the shared fields
        // below are still written.
        case kArea:
            break;
        default:
            ErrorStringObject("Unsupported light type", GetInstanceID());
            break;
    }
    record.color[0] = m_FinalColor.r;
    record.color[1] = m_FinalColor.g;
    record.color[2] = m_FinalColor.b;
    record.color[3] = m_FinalColor.a;
    record.range = m_Range;
}

void Light::SetupVertexLight(int index, float scale)
{
    // The geometry is rebuilt only after a change has cleared the flag, so drawing the same light
    // for many objects reuses it.
    if (!m_VertexLightDataValid)
    {
        GetVertexLightData(m_VertexLightData);
        m_VertexLightDataValid = true;
    }
    // Written on every call because scale can differ between calls while the cached record stays
    // valid. This replaces the unscaled colour that GetVertexLightData stored.
    m_VertexLightData.color[0] = m_FinalColor.r * scale;
    m_VertexLightData.color[1] = m_FinalColor.g * scale;
    m_VertexLightData.color[2] = m_FinalColor.b * scale;
    m_VertexLightData.color[3] = 1.0f;
    GetGfxDevice().SetLight(index, m_VertexLightData);
}
