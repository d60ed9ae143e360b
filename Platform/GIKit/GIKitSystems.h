#pragma once

#include <atomic>
#include <cstdint>

#include "Platform/GIKit/GIKitBase.h"

namespace GIKit
{
// A system object of the kit. The kit asks the system to bind each output type it computes, writes
// that output's texels (RGBA bytes) through the pointer and pitch the system then gives, marks the
// output written and, once the update is over, asks the system to commit what was written; what
// binding and committing mean is the host's. Released through the allocation hook.
class CpuSystem : public IReleasable
{
public:
    static constexpr int32_t kOutputTypeCount = 5;

    CpuSystem() = default;
    CpuSystem(const CpuSystem&) = delete;
    CpuSystem& operator=(const CpuSystem&) = delete;

    void Release() override;

    const Guid& GetGuid() const { return m_Guid; }
    void SetGuid(const Guid& guid) { m_Guid = guid; }
    // The output textures' size in texels, from the system's precomputed core.
    int32_t GetOutputWidth() const { return m_OutputWidth; }
    int32_t GetOutputHeight() const { return m_OutputHeight; }
    void SetOutputSize(int32_t width, int32_t height);

    // The surface inputs: albedo and emission textures of albedoWidth × albedoHeight RGBA bytes,
    // borrowed from the host until it sends others or the system is removed; null for none.
    void SetAlbedoInputs(const uint8_t* albedo, const uint8_t* emission);
    void SetAlbedoSize(int32_t width, int32_t height);
    const uint8_t* GetAlbedo() const { return m_Albedo; }
    const uint8_t* GetEmission() const { return m_Emission; }
    int32_t GetAlbedoWidth() const { return m_AlbedoWidth; }
    int32_t GetAlbedoHeight() const { return m_AlbedoHeight; }

    const Guid& GetEnvironmentGuid() const { return m_EnvironmentGuid; }
    void SetEnvironmentGuid(const Guid& guid) { m_EnvironmentGuid = guid; }
    // Raised by every input change; the next update recomputes the system and clears it.
    bool IsChanged() const { return m_Changed; }
    void SetChanged(bool changed) { m_Changed = changed; }

    // Outputs the host does not bind have no buffer: null pointer, pitch 0. argument is the kit's
    // own and may be null.
    virtual void BindOutput(int32_t /*outputType*/, void* /*argument*/) {}
    virtual void* GetOutputPointer(int32_t /*outputType*/) const { return nullptr; }
    virtual int32_t GetOutputPitch(int32_t /*outputType*/) const { return 0; }
    virtual void SetOutputWritten(int32_t outputType, bool written) { m_OutputWritten[outputType] = written ? 1 : 0; }
    virtual void CommitWrittenOutputs() {}
    bool IsOutputWritten(int32_t outputType) const { return m_OutputWritten[outputType] != 0; }

protected:
    virtual ~CpuSystem() = default;

    uint8_t m_OutputWritten[kOutputTypeCount] = {};

private:
    Guid m_Guid;
    Guid m_EnvironmentGuid;
    int32_t m_OutputWidth = 0;
    int32_t m_OutputHeight = 0;
    const uint8_t* m_Albedo = nullptr;
    const uint8_t* m_Emission = nullptr;
    int32_t m_AlbedoWidth = 0;
    int32_t m_AlbedoHeight = 0;
    bool m_Changed = true;
};

// L1 spherical harmonics of one probe: per colour channel (red, green, blue) its four
// coefficients, the constant term first; the layout the host's light probes read.
struct ProbeL1Output
{
    float coefficients[3][4];
};

// A probe set of the kit: it writes one ProbeL1Output per probe into the host's array, from the
// first probe the host gave on, and raises its output-changed flag (read and cleared by the host
// with an atomic exchange). Released through the allocation hook.
class ProbeSet : public IReleasable
{
public:
    ProbeSet(const Guid& guid, int32_t probeCount, ProbeL1Output* output) : m_Guid(guid),
                                                                            m_ProbeCount(probeCount),
                                                                            m_Output(output) {}
    ProbeSet(const ProbeSet&) = delete;
    ProbeSet& operator=(const ProbeSet&) = delete;

    void Release() override;

    const Guid& GetGuid() const { return m_Guid; }
    int32_t GetProbeCount() const { return m_ProbeCount; }
    ProbeL1Output* GetOutput() const { return m_Output; }
    const Guid& GetEnvironmentGuid() const { return m_EnvironmentGuid; }
    void SetEnvironmentGuid(const Guid& guid) { m_EnvironmentGuid = guid; }
    void RaiseOutputChanged() { m_OutputChanged.store(1); }
    // The flag as it was; it is 0 afterwards.
    int32_t ExchangeOutputChanged() { return m_OutputChanged.exchange(0); }

private:
    ~ProbeSet() = default;

    Guid m_Guid;
    Guid m_EnvironmentGuid;
    int32_t m_ProbeCount = 0;
    ProbeL1Output* m_Output = nullptr;
    std::atomic<int32_t> m_OutputChanged{0};
};

// The kit's RGBM encoding of linear RGB into bytes: rgb / (m × range) with the multiplier m
// (rounded up to a byte) in alpha, for colours up to kRGBMRange.
constexpr float kRGBMRange = 5.0f;
void EncodeRGBM(float r, float g, float b, uint8_t texel[4]);
} // namespace GIKit
