/*
 * Implements six sound effects over interleaved float samples, with a table describing their
 * parameters and a factory that creates them by type. A caller looks up the description with
 * FindBuiltInType, makes an instance with CreateBuiltInEffect and calls Process block after block
 * with an array of values in table order. Filter histories and delay lines live in the instance
 * and carry over between blocks, so one instance serves one continuous stream until Reset. Process
 * reads the parameters once per call, so changes take effect at block boundaries.
 */
#include "Platform/SoundKit/BuiltInEffects.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "Platform/SoundKit/KitMemory.h"

// The processing is the kit's own: biquads for the filters, delay lines for echo and chorus, a
// soft clipper for distortion and a comb-and-allpass network for the reverb. Only the parameter
// indexes, names and ranges are fixed by the type.

namespace SoundKit
{
namespace
{
constexpr float kPi = 3.14159265f;

// A row holds minimum, maximum, default, name, unit and description. Its position is the index
// Process uses, so rows cannot be moved or inserted without changing the effect's code.
const DSPParameterDesc kLowPassParameters[] = {
    {10.0f, 22000.0f, 5000.0f, "Cutoff freq", "hz", "Cutoff frequency"},
    {1.0f, 10.0f, 1.0f, "Resonance", "", "Resonance"},
};
const DSPParameterDesc kHighPassParameters[] = {
    {10.0f, 22000.0f, 5000.0f, "Cutoff freq", "hz", "Cutoff frequency"},
    {1.0f, 10.0f, 1.0f, "Resonance", "", "Resonance"},
};
// Echo reads the decay at index 1 and the dry and wet levels at 3 and 4, so the row between them
// must keep its place.
const DSPParameterDesc kEchoParameters[] = {
    {10.0f, 5000.0f, 500.0f, "Delay", "ms", "Echo delay"},
    {0.0f, 1.0f, 0.5f, "Decay", "", "Echo decay per delay"},
    {0.0f, 16.0f, 0.0f, "Max channels", "", "Channels allocated (0: any)"},
    {0.0f, 1.0f, 1.0f, "Drymix", "", "Original sound volume"},
    {0.0f, 1.0f, 1.0f, "Wetmix", "", "Echo volume"},
};
const DSPParameterDesc kDistortionParameters[] = {
    {0.0f, 1.0f, 0.5f, "Level", "", "Distortion amount"},
};
// The four mix levels come first; SFXReverb, by contrast, takes its levels in millibels and these
// are plain gains.
const DSPParameterDesc kChorusParameters[] = {
    {0.0f, 1.0f, 0.5f, "Dry mix", "", "Original sound volume"},
    {0.0f, 1.0f, 0.5f, "Wet mix tap 1", "", "First tap volume"},
    {0.0f, 1.0f, 0.5f, "Wet mix tap 2", "", "Second tap volume (90 degrees)"},
    {0.0f, 1.0f, 0.5f, "Wet mix tap 3", "", "Third tap volume (180 degrees)"},
    {0.1f, 100.0f, 40.0f, "Delay", "ms", "Tap delay"},
    {0.0f, 20.0f, 0.8f, "Rate", "hz", "Modulation rate"},
    {0.0f, 1.0f, 0.03f, "Depth", "", "Modulation depth"},
    {0.0f, 1.0f, 0.0f, "Feedback", "", "Fed back output"},
};
// Levels are in millibels, where -10000 converts to a gain of exactly 0. With the default Room of
// -10000 the reverb is therefore silent until that level is raised. The 0.1 s maximum of Reverb
// Delay is also the length Allocate gives the pre-delay, so the two must change together.
const DSPParameterDesc kSFXReverbParameters[] = {
    {-10000.0f, 0.0f, 0.0f, "Dry Level", "mB", "Dry signal level"},
    {-10000.0f, 0.0f, -10000.0f, "Room", "mB", "Room effect level"},
    {-10000.0f, 0.0f, 0.0f, "Room HF", "mB", "Room high-frequency level"},
    {0.1f, 20.0f, 1.0f, "Decay Time", "s", "Reverberation decay time"},
    {0.1f, 2.0f, 0.5f, "Decay HF Ratio", "", "High-frequency decay ratio"},
    {-10000.0f, 1000.0f, -10000.0f, "Reflections", "mB", "Early reflections level"},
    {0.0f, 0.3f, 0.02f, "Reflect Delay", "s", "Early reflections delay"},
    {-10000.0f, 2000.0f, 0.0f, "Reverb", "mB", "Late reverberation level"},
    {0.0f, 0.1f, 0.04f, "Reverb Delay", "s", "Late reverberation delay"},
    {0.0f, 100.0f, 100.0f, "Diffusion", "%", "Echo density"},
    {0.0f, 100.0f, 100.0f, "Density", "%", "Modal density"},
    {20.0f, 20000.0f, 5000.0f, "HF Reference", "hz", "High-frequency reference"},
    {-10000.0f, 0.0f, 0.0f, "Room LF", "mB", "Room low-frequency level"},
    {20.0f, 1000.0f, 250.0f, "LF Reference", "hz", "Low-frequency reference"},
};

// Takes the row count from the array's type, so the counts in kTypes follow the tables by
// themselves.
template<size_t N>
constexpr int Count(const DSPParameterDesc (&)[N])
{
    return int(N);
}

// FindBuiltInType returns pointers into this table. A new effect needs an entry here and a case in
// CreateBuiltInEffect.
const BuiltInType kTypes[] = {
    {kDSPTypeLowPass, "Lowpass", Count(kLowPassParameters), kLowPassParameters},
    {kDSPTypeHighPass, "Highpass", Count(kHighPassParameters), kHighPassParameters},
    {kDSPTypeEcho, "Echo", Count(kEchoParameters), kEchoParameters},
    {kDSPTypeDistortion, "Distortion", Count(kDistortionParameters), kDistortionParameters},
    {kDSPTypeChorus, "Chorus", Count(kChorusParameters), kChorusParameters},
    {kDSPTypeSFXReverb, "SFX Reverb", Count(kSFXReverbParameters), kSFXReverbParameters},
};

// A delay line growing on demand, in kit DSP memory.
using DelayBuffer = std::vector<float, KitAllocator<float, kMemoryDSPBuffer>>;

// Direct-form-1 biquad per channel with the usual cookbook coefficients.
class BiquadFilter : public BuiltInEffect
{
public:
    explicit BiquadFilter(bool highPass) : m_HighPass(highPass) {}

