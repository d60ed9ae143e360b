/*
 * Feeds generated MPEG and tracker data to createSound through temporary files and checks what is
 * reported, rendered or refused. The type hint in CreateSoundExInfo picks the decoder, so the same
 * bytes can open under one hint and fail under another. Playing tests compare captured stereo
 * output with the fixture's tone formula, its pitch, or a second rendering of the same music.
 * Captured() keeps growing within a test, so a test that renders more than once remembers where
 * its part starts. The last test cuts and corrupts the data and accepts success or a small set of
 * errors.
 */
#include <cmath>
#include <random>

#include "Platform/SoundKit/Tests/EncodedFixtures.h"
#include "Platform/SoundKit/Tests/KitTestSupport.h"

using namespace SoundKit;
using namespace EncodedFixtures;

namespace
{
// Creates an empty file for empty input, which the truncation cases rely on. The checks are EXPECT
// because ASSERT needs a function returning void; a failed open is reported and the path is still
// returned.
std::string WriteBytes(const char* name, const std::vector<unsigned char>& bytes)
{
    std::string path = TempPath(name);
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file != nullptr)
    {
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}

CreateSoundExInfo Hint(SoundType type)
{
    CreateSoundExInfo exinfo = {};
    exinfo.cbsize = sizeof(CreateSoundExInfo);
    exinfo.suggestedsoundtype = type;
    return exinfo;
}

// Root mean square of one side of interleaved stereo: channel 0 reads indices 0, 2, 4 and channel
// 1 reads 1, 3, 5, counted from firstFrame. `frames` must be above zero, and the samples must
// reach firstFrame + frames.
double Rms(const std::vector<float>& samples, int channel, size_t firstFrame, size_t frames)
{
    double sum = 0.0;
    for (size_t frame = firstFrame; frame < firstFrame + frames; ++frame)
        sum += double(samples[frame * 2 + size_t(channel)]) * samples[frame * 2 + size_t(channel)];
    return std::sqrt(sum / double(frames));
}
} // namespace

using SoundKitDecoder = CaptureSystemTest;

