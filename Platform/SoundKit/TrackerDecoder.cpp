#include <xmp.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "Platform/SoundKit/Decoders.h"

namespace SoundKit
{
namespace
{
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
    bool Start(int sampleRate)
    {
        m_Playing = xmp_start_player(m_Context, sampleRate, 0) == 0;
        return m_Playing;
    }
    xmp_context Context() const { return m_Context; }

private:
    xmp_context m_Context;
    bool m_Loaded = false;
    bool m_Playing = false;
};
} // namespace

Result DecodeTracker(SoundObject& sound, const unsigned char* data, size_t size, int sampleRate)
{
    Renderer renderer;
    if (!renderer.Load(data, size))
        return kResultFormat;
    const int rate = std::clamp(sampleRate, 8000, 48000);
    if (!renderer.Start(rate))
        return kResultFormat;
    xmp_frame_info info = {};
    xmp_get_frame_info(renderer.Context(), &info);
    // The module's own estimate turns most overlong ones away before any work.
    if (info.total_time < 0 || double(info.total_time) * 0.001 * rate * 2.0 > double(kMaxDecodedSamples))
        return kResultMemory;

    auto& samples = sound.samples;
    samples.clear();
    samples.reserve(size_t(double(info.total_time) * 0.001 * rate) * 2 + 2);
    while (xmp_play_frame(renderer.Context()) == 0)
    {
        xmp_get_frame_info(renderer.Context(), &info);
        // Rendering goes on past the end by jumping back; the first pass is the sound.
        if (info.loop_count > 0)
            break;
        const size_t count = size_t(std::max(info.buffer_size, 0)) / sizeof(int16_t);
        if (samples.size() + count > kMaxDecodedSamples)
        {
            samples.clear();
            samples.shrink_to_fit();
            return kResultMemory;
        }
        const int16_t* rendered = static_cast<const int16_t*>(info.buffer);
        for (size_t index = 0; index < count; ++index)
            samples.push_back(float(rendered[index]) / 32768.0f);
    }
    return FinishDecodedSound(sound, 2, rate);
}
} // namespace SoundKit