    // Expects parameters within the table's ranges: a resonance of 0 would make q 0 and divide by
    // zero. Each input sample is read before its output is written, so in and out may be the same
    // buffer.
    void Process(const float* parameters, const float* in, float* out, unsigned length, int channels, int sampleRate) override
    {
        const float nyquist = 0.5f * float(sampleRate);
        // Keeps omega below pi, where the sine in alpha would reach 0 and the filter would break
        // down. At 22050 Hz a cutoff of 22000 is lowered to about 10915.
        const float cutoff = std::min(parameters[0], nyquist * 0.99f);
        const float omega = 2.0f * kPi * cutoff / float(sampleRate);
        // Resonance 1 is the flat (Butterworth) response.
        const float q = parameters[1] * 0.70710678f;
        const float alpha = std::sin(omega) / (2.0f * q);
        const float cosine = std::cos(omega);
        const float a0 = 1.0f + alpha;
        float b0, b1;
        if (m_HighPass)
        {
            // For a constant input the three feed-forward terms cancel here: (1 + cosine) / 2
            // twice, minus (1 + cosine). In the low-pass branch they add up to the same sum as the
            // feedback side, giving a gain of 1.
            b0 = (1.0f + cosine) * 0.5f;
            b1 = -(1.0f + cosine);
        }
        else
        {
            b0 = (1.0f - cosine) * 0.5f;
            b1 = 1.0f - cosine;
        }
        // The first and third feed-forward coefficients are equal in both responses, so c2 reuses
        // b0. Dividing by a0 here leaves the loop without a division.
        const float c0 = b0 / a0, c1 = b1 / a0, c2 = b0 / a0;
        const float d1 = -2.0f * cosine / a0, d2 = (1.0f - alpha) / a0;
        // History exists for kBuiltInMaxChannels channels, so the loop stops there; the index
        // still steps by the full channel count to stay on the right samples.
        const int filtered = std::min(channels, kBuiltInMaxChannels);
        for (unsigned frame = 0; frame < length; ++frame)
        {
            for (int channel = 0; channel < filtered; ++channel)
            {
                State& s = m_State[channel];
                const size_t index = size_t(frame) * size_t(channels) + size_t(channel);
                const float x = in[index];
                const float y = c0 * x + c1 * s.x1 + c2 * s.x2 - d1 * s.y1 - d2 * s.y2;
                // The older value is moved first; the other way round, both slots would hold the
                // newest sample.
                s.x2 = s.x1;
                s.x1 = x;
                s.y2 = s.y1;
                s.y1 = y;
                out[index] = y;
            }
        }
    }

