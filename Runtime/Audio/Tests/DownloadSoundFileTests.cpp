/*
 * Exercises the file callbacks through which the kit reads a sound that is still downloading. A
 * fake download supplies the bytes and the progress, and its address travels through the
 * callbacks' name parameter and comes back as the file handle. The tests open, seek, read and
 * close as the kit would, changing the fake in between. At the end they compare lock and unlock
 * counts, so an early return that keeps the lock shows up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Audio/DownloadSoundFile.h"

using namespace SoundKit;

namespace
{
// A download double: the bytes received so far and a progress; counts its lock calls.
class FakeDownload : public AudioDownload
{
public:
    const char* GetURL() override { return "http://host/sound.wav"; }
    void Retain() override {}
    void Release() override {}
    void SetAudioClip(AudioClip*) override {}
    void LockPartialData() override { ++locks; }
    void UnlockPartialData() override { ++unlocks; }
    // The byte count may claim more than the test holds; only opening looks at it alone.
    size_t GetPartialSize() override { return received != 0 ? received : bytes.size(); }
    const uint8_t* GetPartialData() override { return bytes.data(); }
    float GetProgress() override { return progress; }

    std::vector<uint8_t> bytes;
    size_t received = 0;
    float progress = 0.0f;
    int locks = 0;
    int unlocks = 0;
};

const char* AsName(FakeDownload& download)
{
    // The cast to the base class comes first because the callbacks see an AudioDownload behind
    // this pointer, and converting to a base may change the address.
    return reinterpret_cast<const char*>(static_cast<AudioDownload*>(&download));
}

struct OpenFile
{
    void* handle = nullptr;
    void* userData = nullptr;
    unsigned size = 0;
};

OpenFile Open(FakeDownload& download)
{
    OpenFile file;
    EXPECT_EQ(WWWSoundFileOpen(AsName(download), 0, &file.size, &file.handle, &file.userData), kResultOK);
    return file;
}
} // namespace

TEST(DownloadSoundFile, OpeningEstimatesTheSizeFromTheProgressAndWaitsForTheFirstByte)
{
    FakeDownload download;
    // An odd starting value, so that the check below can tell that a refused open leaves the size
    // alone.
    unsigned size = 7;
    void* handle = nullptr;
    void* userData = nullptr;
    EXPECT_EQ(WWWSoundFileOpen(AsName(download), 0, &size, &handle, &userData), kResultNotReady);
    EXPECT_EQ(userData, nullptr);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(WWWSoundFileOpen(nullptr, 0, &size, &handle, &userData), kResultInvalidParam);

    struct Row
    {
        size_t received;
        float progress;
        unsigned expected;
    };
    // The estimate is received / progress: 10000 / 0.25 = 40000. Without progress there is nothing
    // to divide by, and 3000000000 / 0.5 = 6000000000 does not fit 32 bits; both give the largest
    // unsigned value.
    const Row rows[] = {
        {10000, 0.25f, 40000},
        {10000, 1.0f, 10000},
        {10000, 0.0f, 4294967295u},
        {3000000000u, 0.5f, 4294967295u},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.received);
        download.received = row.received;
        download.progress = row.progress;
        OpenFile file = Open(download);
        EXPECT_EQ(file.size, row.expected);
        EXPECT_EQ(file.handle, static_cast<AudioDownload*>(&download));
        EXPECT_EQ(WWWSoundFileClose(file.handle, file.userData), kResultOK);
    }
    EXPECT_EQ(download.locks, download.unlocks);
    EXPECT_EQ(WWWSoundFileClose(nullptr, nullptr), kResultInvalidParam);
}

TEST(DownloadSoundFile, ReadsCopyWhatHasArrivedAndSeeksStayWithinIt)
{
    FakeDownload download;
    // Each byte is its index modulo 256, so a byte read back tells its position: offset 2000 holds
    // 208.
    for (int index = 0; index < 3000; ++index)
        download.bytes.push_back(uint8_t(index));
    download.progress = 0.5f;
    OpenFile file = Open(download);
    // 3000 bytes at half progress, so the announced size is twice what can be read now.
    ASSERT_EQ(file.size, 6000u);

    // The 0xEE filling reveals writes past the bytes reported as read; buffer[1000] must still
    // hold it.
    std::vector<uint8_t> buffer(4096, 0xEE);
    unsigned read = 0;
    ASSERT_EQ(WWWSoundFileSeek(file.handle, 2000, file.userData), kResultOK);
    // 1000 bytes past the position have arrived: a short read at the end of what is there.
    EXPECT_EQ(WWWSoundFileRead(file.handle, buffer.data(), 4096, &read, file.userData), kResultFileEOF);
    EXPECT_EQ(read, 1000u);
    EXPECT_EQ(buffer[0], uint8_t(2000));
    EXPECT_EQ(buffer[999], uint8_t(2999));
    EXPECT_EQ(buffer[1000], 0xEE);

    ASSERT_EQ(WWWSoundFileSeek(file.handle, 100, file.userData), kResultOK);
    EXPECT_EQ(WWWSoundFileRead(file.handle, buffer.data(), 16, &read, file.userData), kResultOK);
    EXPECT_EQ(read, 16u);
    EXPECT_EQ(buffer[0], uint8_t(100));

    // Beyond the received bytes: refused, the position stays at 116.
    EXPECT_EQ(WWWSoundFileSeek(file.handle, 3001, file.userData), kResultFileCouldNotSeek);
    EXPECT_EQ(WWWSoundFileRead(file.handle, buffer.data(), 1, &read, file.userData), kResultOK);
    EXPECT_EQ(buffer[0], uint8_t(116));

    // The data shrinking under the position (a restarted download) is not ready.
    ASSERT_EQ(WWWSoundFileSeek(file.handle, 2500, file.userData), kResultOK);
    // Position 2500 now lies beyond the 2000 bytes left. That differs from the short read above,
    // where the position was still inside the data and the result was end of file.
    download.bytes.resize(2000);
    EXPECT_EQ(WWWSoundFileRead(file.handle, buffer.data(), 16, &read, file.userData), kResultNotReady);
    EXPECT_EQ(WWWSoundFileRead(nullptr, buffer.data(), 16, &read, file.userData), kResultInvalidParam);
    EXPECT_EQ(WWWSoundFileSeek(nullptr, 0, file.userData), kResultInvalidParam);
    EXPECT_EQ(WWWSoundFileClose(file.handle, file.userData), kResultOK);
    // Holds after refused seeks and reads too, so those paths also give the lock back.
    EXPECT_EQ(download.locks, download.unlocks);
}
