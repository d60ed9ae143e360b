#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Files/FileEntry.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Runtime/Lighting/RealtimeGI/GIFileStream.h"

namespace
{
// A file of `size` bytes where byte i is i mod 251, so every offset is recognisable.
class GIFileStreamTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = ScratchPath("gi-stream-XXXXXX");
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        m_Folder = pattern;
        m_Path = m_Folder + "/data.bin";
        CreateFileSystem();
    }
    void TearDown() override
    {
        DestroyFileSystem();
        std::filesystem::remove_all(m_Folder);
    }

    void WriteSequence(size_t size)
    {
        std::vector<char> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = char(i % 251);
        std::ofstream(m_Path, std::ios::binary).write(bytes.data(), std::streamsize(size));
    }
    // Overwrites the file's bytes with 0xEE, keeping its size: a read served from the window
    // still sees the old bytes.
    void Scribble(size_t size)
    {
        std::ofstream(m_Path, std::ios::binary | std::ios::in).write(std::string(size, '\xEE').data(), std::streamsize(size));
    }
    // The file as another reader sees it, once the accessor's buffered writes are out.
    std::vector<uint8_t> FileBytes(FileAccessor& accessor)
    {
        accessor.Size();
        std::ifstream in(m_Path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static uint8_t At(uint64_t offset) { return uint8_t(offset % 251); }

    std::string m_Folder, m_Path;
};
} // namespace

TEST_F(GIFileStreamTest, SmallReadsFillTheWindowFromTheirAlignedBlock)
{
    WriteSequence(10000);
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(m_Path.c_str(), 0, 3));
    GIFileStream stream(accessor);

    uint32_t value = 0;
    ASSERT_EQ(1u, stream.Read(&value, 4, 1));
    EXPECT_EQ(0u, stream.GetWindowStart());
    EXPECT_EQ(4096u, stream.GetWindowLength());
    Scribble(10000);
    // Served from the window: the file's new bytes are not seen.
    uint8_t bytes[16];
    ASSERT_EQ(4u, stream.Read(bytes, 4, 4));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(At(4 + i), bytes[i]) << i;
    EXPECT_EQ(20, stream.GetPosition());

    // A request in another block refills the window with that block; the last block is short.
    WriteSequence(10000);
    ASSERT_TRUE(stream.SetPosition(9000));
    ASSERT_EQ(2u, stream.Read(bytes, 8, 2));
    EXPECT_EQ(8192u, stream.GetWindowStart());
    EXPECT_EQ(10000u - 8192u, stream.GetWindowLength());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(At(9000 + i), bytes[i]) << i;
    EXPECT_TRUE(stream.IsOk());
    EXPECT_FALSE(stream.IsEof());
}

TEST_F(GIFileStreamTest, ReadsAcrossABlockBoundaryOrLargerThanABlockGoStraightToTheFile)
{
    WriteSequence(12000);
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(m_Path.c_str(), 0, 3));
    GIFileStream stream(accessor);
    uint8_t first = 0;
    ASSERT_EQ(1u, stream.Read(&first, 1, 1));

    ASSERT_TRUE(stream.SetPosition(4090));
    uint8_t straddling[10];
    ASSERT_EQ(10u, stream.Read(straddling, 1, 10));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(At(4090 + i), straddling[i]) << i;
    EXPECT_EQ(0u, stream.GetWindowStart()) << "the window is kept";
    EXPECT_EQ(4096u, stream.GetWindowLength());

    std::vector<uint8_t> large(5000);
    ASSERT_TRUE(stream.SetPosition(100));
    ASSERT_EQ(1u, stream.Read(large.data(), large.size(), 1));
    for (size_t i = 0; i < large.size(); ++i)
        ASSERT_EQ(At(100 + i), large[i]) << i;
    EXPECT_EQ(5100, stream.GetPosition());
    EXPECT_EQ(0u, stream.GetWindowStart());
    EXPECT_TRUE(stream.IsOk());
}

