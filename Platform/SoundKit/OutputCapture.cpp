/*
 * Records the mix in memory and can write it to a WAV file. Start clears the shared sample store
 * and sets its format, each Render appends the frames it has the system mix, and Stop writes
 * everything out when a capture path is set. m_System doubles as the running flag: while it is
 * null, Render returns an error and Stop does nothing.
 */
#include <cstdio>
#include <cstring>
#include <vector>

#include "Platform/SoundKit/KitObjects.h"
#include "Platform/SoundKit/Output.h"

namespace SoundKit
{
namespace
{
void PutU32(std::vector<unsigned char>& out, uint32_t value)
{
    // Least significant byte first, as RIFF needs on any machine: 0x01020304 goes out as 04 03 02
    // 01.
    for (int i = 0; i < 4; ++i)
        out.push_back((unsigned char)(value >> (8 * i)));
}

void PutU16(std::vector<unsigned char>& out, uint16_t value)
{
    out.push_back((unsigned char)value);
    out.push_back((unsigned char)(value >> 8));
}

// A 32-bit float WAV file (format tag 3) of the interleaved samples.
bool WriteFloatWav(const char* path, const std::vector<float>& samples, int channels, int sampleRate)
{
    std::vector<unsigned char> header;
    uint32_t dataBytes = uint32_t(samples.size() * sizeof(float));
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first eight bytes: 480 stereo frames are 3840 data bytes,
    // so 3876 goes here in a file of 3884.
    PutU32(header, 36 + dataBytes);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(header, 16);
    PutU16(header, 3);
    PutU16(header, uint16_t(channels));
    PutU32(header, uint32_t(sampleRate));
    PutU32(header, uint32_t(sampleRate * channels * 4));
    PutU16(header, uint16_t(channels * 4));
    PutU16(header, 32);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    PutU32(header, dataBytes);

    FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
                   std::fwrite(samples.data(), 1, dataBytes, file) == dataBytes;
    // Closing comes first so that it also happens after a failed write; buffered data may fail to
    // reach the disk only at this point.
    return std::fclose(file) == 0 && written;
}

// Mixes only when asked (RenderFrames), keeps everything it mixed and writes it to the capture
// file when stopped. Deterministic: no thread, no clock.
class CaptureOutput : public OutputBackend
{
public:
    int GetDriverCount() override { return 1; }

    Result Start(SystemObject& system, int sampleRate, int channels, unsigned blockLength) override
    {
        m_System = &system;
        m_Channels = channels;
        m_SampleRate = sampleRate;
        CapturedSamples().clear();
        SetCaptureFormat(channels, sampleRate);
        return kResultOK;
    }

    void Stop() override
    {
        if (m_System == nullptr)
            return;
        m_System = nullptr;
        const char* path = GetCaptureFile();
        if (path[0] != '\0' && !WriteFloatWav(path, CapturedSamples(), m_Channels, m_SampleRate))
            std::fprintf(stderr, "SoundKit: the capture file %s could not be written\n", path);
    }

    Result Render(unsigned frames) override
    {
        if (m_System == nullptr)
            return kResultUninitialized;
        std::vector<float>& captured = CapturedSamples();
        size_t start = captured.size();
        // The write pointer is taken after the resize, which may move the storage; samples mixed
        // earlier stay in front.
        captured.resize(start + size_t(frames) * size_t(m_Channels));
        m_System->Mix(captured.data() + start, frames);
        return kResultOK;
    }

private:
    SystemObject* m_System = nullptr;
    int m_Channels = 0;
    int m_SampleRate = 0;
};
} // namespace

OutputBackend* CreateCaptureOutput()
{
    return KitNew<CaptureOutput>(kMemoryNormal);
}
} // namespace SoundKit
