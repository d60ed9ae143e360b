/*
 * Holds a reflection probe's settings, picks the texture it offers and does the probe's part of a
 * realtime render. A request queues steps with the probe manager; those steps call back into
 * RenderInto, which draws into a texture pair borrowed from the manager, and then FinishRender,
 * which copies the result into the probe's own texture and returns the pair. Until that copy is
 * made a realtime probe offers the black cube. The queued flag, the pair pointer and the valid
 * flag carry the state from one step to the next.
 */
#include "Runtime/Lighting/ReflectionProbe.h"

#include <algorithm>
#include <cstdint>

#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/Cameras/RenderLoops/Blit.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/ColorSpaceConversion.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Lighting/CubeTexturePasses.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Lighting/Skybox.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"

ReflectionProbe::ReflectionProbe(MemLabelId label) : Behaviour(label) {}

// The realtime texture is not destroyed here; RemoveFromManager releases it.
ReflectionProbe::~ReflectionProbe() = default;

// The slots differ only in the transfer type. All run the one template in the header, so reading,
// writing and remapping keep the same field order.
void ReflectionProbe::TransferWrite(NativeStreamWriter& transfer) { Transfer(transfer); }
void ReflectionProbe::TransferRead(NativeStreamReader& transfer) { Transfer(transfer); }
void ReflectionProbe::TransferRemap(PPtrRemapper& transfer) { Transfer(transfer); }
void ReflectionProbe::TransferTypeTree(TypeTreeBuilder& transfer) { Transfer(transfer); }
void ReflectionProbe::TransferReadSwapped(SwappedStreamReader& transfer) { Transfer(transfer); }

void ReflectionProbe::TransferChecked(CheckedReader& transfer)
{
    // The fields are read first, because the conversion below works on the intensity just loaded.
    // Data of version 2 keeps its value as stored.
    Transfer(transfer);
    // Version 1 stored the intensity on the linear curve.
    if (transfer.IsVersionSmallerOrEqual(1))
        m_IntensityMultiplier = LinearToGammaSpace(m_IntensityMultiplier);
}

// Resets the serialized settings only; the queued flag, the render pair and the realtime texture
// are left as they are.
void ReflectionProbe::SetDefaults()
{
    m_Type = kTypeCube;
    m_Mode = kModeBaked;
    m_RefreshMode = kRefreshOnAwake;
    m_TimeSlicingMode = kAllFacesAtOnce;
    m_Resolution = 128;
    m_UpdateFrequency = 0;
    m_Importance = 1;
    m_BoxSize = Vector3f(10.0f, 10.0f, 10.0f);
    m_BoxOffset = Vector3f(0.0f, 0.0f, 0.0f);
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_ShadowDistance = 100.0f;
    m_ClearFlags = Camera::kSkybox;
    m_BackGroundColor = ColorRGBA(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f);
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_IntensityMultiplier = 1.0f;
    m_HDR = true;
    m_BoxProjection = false;
    m_RenderDynamicObjects = false;
    m_UseOcclusionCulling = true;
    m_CustomBakedTexture = PPtr<Texture>();
    m_BakedTexture = PPtr<Texture>();
}

void ReflectionProbe::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    // This only queues a step, so the HDR choice below is settled before a texture is created for
    // the render.
    if (m_RefreshMode != kRefreshViaScripting)
        RequestFullRender();
    if (m_Mode == kModeRealtime && m_HDR && IsGfxDevice())
    {
        const int format = GetGfxDevice().GetDefaultHDRRTFormat();
        const GraphicsCaps& caps = GetGraphicsCaps();
        // The range is tested before the array is read, as a format outside it would index past
        // the table.
        if (format < 0 || format >= kRenderTextureFormatCount || !caps.supportsRenderTextureFormat[format])
        {
            WarningStringObject("HDR Render Texture not supported, disabling HDR on reflection probe.", GetInstanceID());
            m_HDR = false;
        }
    }
}

void ReflectionProbe::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_Resolution = std::max(m_Resolution, int32_t(2));
    m_UpdateFrequency = std::max(m_UpdateFrequency, int32_t(0));
    m_NearClip = std::max(m_NearClip, 0.01f);
    m_ShadowDistance = std::max(m_ShadowDistance, 0.0f);
    // Far is derived from near, so near must be clamped first: near 0 and far 0 become 0.01 and
    // 0.01001.
    m_FarClip = std::max(m_FarClip, m_NearClip + 0.00001f);
    m_IntensityMultiplier = std::max(m_IntensityMultiplier, 0.0f);
}

