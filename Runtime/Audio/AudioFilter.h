#pragma once

#include <vector>

#include "Platform/SoundKit/SoundKit.h"
#include "Runtime/CoreServices/Math/AnimationCurve.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/TransferSlots.h"

// The base of the built-in filter components. Each owns one kit unit of a fixed type and keeps
// its parameters in step with its fields; it does not route itself: a source on the same object
// puts the unit into its wet group, a listener into "FX_IgnoreVol". Enabling un-bypasses the unit
// and pushes the fields (Update), disabling bypasses it; the unit lives until ReleaseDSP or the
// component's destruction. Nothing is made while audio is disabled. Main thread only.
class AudioFilter : public Behaviour
{
public:
    enum
    {
        kClassID = 181
    };
    // A type that makes no unit.
    static constexpr int kNoDSPType = 0x10000;

    AudioFilter(MemLabelId label, int dspType) : Behaviour(label),
                                                 m_DSPType(dspType) {}

    void CleanupBeforeDestroy() override;
    // Behaviour's, then Update.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    int GetClassIDVirtual() const override { return kClassID; }
    void AddToManager() override;
    void RemoveFromManager() override;

    // The unit, made on first use (null with audio disabled or when the kit refused it).
    SoundKit::DSP* GetDSP();
    SoundKit::DSP* GetExistingDSP() const { return m_DSP; }
    // Releases the unit; the next GetDSP makes a new one.
    void ReleaseDSP();
    // Makes the unit, bypassed while the component is disabled.
    void CreateDSP();

    static void RegisterClass();

protected:
    // Sets a kit parameter when a unit exists.
    void SetParameter(int index, float value);

    int m_DSPType;
    SoundKit::DSP* m_DSP = nullptr;
};

// The filter units of the object's components in component order: every built-in filter's (made
// when missing) and every script filter's (made only when create is set). Only a script filter's
// unit carries user data, its AudioCustomFilter. True when any was found.
bool CollectFilterDSPs(GameObject& gameObject, std::vector<SoundKit::DSP*>& dsps, bool create);

// The low-pass filter: kit type 3. Its distance curve (value v at the source's normalized distance
// gives a cutoff of 22000 - 21990 v Hz) lets a source on the same object drive the cutoff.
class AudioLowPassFilter : public AudioFilter
{
public:
    enum
    {
        kClassID = 169
    };

    explicit AudioLowPassFilter(MemLabelId label);

    int GetClassIDVirtual() const override { return kClassID; }
    void CheckConsistency() override;
    void SetDefaults() override;
    // Data of type-tree version 2 or older kept its curve over absolute distances: it is rescaled
    // by the maximum distance of the object's source.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Update() override;
    ZOLVA_TRANSFER_SLOTS
    static const char* GetTypeString() { return "AudioLowPassFilter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void SetCutoffFrequency(float frequency) { m_CutoffFrequency = frequency; }
    float GetCutoffFrequency() const { return m_CutoffFrequency; }
    void SetLowpassResonanceQ(float q) { m_LowpassResonanceQ = q; }
    float GetLowpassResonanceQ() const { return m_LowpassResonanceQ; }
    AnimationCurve& GetCustomCurve() { return m_LowpassLevelCustomCurve; }

    static void RegisterClass();

private:
    float m_CutoffFrequency = 5000.0f;
    float m_LowpassResonanceQ = 1.0f;
    AnimationCurve m_LowpassLevelCustomCurve{kMemDynamicArray};
    bool m_Upgraded = false;
};

// Kit type 5.
class AudioHighPassFilter : public AudioFilter
{
public:
    enum
    {
        kClassID = 165
    };

    explicit AudioHighPassFilter(MemLabelId label) : AudioFilter(label, SoundKit::kDSPTypeHighPass) {}

    int GetClassIDVirtual() const override { return kClassID; }
    void CheckConsistency() override;
    void SetDefaults() override;
    void Update() override;
    ZOLVA_TRANSFER_SLOTS
    static const char* GetTypeString() { return "AudioHighPassFilter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void SetCutoffFrequency(float frequency) { m_CutoffFrequency = frequency; }
    float GetCutoffFrequency() const { return m_CutoffFrequency; }
    float GetHighpassResonanceQ() const { return m_HighpassResonanceQ; }

    static void RegisterClass();

private:
    float m_CutoffFrequency = 5000.0f;
    float m_HighpassResonanceQ = 1.0f;
};

// Kit type 6; the delay is in milliseconds.
class AudioEchoFilter : public AudioFilter
{
public:
    enum
    {
        kClassID = 168
    };

    explicit AudioEchoFilter(MemLabelId label) : AudioFilter(label, SoundKit::kDSPTypeEcho) {}