TEST_F(GIFileStreamTest, ShortAndImpossibleReadsClearTheStateAndCountWholeElements)
{
    WriteSequence(5000);
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(m_Path.c_str(), 0, 3));
    {
        GIFileStream stream(accessor);
        // 4990..4999 holds 10 bytes: two whole 4-byte elements of the three asked for.
        ASSERT_TRUE(stream.SetPosition(4990));
        uint32_t values[3] = {};
        EXPECT_EQ(2u, stream.Read(values, 4, 3));
        EXPECT_FALSE(stream.IsOk());
        EXPECT_EQ(0u, stream.Read(values, 4, 0)) << "nothing asked, nothing read";
    }
    {
        // A straddling request that runs past the end is read directly and falls short too.
        GIFileStream stream(accessor);
        ASSERT_TRUE(stream.SetPosition(4094));
        std::vector<uint8_t> bytes(2000);
        EXPECT_EQ(0u, stream.Read(bytes.data(), 1000, 2));
        EXPECT_FALSE(stream.IsOk());
    }
    {
        // An element size times count past 64 bits moves nothing.
        GIFileStream stream(accessor);
        uint8_t byte = 0;
        EXPECT_EQ(0u, stream.Read(&byte, std::numeric_limits<size_t>::max(), 2));
        EXPECT_FALSE(stream.IsOk());
        EXPECT_EQ(0, stream.GetPosition());
    }
    {
        // Positions past the end are refused; the end itself is a position.
        GIFileStream stream(accessor);
        EXPECT_FALSE(stream.SetPosition(5001));
        EXPECT_FALSE(stream.SetPosition(-1));
        EXPECT_TRUE(stream.SetPosition(5000));
        EXPECT_EQ(5000, stream.GetPosition());
        EXPECT_TRUE(stream.IsOk());
    }
}

TEST_F(GIFileStreamTest, WritesCollectInTheWindowAndFlushWhenTheyLeaveIt)
{
    WriteSequence(0);
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(m_Path.c_str(), kFilePermissionReadWrite, 0));
    {
        GIFileStream stream(accessor);
        const std::vector<uint8_t> head(100, 0x11);
        ASSERT_EQ(100u, stream.Write(head.data(), 1, head.size()));
        EXPECT_TRUE(FileBytes(accessor).empty()) << "still in the window";
        const uint32_t more = 0x22222222u;
        ASSERT_EQ(1u, stream.Write(&more, 4, 1));
        EXPECT_EQ(104u, stream.GetWindowLength());

        // Past window start + 4096: the window goes out first, and the write straight after it.
        const std::vector<uint8_t> big(5000, 0x33);
        ASSERT_EQ(1u, stream.Write(big.data(), big.size(), 1));
        std::vector<uint8_t> file = FileBytes(accessor);
        ASSERT_EQ(5104u, file.size());
        EXPECT_EQ(0x11, file[0]);
        EXPECT_EQ(0x22, file[103]);
        EXPECT_EQ(0x33, file[5103]);
        EXPECT_EQ(104u, stream.GetWindowStart());
        EXPECT_EQ(0u, stream.GetWindowLength());

        const uint8_t tail[2] = {0x44, 0x55};
        ASSERT_EQ(2u, stream.Write(tail, 1, 2));
        EXPECT_EQ(5104u, stream.GetWindowStart());
        // A read outside the window writes the window out before reusing it.
        ASSERT_TRUE(stream.SetPosition(5106)) << "written bytes in the window count towards the end";
        ASSERT_TRUE(stream.SetPosition(0));
        uint8_t back[4];
        ASSERT_EQ(1u, stream.Read(back, 4, 1));
        EXPECT_EQ(0x11, back[0]);
        file = FileBytes(accessor);
        ASSERT_EQ(5106u, file.size());
        EXPECT_EQ(0x44, file[5104]);
        EXPECT_TRUE(stream.IsOk());

        const uint8_t last = 0x66;
        ASSERT_TRUE(stream.SetPosition(5106));
        ASSERT_EQ(1u, stream.Write(&last, 1, 1));
    }
    const std::vector<uint8_t> file = FileBytes(accessor);
    ASSERT_EQ(5107u, file.size()) << "the stream's end writes its window out";
    EXPECT_EQ(0x66, file[5106]);
}
