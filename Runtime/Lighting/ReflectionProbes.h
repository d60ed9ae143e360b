#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "Runtime/Cameras/Culling/ReflectionProbeBlendInfo.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/ObjectModel/InstanceID.h"
#include "Runtime/ObjectModel/PPtr.h"

struct AABB;
class Camera;
class ReflectionProbe;
class RenderTexture;
class Texture;
class Transform;

// Two textures of one format key that a realtime render draws through: the faces go into a, the
// blur chain alternates between a and b. Pooled by the manager, which owns the textures; they are
// held by instance ID, as the engine's shut-down destroys every object before the manager.
struct ProbeRenderPair
{
    uint64_t key[2];
    bool free;
    PPtr<RenderTexture> a;
    PPtr<RenderTexture> b;
};

// The steps a realtime render is cut into.
enum ProbeRenderStep
{
    kProbeStepRenderFaces = 0, // the masked faces into texture a
    kProbeStepBlurFirstMip = 1,
    kProbeStepBlurAndFinish = 2,
    kProbeStepFullRender = 3 // the three above with all faces, once per reflection bounce
};
struct QueuedProbeStep
{
    int step;
    ReflectionProbe* probe;
    int faceMask;
};

// A probe's influence box: centre and half size.
struct ProbeBox
{
    Vector3f center;
    Vector3f extent;
};

// What a renderer samples of a probe beside its box.
struct ProbeTextureData
{
    uint32_t texture = 0;
    Vector4f hdr;
    Vector3f position;
    float boxProjection = 0.0f;
    int32_t importance = 0;
};

// The enabled reflection probes, the compact table of the cube probes rebuilt every frame, and
// the choice of at most two probes per renderer with the scene's default reflection behind them.
// One instance lives from the render settings' class start-up to its clean-up; it borrows the
// probes, which add and remove themselves. Main thread only.
class ReflectionProbes
{
public:
    ReflectionProbes();
    ~ReflectionProbes();
    ReflectionProbes(const ReflectionProbes&) = delete;
    ReflectionProbes& operator=(const ReflectionProbes&) = delete;

    // The default reflection (instance ID of a cube texture, 0 for none: the black cube) and its
    // intensity; rebuilds the arrays.
    void SetDefaultReflection(InstanceID texture, float intensity);
    InstanceID GetDefaultReflection() const { return m_DefaultReflection; }

    // Probes in order of enabling; removing one moves the last into its place and clears its
    // array index.
    void AddProbe(ReflectionProbe& probe);
    void RemoveProbe(ReflectionProbe& probe);
    const dynamic_array<ReflectionProbe*>& GetProbes() const { return m_Probes; }

    // Once a frame, between the off-screen and the on-screen cameras: every-frame realtime probes
    // ask for a render, the arrays are rebuilt and this frame's steps run.
    void Update();
    // Queues a step of the probe's render: full renders (step 3) run at the next run of the steps,
    // once per probe; the others one a frame for all probes together. Nothing for a probe that is
    // not listed.
    void QueueStep(int step, ReflectionProbe& probe, int faceMask);
    // With realtime probes on in the current quality level: every full render, then the first
    // time-sliced step. Off, the queues keep their steps.
    void RunSteps();
    size_t GetQueuedStepCount() const { return m_ImmediateSteps.size() + m_TimeSlicedSteps.size(); }
    // A free pooled pair of the probe's format, else a new one; null when its textures cannot be
    // made (such a pair is not pooled).
    ProbeRenderPair* AcquireRenderTexturePair(const ReflectionProbe& probe);
    size_t GetPairCount() const { return m_Pairs.size(); }
    // The hidden camera probes render through, made on first use; it lives for the process.
    Camera* GetProbeCamera();
    // The default record and the cube arrays from the current probes, keeping the arrays'
    // capacity; each probe gets its index in them.
    void RebuildProbeData();
    // The probes for a renderer's world bounds (anchor: its probe anchor or null; usage: its
    // reflection-probe usage, 1 to 3) into out.
    void FindProbesForObject(const AABB& bounds, const Transform* anchor, int usage, ReflectionProbeBlendInfo& out) const;
    ReflectionProbeBlendInfo GetDefaultReflectionData() const { return m_DefaultData; }
    // Rewrites the texture and decode values of the probe's cube entry; null gives the black cube.
    void SetProbeTextureData(const ReflectionProbe& probe, Texture* texture);

    const dynamic_array<ProbeBox>& GetCubeBoxes() const { return m_CubeBoxes; }
    const dynamic_array<ProbeTextureData>& GetCubeData() const { return m_CubeData; }

private:
    ReflectionProbeEntry MakeEntry(size_t index) const;
    void RunStep(const QueuedProbeStep& step);
    void RenderFaces(ReflectionProbe& probe, int faceMask, int bounces);

    InstanceID m_DefaultReflection = 0;
    float m_DefaultIntensity = 1.0f;
    dynamic_array<ReflectionProbe*> m_Probes;
    dynamic_array<ProbeBox> m_CubeBoxes;
    dynamic_array<ProbeTextureData> m_CubeData;
    // Card probes get their own table; nothing samples it yet.
    dynamic_array<ProbeBox> m_CardBoxes;
    dynamic_array<ProbeTextureData> m_CardData;
    ReflectionProbeBlendInfo m_DefaultData;

    // -1 until first read.
    int m_RealtimeProbesQuality = -1;
    std::vector<ProbeRenderPair*> m_Pairs;
    dynamic_array<QueuedProbeStep> m_ImmediateSteps;
    std::deque<QueuedProbeStep> m_TimeSlicedSteps;
    PPtr<Camera> m_ProbeCamera;
};

// Made and destroyed with the render settings' class; null outside that.
ReflectionProbes* GetReflectionProbeManager();
void CreateReflectionProbeManager();
void DestroyReflectionProbeManager();
