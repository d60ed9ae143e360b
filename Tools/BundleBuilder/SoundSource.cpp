/*
 * Turns a parsed sound script into a mono 16-bit WAV image held in memory. The first block sets
 * the sample rate and each later block fills one Tone, in script order because a tone's start may
 * depend on the one before it. Once all tones are checked, the mix buffer is sized to the latest
 * end and the tones are summed into it as floats. The helpers that can fail write path, line and
 * message into the shared error string and return false, which is passed straight up.
 */
#include "Tools/BundleBuilder/SoundSource.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Tools/BundleBuilder/SourceNumbers.h"

namespace
{
const float kDefaultRate = 22050.0f;
const float kMinRate = 8000.0f;
const float kMaxRate = 48000.0f;
// A sound effect, not music: a script longer than this is a mistake.
const float kMaxSeconds = 10.0f;
const double kTwoPi = 6.283185307179586;

// ReadTone casts an index in its names array to this type, so both lists have to keep the same
// order.
enum class Wave
{
    kSine,
    kSquare,
    kTriangle,
    kSaw,
    kNoise
};

// Times are in seconds. The negative defaults mean "not given": to then takes the value of from,
// and at takes the end of the previous tone. A script can't supply them itself, because ReadTone's
// ranges for both fields exclude negative numbers.
struct Tone
{
    Wave wave = Wave::kSine;
    float from = 0.0f;
    float to = -1.0f;
    float time = 0.0f;
    float volume = 0.5f;
    float attack = 0.005f;
    float release = 0.02f;
    float at = -1.0f;
};

struct Field
{
    const char* name;
    float* value;
    float min;
    float max;
};

bool Fail(const SourceDocument& script, int line, const std::string& message, std::string& error)
{
    error = SourceError(script.path, line, message);
    return false;
}

// Each field one number within its range; unknown fields are errors.
bool ReadNumberFields(const SourceDocument& script, const SourceBlock& block, std::initializer_list<Field> fields, const SourceField* skip,
                      std::string& error)
{
    for (const SourceField& given : block.fields)
    {
        // The match is by address, so skip has to point into block.fields. ReadTone uses it to
        // pass over 'wave', which holds text and would fail as a number.
        if (&given == skip)
            continue;
        const Field* field = nullptr;
        for (const Field& candidate : fields)
        {
            if (given.name == candidate.name)
                field = &candidate;
        }
        if (field == nullptr)
            return Fail(script, given.line, "the " + block.keyword + " has no field '" + given.name + "'", error);
        std::string message;
        // The number goes straight into the caller's variable before its range is checked, so
        // after a failure that variable may hold a rejected value. It is finite by the next check,
        // so NaN can't slip through the comparisons.
        if (ReadSourceNumbers(given, 1, 1, field->value, message) == 0)
            return Fail(script, given.line, message, error);
        if (*field->value < field->min || *field->value > field->max)
        {
            char range[96];
            snprintf(range, sizeof(range), "'%s' is from %g to %g", field->name, double(field->min), double(field->max));
            return Fail(script, given.line, range, error);
        }
    }
    return true;
}

bool ReadTone(const SourceDocument& script, const SourceBlock& block, Tone& tone, std::string& error)
{
    const SourceField* wave = block.FindField("wave");
    if (wave != nullptr)
    {
        const char* names[] = {"sine", "square", "triangle", "saw", "noise"};
        const auto found = std::find_if(std::begin(names), std::end(names), [&](const char* name) { return wave->value.text == name; });
        if (wave->value.kind != SourceValue::kString || found == std::end(names))
            return Fail(script, wave->line, "'wave' is \"sine\", \"square\", \"triangle\", \"saw\" or \"noise\"", error);
        // The position in names becomes the enum value: "triangle" is at index 2, which is
        // Wave::kTriangle.
        tone.wave = Wave(found - std::begin(names));
    }
    if (!ReadNumberFields(script, block,
                          {{"from", &tone.from, 1.0f, 20000.0f}, {"to", &tone.to, 1.0f, 20000.0f}, {"time", &tone.time, 0.001f, kMaxSeconds}, {"volume", &tone.volume, 0.0f, 1.0f}, {"attack", &tone.attack, 0.0f, kMaxSeconds}, {"release", &tone.release, 0.0f, kMaxSeconds}, {"at", &tone.at, 0.0f, kMaxSeconds}},
                          wave, error))
        return false;
    // Presence is looked up in the block, since a default in tone doesn't show whether the field
    // was given. Noise may omit 'from' because WaveSample ignores the phase for it.
    if (block.FindField("time") == nullptr || (tone.wave != Wave::kNoise && block.FindField("from") == nullptr))
        return Fail(script, block.line, tone.wave == Wave::kNoise ? "a tone needs 'time'" : "a tone needs 'from' and 'time'", error);
    if (tone.to < 0.0f)
        tone.to = tone.from;
    return true;
}

// One sample of the wave at phase (in turns); noise draws from the generator.
float WaveSample(Wave wave, double phase, uint32_t& noise)
{
    // Keeps only the fraction of the turn, in [0, 1), so a phase of 2.75 gives 0.75.
    const double turn = phase - std::floor(phase);
    switch (wave)
    {
        case Wave::kSine:
            return float(std::sin(kTwoPi * turn));
        case Wave::kSquare:
            return turn < 0.5 ? 1.0f : -1.0f;
        case Wave::kTriangle:
            // Rises from -1 at turn 0 to 1 at turn 0.5, then falls back; turns 0.25 and 0.75 both
            // give 0.
            return float(turn < 0.5 ? 4.0 * turn - 1.0 : 3.0 - 4.0 * turn);
        case Wave::kSaw:
            return float(2.0 * turn - 1.0);
        case Wave::kNoise:
            // The unsigned arithmetic wraps at 32 bits, and the reference carries the state on to
            // the next sample. The upper 24 bits divided by 2^23 give 0 to just under 2, so the
            // result lies in [-1, 1).
            noise = noise * 1664525u + 1013904223u;
            return float(noise >> 8) / float(1u << 23) - 1.0f;
    }
    return 0.0f;
}

// Shifting out the lowest byte first gives the same bytes on any host: 0x1234 with size 2 becomes
// 0x34, 0x12.
void AppendLittleEndian(std::string& bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(char((value >> (8 * i)) & 0xFF));
}

std::string WaveImage(const std::vector<float>& mix, int rate)
{
    const uint32_t dataSize = uint32_t(mix.size() * 2);
    std::string bytes = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 36 more header bytes, then two bytes per
    // sample.
    AppendLittleEndian(bytes, 36 + dataSize, 4);
    bytes += "WAVEfmt ";
    AppendLittleEndian(bytes, 16, 4);
    AppendLittleEndian(bytes, 1, 2); // PCM
    AppendLittleEndian(bytes, 1, 2); // mono
    AppendLittleEndian(bytes, uint32_t(rate), 4);
    // Bytes per second, then bytes per frame and bits per sample; all three follow from one 16-bit
    // channel and have to change together.
    AppendLittleEndian(bytes, uint32_t(rate) * 2, 4);
    AppendLittleEndian(bytes, 2, 2);
    AppendLittleEndian(bytes, 16, 2);
    bytes += "data";
    AppendLittleEndian(bytes, dataSize, 4);
    // Overlapping tones can add up beyond 1, so the sum is clamped before scaling: 1.3 is stored
    // as 32767. The cast through uint16_t keeps the two's complement bits, so -1 is written as
    // 0xFFFF.
    for (float sample : mix)
        AppendLittleEndian(bytes, uint32_t(uint16_t(int16_t(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f)))), 2);
    return bytes;
}
} // namespace