TEST_F(SoundKitDecoder, MpegLayersTwoAndThreeDecodeToTheEncodedTonesOnTheirOwnChannels)
{
    struct Row
    {
        const char* name;
        bool layer3;
        int rate;
        int channels;
    };
    const Row rows[] = {
        {"mp3 mono 44.1 kHz", true, 44100, 1},
        {"mp3 stereo 48 kHz", true, 48000, 2},
        {"mp2 stereo 48 kHz", false, 48000, 2},
        {"mp2 mono 32 kHz", false, 32000, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Half a second of tone, twice what is rendered below, so the comparison never meets the
        // end of the sound.
        const int frames = row.rate / 2;
        std::vector<int16_t> pcm = Tones(row.rate, row.channels, frames);
        std::vector<unsigned char> encoded = row.layer3 ? EncodeMp3(pcm, row.rate, row.channels) : EncodeMp2(pcm, row.rate, row.channels);
        std::string path = WriteBytes("kit_tone.mpeg", encoded);
        CreateSoundExInfo exinfo = Hint(kSoundTypeMPEG);
        Sound* sound = nullptr;
        ASSERT_EQ(m_System->createSound(path.c_str(), kModeDefault, &exinfo, &sound), kResultOK);
        SoundType type = kSoundTypeUnknown;
        int channels = 0;
        sound->getFormat(&type, nullptr, &channels, nullptr);
        EXPECT_EQ(type, kSoundTypeMPEG);
        EXPECT_EQ(channels, row.channels);
        // The sound keeps the rate of its file, while the capture runs at 48 kHz. The 44.1 and 32
        // kHz rows therefore also cover resampling during playback.
        float frequency = 0.0f;
        sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
        EXPECT_EQ(frequency, float(row.rate));
        unsigned length = 0;
        // A layer 2 frame holds 1152 samples: 24000 of them need 21 frames, or 24192, which is
        // inside the allowed 24000 to 26304.
        sound->getLength(&length, kTimeUnitPCM);
        // The LAME tag gives the exact length; layer 2 streams end on a whole frame.
        if (row.layer3)
            EXPECT_EQ(length, unsigned(frames));
        else
            EXPECT_TRUE(length >= unsigned(frames) && length <= unsigned(frames) + 2304) << length;

        Channel* channel = nullptr;
        ASSERT_EQ(m_System->playSound(kChannelFree, sound, false, &channel), kResultOK);
        // Counted in stereo frames. Earlier rows' output is still in the capture, so this row's
        // samples are indexed from here.
        const size_t captureStart = Captured().size() / 2;
        ASSERT_EQ(RenderFrames(m_System, kOutputRate / 4), kResultOK);
        std::vector<float> captured = Captured();
        // Layer 2 carries no delay information: find the lag where the left tone lines up.
        int bestLag = 0;
        double bestError = 1e9;
        const size_t window = 2400;
        // Layer 3 tries lag 0 alone, so its encoder delay must already have been trimmed. For
        // layer 2, a 440 Hz period is 48000 / 440 = 109.09 frames, so whole-frame lags first
        // repeat a phase after 11 periods, which is 1200 frames. Frames start at 2000, above the
        // largest lag, so the unsigned subtraction cannot wrap.
        for (int lag = 0; lag < (row.layer3 ? 1 : 1200); ++lag)
        {
            double error = 0.0;
            for (size_t frame = 2000; frame < 2000 + window; frame += 3)
            {
                double expected = Tone(0, double(frame - size_t(lag)) / kOutputRate);
                error += std::pow(captured[(captureStart + frame) * 2] - expected, 2.0);
            }
            if (error < bestError)
            {
                bestError = error;
                bestLag = lag;
            }
        }
        // The lag found on the left is applied to the right too, so the two sides must be in step
        // as well as on their own tones. A mono sound must give the left tone on both sides. The
        // limit of 0.02 is an RMS error against a tone amplitude of 0.5.
        double leftError = 0.0, rightError = 0.0;
        for (size_t frame = 2000; frame < 2000 + window; ++frame)
        {
            double seconds = double(frame - size_t(bestLag)) / kOutputRate;
            leftError += std::pow(captured[(captureStart + frame) * 2] - Tone(0, seconds), 2.0);
            rightError += std::pow(captured[(captureStart + frame) * 2 + 1] - Tone(row.channels == 1 ? 0 : 1, seconds), 2.0);
        }
        EXPECT_LT(std::sqrt(leftError / window), 0.02);
        EXPECT_LT(std::sqrt(rightError / window), 0.02);
        sound->release();
    }
}

TEST_F(SoundKitDecoder, ATrackerModulePlaysOncePannedAtItsNotesPitch)
{
    std::string path = WriteBytes("kit_square.mod", MakeModule(16));
    // The renderer recognises the module by content: any tracker hint opens it.
    for (SoundType hint : {kSoundTypeMOD, kSoundTypeXM, kSoundTypeIT, kSoundTypeS3M})
    {
        CreateSoundExInfo exinfo = Hint(hint);
        Sound* sound = nullptr;
        ASSERT_EQ(m_System->createSound(path.c_str(), kModeDefault, &exinfo, &sound), kResultOK) << hint;
        SoundType type = kSoundTypeUnknown;
        int channels = 0;
        sound->getFormat(&type, nullptr, &channels, nullptr);
        EXPECT_EQ(type, hint);
        EXPECT_EQ(channels, 2);
        // 16 rows of one 20 ms tick each.
        unsigned milliseconds = 0;
        sound->getLength(&milliseconds, kTimeUnitMS);
        EXPECT_NEAR(double(milliseconds), 320.0, 25.0);
        // The other hints check opening, type and length. Just the MOD pass plays, and it comes
        // first, so its output starts at frame 0 of the capture.
        if (hint != kSoundTypeMOD)
        {
            sound->release();
            continue;
        }
        Channel* channel = nullptr;
        ASSERT_EQ(m_System->playSound(kChannelFree, sound, false, &channel), kResultOK);
        ASSERT_EQ(RenderFrames(m_System, kOutputRate / 4), kResultOK);
        std::vector<float> captured = Captured();
        // Channel 0 of a four-channel module sits on the left.
        double left = Rms(captured, 0, 0, kOutputRate / 4);
        double right = Rms(captured, 1, 0, kOutputRate / 4);
        EXPECT_GT(left, 0.05);
        EXPECT_GT(left, 3.0 * right);
        // Two sign changes make one cycle, so the count is halved and divided by the 0.25 s
        // rendered. At 259 Hz about 129 changes are expected, and one change more or less moves
        // the result by 2 Hz.
        int crossings = 0;
        for (size_t frame = 1; frame < size_t(kOutputRate / 4); ++frame)
            crossings += (captured[frame * 2] >= 0.0f) != (captured[(frame - 1) * 2] >= 0.0f) ? 1 : 0;
        // Period 428 plays the sample at 8287 Hz: one 32-sample cycle is 259 Hz.
        EXPECT_NEAR(crossings / 2.0 / 0.25, 259.0, 8.0);
        sound->release();
    }
}

TEST_F(SoundKitDecoder, DataTheHintedDecoderCannotReadIsRefused)
{
    std::vector<int16_t> pcm = Tones(48000, 2, 4800);
    std::vector<unsigned char> mp3 = EncodeMp3(pcm, 48000, 2);
    std::vector<unsigned char> module = MakeModule(16);
    std::string wavPath = TempPath("kit_refused.wav");
    WriteWav16(wavPath, std::vector<int16_t>(pcm.begin(), pcm.begin() + 4800), 48000);
    FILE* file = std::fopen(wavPath.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // 4800 16-bit samples are 9600 bytes, after a 44-byte header.
    std::vector<unsigned char> wav(44 + 9600);
    ASSERT_EQ(std::fread(wav.data(), 1, wav.size(), file), wav.size());
    std::fclose(file);
    struct Row
    {
        const char* name;
        std::vector<unsigned char> bytes;
        SoundType hint;
        Result expected;
    };
    // The last two rows open the same mp3 and module bytes that earlier rows refuse, which shows
    // that those refusals come from the hint and not from broken fixtures.
    const Row rows[] = {
        {"mpeg hint, zeros", std::vector<unsigned char>(4096, 0), kSoundTypeMPEG, kResultFormat},
        {"mpeg hint, a frame header alone", {0xFF, 0xFB, 0x90, 0x00}, kSoundTypeMPEG, kResultFormat},
        {"mpeg hint, a module", module, kSoundTypeMPEG, kResultFormat},
        {"tracker hint, a wav", wav, kSoundTypeXM, kResultFormat},
        {"tracker hint, an mp3", mp3, kSoundTypeIT, kResultFormat},
        {"ogg hint, an mp3", mp3, SoundType(14), kResultFormat},
        {"no hint, an mp3", mp3, kSoundTypeUnknown, kResultFormat},
        {"wav hint, a module", module, kSoundTypeWAV, kResultFormat},
        {"mpeg hint, an mp3", mp3, kSoundTypeMPEG, kResultOK},
        {"mod hint, a module", module, kSoundTypeMOD, kResultOK},
    };
    for (const Row& row : rows)
    {
        std::string path = WriteBytes("kit_refused.bin", row.bytes);
        CreateSoundExInfo exinfo = Hint(row.hint);
        Sound* sound = nullptr;
        EXPECT_EQ(m_System->createSound(path.c_str(), kModeDefault, &exinfo, &sound), row.expected) << row.name;
        // A refused sound must leave the pointer null, and an accepted one must set it.
        EXPECT_EQ(sound != nullptr, row.expected == kResultOK) << row.name;
        if (sound != nullptr)
            sound->release();
    }
}

TEST_F(SoundKitDecoder, ALongModuleRendersAsItPlaysAndSoundsLikeItsHeldForm)
{
    // One pattern of 64 rows at 31 ticks a row (about 40 s) is held whole; the same pattern played
    // from 128 orders (about 85 minutes) streams from one block.
    const std::string heldPath = WriteBytes("kit_held.mod", MakeModule(64, 1, 31));
    const std::string longPath = WriteBytes("kit_long.mod", MakeModule(64, 128, 31));
    CreateSoundExInfo exinfo = Hint(kSoundTypeMOD);
    Sound* held = nullptr;
    ASSERT_EQ(m_System->createSound(heldPath.c_str(), kModeDefault, &exinfo, &held), kResultOK);
    // Taken while the held sound already exists, so the difference from the second reading is the
    // cost of the streamed one alone. Rendering 85 minutes whole would far exceed the 256 KB
    // limit.
    int heldBytes = 0;
    Memory_GetStats(&heldBytes, nullptr);
    Sound* streamed = nullptr;
    ASSERT_EQ(m_System->createSound(longPath.c_str(), kModeDefault, &exinfo, &streamed), kResultOK);
    int bothBytes = 0;
    Memory_GetStats(&bothBytes, nullptr);
    EXPECT_LT(bothBytes - heldBytes, 256 * 1024);
    unsigned milliseconds = 0;
    streamed->getLength(&milliseconds, kTimeUnitMS);
    EXPECT_NEAR(double(milliseconds), 128.0 * 64.0 * 31.0 * 20.0, 2000.0);

    // Half a second crosses several of the stream's blocks; a jump back to the start replays it.
    const unsigned frames = kOutputRate / 2;
    // Plays a sound for `restartAt` frames, jumps to the start and returns the next `frames`
    // stereo frames. The channel is stopped before returning so that it does not mix into the next
    // call's output.
    auto play = [&](Sound* sound, unsigned restartAt) {
        Channel* channel = nullptr;
        EXPECT_EQ(m_System->playSound(kChannelFree, sound, false, &channel), kResultOK);
        EXPECT_EQ(RenderFrames(m_System, restartAt), kResultOK);
        EXPECT_EQ(channel->setPosition(0, kTimeUnitPCM), kResultOK);
        const size_t replayed = Captured().size();
        EXPECT_EQ(RenderFrames(m_System, frames), kResultOK);
        channel->stop();
        std::vector<float> captured = Captured();
        return std::vector<float>(captured.begin() + std::ptrdiff_t(replayed), captured.begin() + std::ptrdiff_t(replayed + 2 * frames));
    };
    // The held sound needs just a short run before its jump, while the stream first plays 24000
    // frames so that it has moved on from its opening block. The replayed half second is 25 ticks
    // of 20 ms, still inside the first 31-tick row, so both modules should sound the same.
    const std::vector<float> fromHeld = play(held, 256);
    const std::vector<float> fromStream = play(streamed, frames);
    ASSERT_EQ(fromHeld.size(), fromStream.size());
    // Two silent renderings would also match, so the stream must first be shown to carry sound.
    EXPECT_GT(Rms(fromStream, 0, 0, frames), 0.05);
    size_t differing = 0;
    for (size_t index = 0; index < fromHeld.size(); ++index)
        differing += std::fabs(fromHeld[index] - fromStream[index]) > 1e-6f ? 1 : 0;
    EXPECT_EQ(differing, 0u);
    held->release();
    streamed->release();
}

TEST_F(SoundKitDecoder, TruncatedAndCorruptedDataDecodesOrIsRefusedWithinItsBytes)
{
    std::vector<unsigned char> mp3 = EncodeMp3(Tones(48000, 2, 9600), 48000, 2);
    std::vector<unsigned char> mp2 = EncodeMp2(Tones(48000, 2, 9600), 48000, 2);
    std::vector<unsigned char> module = MakeModule(16);
    struct Input
    {
        const char* name;
        const std::vector<unsigned char>* bytes;
        SoundType hint;
        bool mutate;
    };
    // Mutated modules could ask for hours of rendering, so modules are only cut short.
    const Input inputs[] = {
        {"mp3", &mp3, kSoundTypeMPEG, true},
        {"mp2", &mp2, kSoundTypeMPEG, true},
        {"mod", &module, kSoundTypeMOD, false},
    };
    // The fixed seed repeats the same sequence of changes on each run, so a failing case index can
    // be reproduced.
    std::mt19937 random(57);
    for (const Input& input : inputs)
    {
        const std::vector<unsigned char>& whole = *input.bytes;
        std::vector<std::vector<unsigned char>> cases;
        // Cuts at evenly spaced lengths from 0 up, at most 97 of them and never the whole. The
        // module is 2140 bytes, so the step is 1 + 22 = 23 and the last cut, at 2139, is one byte
        // short.
        for (size_t length = 0; length < whole.size(); length += 1 + whole.size() / 97)
            cases.emplace_back(whole.begin(), whole.begin() + long(length));
        for (int round = 0; input.mutate && round < 150; ++round)
        {
            // Each round starts again from the whole data, so at most eight bytes differ from a
            // valid stream.
            std::vector<unsigned char> mutated = whole;
            for (int change = 0; change < 8; ++change)
                mutated[random() % mutated.size()] = (unsigned char)random();
            cases.push_back(mutated);
        }
        for (size_t index = 0; index < cases.size(); ++index)
        {
            // Each case in a buffer of exactly its size, so a read past the end is caught
            // under the address sanitizer.
            std::string path = WriteBytes("kit_fuzz.bin", cases[index]);
            CreateSoundExInfo exinfo = Hint(input.hint);
            Sound* sound = nullptr;
            Result result = m_System->createSound(path.c_str(), kModeDefault, &exinfo, &sound);
            // Which of the three results a case gives does not matter; another code stops the test
            // and names the input and index.
            ASSERT_TRUE(result == kResultOK || result == kResultFormat || result == kResultFileEOF)
                << input.name << " case " << index << " result " << result;
            if (sound != nullptr)
                sound->release();
        }
    }
}
