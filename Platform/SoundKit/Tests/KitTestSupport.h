#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "Platform/SoundKit/SoundKit.h"
#include "Platform/SoundKit/SoundKitHooks.h"

// A system started on the capture output, released with every hook reset.
class CaptureSystemTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SoundKit::ResetHooks();
        SoundKit::SetPreferredOutput("capture");
        ASSERT_EQ(SoundKit::System_Create(&m_System), SoundKit::kResultOK);
        ASSERT_EQ(m_System->setDSPBufferSize(256, 4), SoundKit::kResultOK);
        ASSERT_EQ(m_System->init(32, SoundKit::kInitNormal, nullptr), SoundKit::kResultOK);
        ASSERT_EQ(m_System->getMasterChannelGroup(&m_Master), SoundKit::kResultOK);
    }

    void TearDown() override
    {
        if (m_System != nullptr)
        {
            EXPECT_EQ(m_System->release(), SoundKit::kResultOK);
        }
        SoundKit::ResetHooks();
        int current = -1;
        SoundKit::Memory_GetStats(&current, nullptr);
        EXPECT_EQ(current, 0);
    }

    // Interleaved stereo frames [first, first + count) of the capture.
    std::vector<float> Captured() const
    {
        return SoundKit::GetCapturedSamples(nullptr, nullptr);
    }

    SoundKit::System* m_System = nullptr;
    SoundKit::ChannelGroup* m_Master = nullptr;
};

// A custom unit that writes a constant into every sample it outputs.
inline SoundKit::Result WriteConstant(SoundKit::DSPState* state, float* in, float* out, unsigned length, int inChannels, int outChannels)
{
    void* userData = nullptr;
    state->instance->getUserData(&userData);
    float value = *static_cast<float*>(userData);
    for (unsigned index = 0; index < length * unsigned(outChannels); ++index)
        out[index] = value;
    return SoundKit::kResultOK;
}

inline SoundKit::DSP* CreateConstantSource(SoundKit::System* system, float* value)
{
    SoundKit::DSPDescription description = {};
    std::strcpy(description.name, "Constant");
    description.read = &WriteConstant;
    description.userData = value;
    SoundKit::DSP* dsp = nullptr;
    EXPECT_EQ(system->createDSP(&description, &dsp), SoundKit::kResultOK);
    return dsp;
}

// Writes a mono 16-bit WAV file of the given samples, optionally after `prefix` filler bytes.
inline void WriteWav16(const std::string& path, const std::vector<int16_t>& samples, int sampleRate, size_t prefix = 0)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::vector<unsigned char> bytes(prefix, 0xAB);
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) bytes.push_back((unsigned char)(v >> (8 * i))); };
    auto put16 = [&](uint16_t v) { bytes.push_back((unsigned char)v); bytes.push_back((unsigned char)(v >> 8)); };
    uint32_t dataBytes = uint32_t(samples.size() * 2);
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    put32(36 + dataBytes);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(16);
    put16(1);
    put16(1);
    put32(uint32_t(sampleRate));
    put32(uint32_t(sampleRate * 2));
    put16(2);
    put16(16);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    put32(dataBytes);
    for (int16_t sample : samples)
        put16(uint16_t(sample));
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// In a folder of the process's own: test programs that run at once (the audio and the audio
// bindings tests share fixtures) must not rewrite each other's files while one reads them. The
// folder goes when the program ends, with every file written into it.
inline std::string TempPath(const char* name)
{
    struct Folder
    {
        std::string path = std::string(testing::TempDir()) + "zolva-kit-" + std::to_string(getpid());
        Folder() { std::filesystem::create_directories(path); }
        ~Folder()
        {
            std::error_code error;
            std::filesystem::remove_all(path, error);
        }
    };
    static const Folder folder;
    return folder.path + "/" + name;
}