bool SynthesizeSound(const SourceDocument& script, SynthesizedSound& sound, std::string& error)
{
    sound = SynthesizedSound();
    if (script.blocks.empty() || script.blocks[0].keyword != "sound")
        return Fail(script, script.blocks.empty() ? 1 : script.blocks[0].line, "a sound script starts with its sound block: sound rate = 22050 end",
                    error);
    float rate = kDefaultRate;
    if (!ReadNumberFields(script, script.blocks[0], {{"rate", &rate, kMinRate, kMaxRate}}, nullptr, error))
        return false;
    // The default rate is whole, so a fraction can only come from a given field and FindField
    // finds it here.
    if (std::floor(rate) != rate)
        return Fail(script, script.blocks[0].FindField("rate")->line, "'rate' is a whole number of samples per second", error);

    std::vector<Tone> tones;
    for (size_t i = 1; i < script.blocks.size(); ++i)
    {
        const SourceBlock& block = script.blocks[i];
        if (block.keyword != "tone")
            return Fail(script, block.line, "unknown block '" + block.keyword + "' (a sound script holds tone blocks)", error);
        if (!block.className.empty() || block.hasName || !block.children.empty())
            return Fail(script, block.line, "a tone block takes fields only", error);
        Tone tone;
        if (!ReadTone(script, block, tone, error))
            return false;
        // A tone without a start follows the one before it.
        if (tone.at < 0.0f)
            tone.at = tones.empty() ? 0.0f : tones.back().at + tones.back().time;
        // Each value may be up to kMaxSeconds alone, so the sum needs its own check. It also
        // bounds the mix: 10 seconds at 48000 is 480000 frames.
        if (tone.at + tone.time > kMaxSeconds)
            return Fail(script, block.line, "the sound runs past " + std::to_string(int(kMaxSeconds)) + " seconds", error);
        tones.push_back(tone);
    }
    if (tones.empty())
        return Fail(script, script.blocks[0].line, "a sound script has at least one tone", error);

    // Starts and lengths round to whole frames the same way everywhere, so tones that follow
    // each other neither overlap nor leave a gap.
    int frames = 0;
    // Tones may overlap or stand in any order, so the latest end counts, not the last tone's. The
    // rounding has to match the mixing loop below, or first + n could pass the end of mix. At
    // 22050, a start of 0.5 and a time of 0.25 give 11025 + 5513 = 16538.
    for (const Tone& tone : tones)
        frames = std::max(frames, int(std::lround(tone.at * rate)) + int(std::lround(tone.time * rate)));
    std::vector<float> mix(size_t(frames), 0.0f);
    // Set once outside the loop, so a second noise tone continues the sequence instead of
    // repeating the first.
    uint32_t noise = 0x5EED5EEDu;
    for (const Tone& tone : tones)
    {
        const int first = int(std::lround(tone.at * rate));
        const int count = int(std::lround(tone.time * rate));
        double phase = 0.0;
        for (int n = 0; n < count; ++n)
        {
            const float t = float(n) / rate;
            const float share = float(n) / float(count);
            float envelope = 1.0f;
            if (tone.attack > 0.0f && t < tone.attack)
                envelope = t / tone.attack;
            // In a short tone the attack and release can overlap, and the lower one wins. With
            // time 0.01 and release 0.02, the envelope at t = 0.005 is 0.25 even though a 0.005
            // attack has finished.
            if (tone.release > 0.0f && tone.time - t < tone.release)
                envelope = std::min(envelope, (tone.time - t) / tone.release);
            mix[size_t(first + n)] += tone.volume * envelope * WaveSample(tone.wave, phase, noise);
            // The frequency glides linearly; the phase accumulates it, so the sweep has no jumps.
            phase += double(tone.from + (tone.to - tone.from) * share) / double(rate);
        }
    }
    sound.rate = int(rate);
    sound.frames = frames;
    sound.wav = WaveImage(mix, sound.rate);
    return true;
}