void ReflectionProbe::AddToManager()
{
    if (ReflectionProbes* manager = GetReflectionProbeManager())
        manager->AddProbe(*this);
}

void ReflectionProbe::RemoveFromManager()
{
    if (ReflectionProbes* manager = GetReflectionProbeManager())
        manager->RemoveProbe(*this);
    // RemoveProbe has set the array index to -1 by now, so the release does not write to the
    // manager's records for a probe that has left.
    ReleaseRealtimeTexture();
}

void ReflectionProbe::SetBakedTexture(Texture* texture)
{
    m_BakedTexture = PPtr<Texture>(texture);
}

void ReflectionProbe::SetCustomBakedTexture(Texture* texture)
{
    m_CustomBakedTexture = PPtr<Texture>(texture);
}

InstanceID ReflectionProbe::GetTexture() const
{
    switch (m_Mode)
    {
        case kModeBaked:
            return m_BakedTexture.GetInstanceID();
        case kModeCustom:
            return m_CustomBakedTexture.GetInstanceID();
        case kModeRealtime:
        {
            // The flag says a finished picture was copied in. The resolve catches a texture
            // destroyed elsewhere, since the probe holds only its ID.
            if (m_RealtimeTextureValid && m_RealtimeTexture.Resolve() != nullptr)
                return m_RealtimeTexture.GetInstanceID();
            const Cubemap* black = GetBlackCubeTexture();
            return black != nullptr ? black->GetInstanceID() : 0;
        }
        default:
            ErrorStringMsg("Unknown probe mode: %d", m_Mode);
            return 0;
    }
}

RenderTexture* ReflectionProbe::GetRealtimeTexture() const
{
    return m_RealtimeTexture.Resolve();
}

Vector3f ReflectionProbe::GetPosition() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

// An unforced request during a queued render changes nothing and gives the earlier ID: accepted at
// frame 100 and asked again at 103, it returns 100 both times.
int ReflectionProbe::RenderProbe(int timeSlicingMode, bool force)
{
    if (m_RenderQueued && !force)
        return m_RenderID;
    m_RenderQueued = false;
    // A render started before goes: its pair returns to the pool rather than staying taken.
    if (m_RenderPair != nullptr)
        m_RenderPair->free = true;
    // With no pair set, the first face step of the new render takes one from the pool, possibly
    // the one just freed.
    m_RenderPair = nullptr;
    ReflectionProbes* manager = GetReflectionProbeManager();
    if (timeSlicingMode == kNoTimeSlicing)
        RequestFullRender();
    else if (manager != nullptr)
    {
        // Mode 1 queues the masks 1, 2, 4, 8, 16 and 32 and then the two blur steps, eight in all;
        // mode 0 queues one step with mask 63, all six faces, and the blurs, three in all. The
        // manager runs one such step per run.
        if (timeSlicingMode == kIndividualFaces)
        {
            for (int face = 0; face < 6; ++face)
                manager->QueueStep(kProbeStepRenderFaces, *this, 1 << face);
        }
        else
            manager->QueueStep(kProbeStepRenderFaces, *this, 63);
        // The order matters: the blurs read the finished faces, and the last step calls
        // FinishRender, which gives up the pair.
        manager->QueueStep(kProbeStepBlurFirstMip, *this, 63);
        manager->QueueStep(kProbeStepBlurAndFinish, *this, 63);
    }
    // For mode 2 the flag is raised by QueueStep instead, once the full render is accepted.
    if (timeSlicingMode != kNoTimeSlicing)
        m_RenderQueued = true;
    const TimeManager* time = GetTimeManager();
    m_RenderID = time != nullptr ? time->GetFrameCount() : 0;
    return m_RenderID;
}

void ReflectionProbe::RequestFullRender()
{
    // Set even for a probe that cannot be queued; FinishRender clears it once a picture has been
    // rendered.
    m_NeedsRender = true;
    ReflectionProbes* manager = GetReflectionProbeManager();
    if (m_Mode == kModeRealtime && manager != nullptr)
        manager->QueueStep(kProbeStepFullRender, *this, 63);
}