    void Reset() override
    {
        for (State& state : m_State)
            state = State();
    }

private:
    // The last two inputs and outputs of one channel. They outlive a Process call, so blocks join
    // without a click.
    struct State
    {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };
    bool m_HighPass;
    State m_State[kBuiltInMaxChannels];
};

class Echo : public BuiltInEffect
{
public:
    void Process(const float* parameters, const float* in, float* out, unsigned length, int channels, int sampleRate) override
    {
        // A 500 ms delay at 48000 Hz gives 24000 frames. At least one frame is kept, as the
        // position below is taken modulo this number.
        const size_t delayFrames = std::max<size_t>(1, size_t(parameters[0] * 0.001f * float(sampleRate)));
        const size_t needed = delayFrames * size_t(channels);
        if (m_Line.size() != needed)
        {
            // Resizing also clears the line, so changing the delay drops the echoes still under
            // way.
            m_Line.assign(needed, 0.0f);
            m_Position = 0;
        }
        const float decay = parameters[1], dry = parameters[3], wet = parameters[4];
        for (unsigned frame = 0; frame < length; ++frame)
        {
            float* line = m_Line.data() + m_Position * size_t(channels);
            for (int channel = 0; channel < channels; ++channel)
            {
                const size_t index = size_t(frame) * size_t(channels) + size_t(channel);
                // This slot was last written delayFrames ago, so it is read before being
                // overwritten. Decay acts on what goes back into the line: with decay 0.5 and wet
                // 1, a single sample of 1 returns as 1, 0.5, 0.25 and so on.
                const float delayed = line[channel];
                line[channel] = in[index] + delayed * decay;
                out[index] = in[index] * dry + delayed * wet;
            }
            // Moves once per frame, after all channels, because they share the position.
            m_Position = (m_Position + 1) % delayFrames;
        }
    }

    void Reset() override
    {
        std::fill(m_Line.begin(), m_Line.end(), 0.0f);
        m_Position = 0;
    }

private:
    DelayBuffer m_Line;
    size_t m_Position = 0;
};

class Distortion : public BuiltInEffect
{
public:
    void Process(const float* parameters, const float* in, float* out, unsigned length, int channels, int) override
    {
        // A soft clipper whose knee sharpens with the level; level 1 approaches a hard sign.
        const float level = std::min(parameters[0], 0.999f);
        // Level 0 gives k 0 and leaves the sound as it is, level 0.5 gives 2. The cap at 0.999
        // avoids dividing by zero at level 1. With k 2 an input of 0.5 becomes 1.5 / 2 = 0.75,
        // while an input of 1 stays 1.
        const float k = 2.0f * level / (1.0f - level);
        const size_t count = size_t(length) * size_t(channels);
        for (size_t index = 0; index < count; ++index)
            out[index] = (1.0f + k) * in[index] / (1.0f + k * std::fabs(in[index]));
    }