    int GetClassIDVirtual() const override { return kClassID; }
    void CheckConsistency() override;
    void SetDefaults() override;
    void Update() override;
    ZOLVA_TRANSFER_SLOTS
    static const char* GetTypeString() { return "AudioEchoFilter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void SetDelay(unsigned delay) { m_Delay = delay; }
    unsigned GetDelay() const { return m_Delay; }
    void SetMixes(float decayRatio, float wetMix, float dryMix)
    {
        m_DecayRatio = decayRatio;
        m_WetMix = wetMix;
        m_DryMix = dryMix;
    }
    float GetDecayRatio() const { return m_DecayRatio; }
    float GetWetMix() const { return m_WetMix; }
    float GetDryMix() const { return m_DryMix; }

    static void RegisterClass();

private:
    unsigned m_Delay = 500;
    float m_DecayRatio = 0.5f;
    float m_WetMix = 1.0f;
    float m_DryMix = 1.0f;
};

// Kit type 8.
class AudioDistortionFilter : public AudioFilter
{
public:
    enum
    {
        kClassID = 170
    };

    explicit AudioDistortionFilter(MemLabelId label) : AudioFilter(label, SoundKit::kDSPTypeDistortion) {}

    int GetClassIDVirtual() const override { return kClassID; }
    void CheckConsistency() override;
    void SetDefaults() override;
    void Update() override;
    ZOLVA_TRANSFER_SLOTS
    static const char* GetTypeString() { return "AudioDistortionFilter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void SetDistortionLevel(float level) { m_DistortionLevel = level; }
    float GetDistortionLevel() const { return m_DistortionLevel; }

    static void RegisterClass();

private:
    float m_DistortionLevel = 0.5f;
};

// Kit type 12; the delay is in milliseconds, the rate in Hz.
class AudioChorusFilter : public AudioFilter
{
public:
    enum
    {
        kClassID = 166
    };

    explicit AudioChorusFilter(MemLabelId label) : AudioFilter(label, SoundKit::kDSPTypeChorus) {}

    int GetClassIDVirtual() const override { return kClassID; }
    void CheckConsistency() override;
    void SetDefaults() override;
    void Update() override;
    ZOLVA_TRANSFER_SLOTS
    static const char* GetTypeString() { return "AudioChorusFilter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The seven fields in serialized order: dry mix, the three wet mixes, delay, rate, depth.
    float* GetFields() { return &m_DryMix; }

    static void RegisterClass();

private:
    float m_DryMix = 0.5f;
    float m_WetMix1 = 0.5f;
    float m_WetMix2 = 0.5f;
    float m_WetMix3 = 0.5f;
    float m_Delay = 40.0f;
    float m_Rate = 0.8f;
    float m_Depth = 0.03f;
};

// Kit type 17. With a preset of 0 .. 26 every Update copies the preset over the fields it covers,
// so edits take effect only with preset 27 (user).
class AudioReverbFilter : public AudioFilter
{
public:
    enum
    {
        kClassID = 164
    };

    explicit AudioReverbFilter(MemLabelId label) : AudioFilter(label, SoundKit::kDSPTypeSFXReverb) {}

    int GetClassIDVirtual() const override { return kClassID; }
    void CheckConsistency() override;
    void SetDefaults() override;
    void Update() override;
    ZOLVA_TRANSFER_SLOTS
    static const char* GetTypeString() { return "AudioReverbFilter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void ApplyPreset();
    void SetReverbPreset(int preset) { m_ReverbPreset = preset; }
    int GetReverbPreset() const { return m_ReverbPreset; }
    // The fields in kit parameter order 0 .. 13 (dry level, room, room HF, decay time, decay HF
    // ratio, reflections, reflections delay, reverb, reverb delay, diffusion, density, HF
    // reference, room LF, LF reference).
    float GetParameterField(int index) const;
    void SetParameterField(int index, float value);
    float GetRoomRolloff() const { return m_RoomRolloff; }

    static void RegisterClass();

private:
    float* ParameterField(int index);

    float m_DryLevel = 0.0f;
    float m_Room = 0.0f;
    float m_RoomHF = 0.0f;
    float m_RoomRolloff = 10.0f;
    float m_DecayTime = 1.0f;
    float m_DecayHFRatio = 0.5f;
    float m_ReflectionsLevel = -10000.0f;
    float m_ReflectionsDelay = 0.0f;
    float m_ReverbLevel = 0.0f;
    float m_ReverbDelay = 0.04f;
    float m_Diffusion = 100.0f;
    float m_Density = 100.0f;
    float m_HFReference = 5000.0f;
    float m_RoomLF = 0.0f;
    float m_LFReference = 250.0f;
    int m_ReverbPreset = 27;
};

// Registers the filter classes' callbacks (the base and the six filters).
void InstallAudioFilterClassCallbacks();