bool ReflectionProbe::WantsMipMaps() const
{
    // RunStep looks at the created texture's mip maps to decide whether to blur, so this choice
    // also turns the convolution on or off.
    return m_Type == kTypeCube && GetGraphicsCaps().shaderLevel > 20;
}

// The caller owns the result and must destroy it. The size, format and dimension are set before
// Create, which allocates the surface from them.
RenderTexture* ReflectionProbe::CreateProbeTexture(bool mipMaps) const
{
    const bool cube = m_Type == kTypeCube;
    // Beyond the device's cube limit the surfaces would silently shrink below the probe's size.
    if (cube && m_Resolution > GetGraphicsCaps().maxCubeMapSize)
    {
        ErrorStringObject("RenderTexture.Create failed: requested size is too large.", GetInstanceID());
        return nullptr;
    }
    auto* texture = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->SetDefaults();
    texture->SetHideFlags(Object::kHideAndDontSave);
    texture->SetName(GetName());
    texture->SetWidth(m_Resolution);
    texture->SetHeight(m_Resolution);
    // 9 and 7: the device's default HDR and plain render-texture formats.
    texture->SetColorFormat(m_HDR ? 9 : 7);
    texture->SetDepthFormat(0);
    texture->SetDimension(cube ? kTexDimCube : kTexDim2D);
    // Only 8-bit textures in a linear project are converted on access; HDR ones hold linear values
    // already. AcquireRenderTexturePair uses the same test in its key.
    texture->SetSRGBReadWrite(GetActiveColorSpace() == 1 && !m_HDR);
    texture->SetMipMap(mipMaps);
    // The mips are to hold blurred reflections from the convolution; automatic generation would
    // replace them with plain downsampled copies.
    texture->SetGenerateMips(false);
    if (!texture->Create())
    {
        // Destroyed at once, as nothing else refers to this hidden object.
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return texture;
}

void ReflectionProbe::RenderInto(Camera& camera, RenderTexture& target, int faceMask) const
{
    // The active target and the quality settings' shadow distance are shared with the rest of
    // rendering, so both are remembered here and put back at the end. The camera is shared by all
    // probes, which is why its settings are written anew for each render.
    RenderTexture* previousTarget = RenderTexture::GetActive();
    QualitySettings* quality = GetQualitySettingsPtr();
    const float shadowDistance = quality != nullptr ? quality->GetShadowDistance() : 0.0f;
    if (quality != nullptr)
        quality->SetShadowDistance(m_ShadowDistance);
    // The background as 8-bit colour, opaque.
    ColorRGBA background;
    const float* channels[3] = {&m_BackGroundColor.r, &m_BackGroundColor.g, &m_BackGroundColor.b};
    float* out[3] = {&background.r, &background.g, &background.b};
    // Clamps and rounds to the nearest of 256 levels: 0.5 becomes int(128.0) = 128, stored as 128
    // / 255, and values above 1 become 1.
    for (int i = 0; i < 3; ++i)
        *out[i] = float(int(std::clamp(*channels[i], 0.0f, 1.0f) * 255.0f + 0.5f)) / 255.0f;
    background.a = 1.0f;
    camera.SetNear(m_NearClip);
    camera.SetFar(m_FarClip);
    camera.SetClearFlags(m_ClearFlags);
    camera.SetCullingMask(m_CullingMask.m_Bits);
    camera.SetBackgroundColor(background);
    camera.SetOcclusionCulling(m_UseOcclusionCulling);
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    Transform& transform = *camera.GetGameObject().GetTransform();
    ReflectionProbeRenderScope probeRendering;
    if (m_Type == kTypeCube)
    {
        // Old colour may be dropped only when all six faces are redrawn. With mask 4 the other
        // faces still hold pictures from earlier steps.
        target.DiscardContents(faceMask == 63, true);
        camera.SetOrthographic(false);
        camera.SetAspect(1.0f);
        // Cube faces follow the world axes, so the probe's own rotation is left out.
        transform.SetPositionAndRotation(GetPosition(), Quaternionf::identity());
        camera.RenderToCubemap(&target, faceMask);
    }
    else
    {
        // A card looks along its transform's -z from its near plane, as wide and high as it is scaled.
        const Transform* own = GetGameObject().GetTransform();
        const Matrix4x4f matrix = own->GetLocalToWorldMatrixNoScale();
        const Vector3f z = matrix.GetAxisZ();
        const Vector3f scale = own->GetWorldScale();
        // The floor keeps the division below finite: scale 4 by 2 gives size 2 and aspect 2, and a
        // zero height becomes 0.01.
        const float height = std::max(scale.y, 0.01f);
        Quaternionf rotation = Quaternionf::identity();
        LookRotationToQuaternion(-z, -matrix.GetAxisY(), rotation);
        // Backing off by the near distance puts the near plane on the card itself: with near 0.3
        // and z pointing up the world z axis, the camera sits at +0.3 and its near plane at 0.
        transform.SetPositionAndRotation(matrix.GetPosition() + z * m_NearClip, rotation);
        camera.SetOrthographic(true);
        camera.SetOrthographicSize(height);
        camera.SetAspect(std::max(scale.x, 0.01f) / height);
        camera.SetTargetTexture(&target);
        // A stand-alone render draws into the active target unless asked to make its own active.
        camera.StandaloneRender(kRenderSetupTargets, nullptr, "");
        // The shared camera must not go on pointing at a texture that returns to the pool.
        camera.SetTargetTexture(nullptr);
    }
    if (quality != nullptr)
        quality->SetShadowDistance(shadowDistance);
    RenderTexture::SetActive(previousTarget, 0, -1, kActivateKeepViewport);
}

void ReflectionProbe::FinishRender()
{
    // Cleared before the pair is checked, so a render that never got its textures does not block
    // later requests.
    m_RenderQueued = false;
    if (m_RenderPair == nullptr)
        return;
    if (RenderTexture* rendered = m_RenderPair->a.Resolve())
    {
        RenderTexture* own = m_RealtimeTexture.Resolve();
        if (own == nullptr)
        {
            // Made at the first finished render and used again by later ones until
            // ReleaseRealtimeTexture.
            own = CreateProbeTexture(WantsMipMaps());
            m_RealtimeTexture = PPtr<RenderTexture>(own);
        }
        // The cube blend gets the same source twice, so its result is a plain copy at any weight.
        if (own != nullptr)
        {
            // The cube blend reads and writes cube faces; a card's one picture is copied as it is.
            if (m_Type == kTypeCube)
                BlendCubes(rendered, rendered, own, 1.0f);
            else
                BlitCopy(rendered, own, GetShaderGlobalState());
            m_RealtimeTextureValid = true;
        }
        const TimeManager* time = GetTimeManager();
        m_LastRenderFrame = time != nullptr ? time->GetFrameCount() : 0;
        // Must follow the valid flag, which GetTexture reads. Updating the record now lets the
        // next bounce of the same full render see this picture.
        if (ReflectionProbes* manager = GetReflectionProbeManager())
            manager->SetProbeTextureData(*this, PPtr<Texture>(GetTexture()).Resolve());
        m_NeedsRender = false;
    }
    // Handed back only after the copy, since another probe may draw into the pair once it is free.
    m_RenderPair->free = true;
    m_RenderPair = nullptr;
}

void ReflectionProbe::ReleaseRealtimeTexture()
{
    if (RenderTexture* own = m_RealtimeTexture.Resolve())
        DestroySingleObject(own);
    m_RealtimeTexture = PPtr<RenderTexture>();
    // Cleared before GetTexture is called below, so that a realtime probe's record falls back to
    // the black cube.
    m_RealtimeTextureValid = false;
    if (m_RenderPair != nullptr)
        m_RenderPair->free = true;
    m_RenderPair = nullptr;
    m_RenderQueued = false;
    ReflectionProbes* manager = GetReflectionProbeManager();
    if (manager != nullptr && m_ArrayIndex >= 0)
        manager->SetProbeTextureData(*this, PPtr<Texture>(GetTexture()).Resolve());
}

void ReflectionProbe::RegisterClass()
{
    // The base class has to be in the registry before a class that names it as parent; the test
    // avoids registering it twice.
    if (Object::GetClassRecord(kBehaviourClassID) == nullptr)
        Behaviour::RegisterClass();
    Object::RegisterClass(kClassID, kBehaviourClassID, "ReflectionProbe", sizeof(ReflectionProbe),
                          &Object::ProduceHelper<ReflectionProbe>, false);
}

void ReflectionProbe::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &ReflectionProbe::RegisterClass, nullptr, nullptr, nullptr);
}