    // Each output sample depends on its own input sample alone, so there is no history to clear.
    void Reset() override {}
};

class Chorus : public BuiltInEffect
{
public:
    // Mixes three taps read from one delay line at positions that swing around the set delay. The
    // channels share the write position and the phase, so their taps move together.
    void Process(const float* parameters, const float* in, float* out, unsigned length, int channels, int sampleRate) override
    {
        const float delayFrames = parameters[4] * 0.001f * float(sampleRate);
        const float swing = delayFrames * parameters[6];
        // Long enough for the furthest swing plus the second sample used in interpolation. With 40
        // ms and depth 0.03 at 48000 Hz that is 1920 + 57.6 frames, so 1979.
        const size_t lineFrames = size_t(delayFrames + swing) + 2;
        // Delay or depth changes that alter the whole number of frames clear the line; smaller
        // ones keep it.
        if (m_LineFrames != lineFrames || m_Channels != channels)
        {
            m_LineFrames = lineFrames;
            m_Channels = channels;
            m_Line.assign(lineFrames * size_t(channels), 0.0f);
            m_Write = 0;
        }
        const float step = 2.0f * kPi * parameters[5] / float(sampleRate);
        const float dry = parameters[0], feedback = parameters[7];
        const float wet[3] = {parameters[1], parameters[2], parameters[3]};
        // The taps start 0, 90 and 180 degrees apart, so the first and third swing in opposite
        // directions.
        const float phases[3] = {0.0f, 0.5f * kPi, kPi};
        for (unsigned frame = 0; frame < length; ++frame)
        {
            for (int channel = 0; channel < channels; ++channel)
            {
                const size_t index = size_t(frame) * size_t(channels) + size_t(channel);
                float sum = 0.0f;
                for (int tap = 0; tap < 3; ++tap)
                {
                    float delay = delayFrames + swing * std::sin(m_Phase + phases[tap]);
                    // A delay of at least one frame keeps the tap on samples already written, and
                    // the upper limit keeps it from running round into the newest ones.
                    float read = float(m_Write) - std::clamp(delay, 1.0f, float(lineFrames - 1));
                    if (read < 0.0f)
                        read += float(lineFrames);
                    // The modulo is needed for more than the wrap: adding lineFrames to a tiny
                    // negative read can round up to lineFrames itself, which would be one past the
                    // end.
                    size_t first = size_t(read) % lineFrames;
                    size_t second = (first + 1) % lineFrames;
                    // Blends two neighbouring frames, as the swinging delay is rarely a whole
                    // number; jumping between whole frames would be heard as noise.
                    float fraction = read - std::floor(read);
                    float a = m_Line[first * size_t(channels) + size_t(channel)];
                    float b = m_Line[second * size_t(channels) + size_t(channel)];
                    sum += wet[tap] * (a + (b - a) * fraction);
                }
                // Written after all three taps are read. The fed back sum already carries the tap
                // volumes, so with the three wet levels at 0 nothing is fed back.
                m_Line[m_Write * size_t(channels) + size_t(channel)] = in[index] + sum * feedback;
                out[index] = in[index] * dry + sum;
            }
            m_Write = (m_Write + 1) % lineFrames;
            // Wrapped at a full turn so that the phase stays small; a float that kept growing
            // would lose the precision to add such a small step.
            m_Phase = std::fmod(m_Phase + step, 2.0f * kPi);
        }
    }

