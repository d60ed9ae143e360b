#include <xmp.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "Platform/SoundKit/Decoders.h"

namespace SoundKit
{
namespace
{
// Rendered output is 16-bit stereo.
const int kTrackerChannels = 2;
// Streamed modules render this many frames per block.
const unsigned kTrackerBlockFrames = 8192;
// The longest streamed module, in frames (12 hours at 48 kHz); a longer one is cut there.
const unsigned kMaxStreamedTrackerFrames = 1u << 31;

// Owns a renderer context and, once loaded, its module and player.
class Renderer
{
public:
    Renderer() : m_Context(xmp_create_context()) {}
    ~Renderer()
    {
        if (m_Playing)
            xmp_end_player(m_Context);
        if (m_Loaded)
            xmp_release_module(m_Context);
        if (m_Context != nullptr)
            xmp_free_context(m_Context);
    }
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool Load(const unsigned char* data, size_t size)
    {
        m_Loaded = m_Context != nullptr && size <= size_t(LONG_MAX) && xmp_load_module_from_memory(m_Context, data, long(size)) == 0;
        return m_Loaded;
    }
    // (Re)starts the player at the module's beginning.
    bool Start(int sampleRate)
    {
        if (m_Playing)
            xmp_end_player(m_Context);
        m_Playing = xmp_start_player(m_Context, sampleRate, 0) == 0;
        return m_Playing;
    }
    xmp_context Context() const { return m_Context; }

private:
    xmp_context m_Context;
    bool m_Loaded = false;
    bool m_Playing = false;
};

// Renders a long module block by block as the voices reach it. Playing on is sequential; a jump
// restarts the player and seeks by time, which lands on the start of the pattern position
// holding that time.
class TrackerBlockReader final : public SoundBlockReader
{
public:
    explicit TrackerBlockReader(int sampleRate) : m_SampleRate(sampleRate) {}

    Renderer& GetRenderer() { return m_Renderer; }

    bool Read(unsigned frame, float* target, unsigned count) override
    {
        if (frame != m_NextFrame && !Seek(frame))
            return false;
        m_Rendered.resize(size_t(count) * kTrackerChannels);
        // Past the first pass the renderer writes silence: the sound has ended there.
        xmp_play_buffer(m_Renderer.Context(), m_Rendered.data(), int(m_Rendered.size() * sizeof(int16_t)), 1);
        for (size_t index = 0; index < m_Rendered.size(); ++index)
            target[index] = float(m_Rendered[index]) / 32768.0f;
        m_NextFrame = frame + count;
        return true;
    }

private:
    bool Seek(unsigned frame)
    {
        if (!m_Renderer.Start(m_SampleRate))
            return false;
        // Drops what the buffered renderer kept from before the jump.
        xmp_play_buffer(m_Renderer.Context(), nullptr, 0, 0);
        if (frame != 0)
            xmp_seek_time(m_Renderer.Context(), int(std::min<uint64_t>(uint64_t(frame) * 1000u / unsigned(m_SampleRate), INT_MAX)));
        m_NextFrame = frame;
        return true;
    }

    Renderer m_Renderer;
    int m_SampleRate;
    unsigned m_NextFrame = 0;
    std::vector<int16_t, KitAllocator<int16_t, kMemoryStreamDecode>> m_Rendered;
};

// Renders the whole first pass into sound.samples, at most `maxFrames` frames of it.
Result RenderWhole(Renderer& renderer, SoundObject& sound, int rate, size_t maxFrames)
{
    auto& samples = sound.samples;
    samples.clear();
    samples.reserve(maxFrames * kTrackerChannels);
    xmp_frame_info info = {};
    while (samples.size() < maxFrames * kTrackerChannels && xmp_play_frame(renderer.Context()) == 0)
    {
        xmp_get_frame_info(renderer.Context(), &info);
        // Rendering goes on past the end by jumping back; the first pass is the sound.
        if (info.loop_count > 0)
            break;
        const size_t count = std::min(size_t(std::max(info.buffer_size, 0)) / sizeof(int16_t), maxFrames * kTrackerChannels - samples.size());
        const int16_t* rendered = static_cast<const int16_t*>(info.buffer);
        for (size_t index = 0; index < count; ++index)
            samples.push_back(float(rendered[index]) / 32768.0f);
    }
    return FinishDecodedSound(sound, kTrackerChannels, rate);
}
} // namespace

Result DecodeTracker(SoundObject& sound, const unsigned char* data, size_t size, int sampleRate)
{
    const int rate = std::clamp(sampleRate, 8000, 48000);
    TrackerBlockReader* reader = KitNew<TrackerBlockReader>(kMemoryStreamDecode, rate);
    if (reader == nullptr)
        return kResultMemory;
    Renderer& renderer = reader->GetRenderer();
    xmp_frame_info info = {};
    if (renderer.Load(data, size) && renderer.Start(rate))
        xmp_get_frame_info(renderer.Context(), &info);
    else
        info.total_time = -1;
    if (info.total_time < 0)
    {
        KitDelete(reader, kMemoryStreamDecode);
        return kResultFormat;
    }
    // The module's own estimate of its first pass decides, before any rendering, whether it is
    // held whole or streamed; a module running past its estimate is cut at the held limit.
    const uint64_t estimatedFrames = uint64_t(info.total_time) * uint64_t(rate) / 1000u;
    if (estimatedFrames <= kMaxRenderedTrackerFrames)
    {
        const Result result = RenderWhole(renderer, sound, rate, kMaxRenderedTrackerFrames);
        KitDelete(reader, kMemoryStreamDecode);
        return result;
    }
    sound.samples.clear();
    sound.samples.shrink_to_fit();
    sound.channels = kTrackerChannels;
    sound.sampleRate = rate;
    sound.bits = 16;
    sound.format = kSoundFormatPCM16;
    sound.frames = unsigned(std::min<uint64_t>(estimatedFrames, kMaxStreamedTrackerFrames));
    sound.loopStart = 0;
    sound.loopEnd = sound.frames - 1;
    sound.OpenBlockReader(reader, kTrackerBlockFrames);
    return kResultOK;
}
} // namespace SoundKit