    void Reset() override
    {
        std::fill(m_Line.begin(), m_Line.end(), 0.0f);
        m_Write = 0;
        m_Phase = 0.0f;
    }

private:
    DelayBuffer m_Line;
    size_t m_LineFrames = 0;
    int m_Channels = 0;
    size_t m_Write = 0;
    float m_Phase = 0.0f;
};

// Four damped combs in parallel into two allpasses per channel, after a pre-delay; the wet
// level is Room x Reverb, the combs' feedback gives the decay time, Room HF damps them.
class SFXReverb : public BuiltInEffect
{
public:
    // Runs each sample through the pre-delay, the four combs side by side and the two allpasses in
    // turn. Buffers are allocated in here, on the first call and whenever the rate or channel
    // count changes or Reset was called.
    void Process(const float* parameters, const float* in, float* out, unsigned length, int channels, int sampleRate) override
    {
        if (m_SampleRate != sampleRate || m_Channels != channels)
            Allocate(channels, sampleRate);
        const float dry = FromMillibels(parameters[0]);
        // The 0.25 averages the comb outputs and belongs to kCombs being 4.
        const float wet = FromMillibels(parameters[1]) * FromMillibels(parameters[7]) * 0.25f;
        const float decayTime = parameters[3];
        // Room HF at 0 mB gives no damping; about -602 mB, a gain of 0.5, gives 0.5.
        const float damping = 1.0f - FromMillibels(parameters[2]);
        const float allpassGain = 0.5f * parameters[9] / 100.0f;
        // At least 1, since an offset of 0 would read the slot about to be overwritten, which
        // holds the oldest sample. A new delay just moves the read point, so the buffer is kept.
        const size_t preDelay = std::max<size_t>(1, size_t(parameters[8] * float(sampleRate)));
        // Chosen so that the sound falls to a thousandth (-60 dB) in decayTime, whatever the
        // comb's length. At 48000 Hz the first comb has 1426 samples; for 1 s that gives 10^(-3 *
        // 1426 / 48000), about 0.81 per pass. Must follow Allocate, as it needs the lengths; those
        // of channel 0 serve all channels.
        float feedback[kCombs];
        for (int comb = 0; comb < kCombs; ++comb)
            feedback[comb] = std::pow(10.0f, -3.0f * float(m_Combs[0][comb].size()) / (decayTime * float(sampleRate)));
        const int processed = std::min(channels, kBuiltInMaxChannels);
        for (unsigned frame = 0; frame < length; ++frame)
        {
            for (int channel = 0; channel < processed; ++channel)
            {
                const size_t index = size_t(frame) * size_t(channels) + size_t(channel);
                DelayBuffer& pre = m_PreDelay[channel];
                // The size is added before subtracting because the positions are unsigned and
                // would wrap below zero.
                const float input = pre[(m_PrePosition + pre.size() - preDelay) % pre.size()];
                pre[m_PrePosition] = in[index];
                float sum = 0.0f;
                for (int comb = 0; comb < kCombs; ++comb)
                {
                    DelayBuffer& line = m_Combs[channel][comb];
                    size_t& position = m_CombPositions[channel][comb];
                    float delayed = line[position];
                    float& filter = m_CombFilters[channel][comb];
                    // A one-pole low-pass inside the feedback path, so high frequencies lose more
                    // on each pass. The reference keeps the filter's state for the next sample.
                    filter = delayed * (1.0f - damping) + filter * damping;
                    line[position] = input + filter * feedback[comb];
                    position = (position + 1) % line.size();
                    sum += delayed;
                }
                for (int pass = 0; pass < kAllpasses; ++pass)
                {
                    DelayBuffer& line = m_Allpasses[channel][pass];
                    size_t& position = m_AllpassPositions[channel][pass];
                    float delayed = line[position];
                    // Each allpass spreads the echoes in time without changing the balance of
                    // frequencies. With Diffusion at 0 the gain is 0 and it becomes a plain delay.
                    float output = delayed - allpassGain * sum;
                    line[position] = sum + allpassGain * output;
                    position = (position + 1) % line.size();
                    sum = output;
                }
                out[index] = in[index] * dry + sum * wet;
            }
            // Any channel's size would do here: the pre-delay lines all have the same length,
            // unlike the combs and allpasses.
            m_PrePosition = (m_PrePosition + 1) % m_PreDelay[0].size();
        }
    }

    // Marks the buffers as stale instead of clearing them; the next Process sees a different rate
    // and lets Allocate zero them all.
    void Reset() override
    {
        m_SampleRate = 0;
    }

private:
    static constexpr int kCombs = 4;
    static constexpr int kAllpasses = 2;

    // Sizes and clears the lines of all kBuiltInMaxChannels channels, however many are in use, and
    // records the rate and channel count so that the next calls skip it.
    void Allocate(int channels, int sampleRate)
    {
        static const float kCombSeconds[kCombs] = {0.0297f, 0.0371f, 0.0411f, 0.0437f};
        static const float kAllpassSeconds[kAllpasses] = {0.005f, 0.0017f};
        m_SampleRate = sampleRate;
        m_Channels = channels;
        m_PrePosition = 0;
        for (int channel = 0; channel < kBuiltInMaxChannels; ++channel)
        {
            // Channels get slightly different lengths so that they decorrelate.
            const float spread = 1.0f + 0.023f * float(channel);
            // Two more than the longest pre-delay, so the read offset in Process stays smaller
            // than the buffer.
            m_PreDelay[channel].assign(size_t(0.1f * float(sampleRate)) + 2, 0.0f);
            for (int comb = 0; comb < kCombs; ++comb)
            {
                // The extra sample keeps the length above 0 for the modulo in Process. At 48000 Hz
                // the first comb has 1426 samples on channel 0 and 1459 on channel 1.
                m_Combs[channel][comb].assign(size_t(kCombSeconds[comb] * spread * float(sampleRate)) + 1, 0.0f);
                m_CombPositions[channel][comb] = 0;
                m_CombFilters[channel][comb] = 0.0f;
            }
            for (int pass = 0; pass < kAllpasses; ++pass)
            {
                m_Allpasses[channel][pass].assign(size_t(kAllpassSeconds[pass] * spread * float(sampleRate)) + 1, 0.0f);
                m_AllpassPositions[channel][pass] = 0;
            }
        }
    }

    // 0 means that nothing is allocated yet, or that Reset was called.
    int m_SampleRate = 0;
    int m_Channels = 0;
    DelayBuffer m_PreDelay[kBuiltInMaxChannels];
    size_t m_PrePosition = 0;
    DelayBuffer m_Combs[kBuiltInMaxChannels][kCombs];
    size_t m_CombPositions[kBuiltInMaxChannels][kCombs] = {};
    float m_CombFilters[kBuiltInMaxChannels][kCombs] = {};
    DelayBuffer m_Allpasses[kBuiltInMaxChannels][kAllpasses];
    size_t m_AllpassPositions[kBuiltInMaxChannels][kAllpasses] = {};
};
} // namespace

// 2000 millibels are a factor of 10: 0 gives 1, -2000 gives 0.1. The bottom of the range gives
// true silence instead of 0.00001.
float FromMillibels(float millibels)
{
    return millibels <= -10000.0f ? 0.0f : std::pow(10.0f, millibels / 2000.0f);
}

// The inverse of FromMillibels: 0.5 gives about -602. Zero and negative gains never reach the
// logarithm, and very small ones stop at -10000, so they turn back into 0.
float ToMillibels(float gain)
{
    return gain <= 0.0f ? -10000.0f : std::max(-10000.0f, 2000.0f * std::log10(gain));
}

// Returns a pointer into the static table, which the caller must not free, or null for a type that
// is not listed.
const BuiltInType* FindBuiltInType(DSPType type)
{
    for (const BuiltInType& entry : kTypes)
        if (entry.type == type)
            return &entry;
    return nullptr;
}

// Returns null for a type without a case. The caller owns the effect and hands it back through
// DestroyBuiltInEffect; the flag alone tells the two filters apart.
BuiltInEffect* CreateBuiltInEffect(DSPType type)
{
    switch (type)
    {
        case kDSPTypeLowPass:
            return KitNew<BiquadFilter>(kMemoryNormal, false);
        case kDSPTypeHighPass:
            return KitNew<BiquadFilter>(kMemoryNormal, true);
        case kDSPTypeEcho:
            return KitNew<Echo>(kMemoryNormal);
        case kDSPTypeDistortion:
            return KitNew<Distortion>(kMemoryNormal);
        case kDSPTypeChorus:
            return KitNew<Chorus>(kMemoryNormal);
        case kDSPTypeSFXReverb:
            return KitNew<SFXReverb>(kMemoryNormal);
        default:
            return nullptr;
    }
}

void DestroyBuiltInEffect(BuiltInEffect* effect)
{
    // Must name the same memory kind that CreateBuiltInEffect passes to KitNew.
    KitDelete(effect, kMemoryNormal);
}
} // namespace SoundKit
