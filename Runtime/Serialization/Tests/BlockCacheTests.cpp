/*
 * Checks reading and writing through fixed-size cache blocks, above all at the edges of blocks and
 * of the readable range. The reader tests split known bytes into small blocks in memory and
 * compare what comes back; two small subclasses record direct reads and locked blocks, so the
 * tests can see which path was taken. After a refused access the reader stays marked as out of
 * bounds, and tests expecting one capture the output first to keep or count its messages. The last
 * test writes through the block writer and reads the same blocks back.
 */
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

#include "Runtime/Serialization/BlockCacheReader.h"
#include "Runtime/Serialization/BlockCacheWriter.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/ResourceImage.h"

namespace
{
// The pattern repeats after 256 bytes, not sooner, so a read from a nearby wrong position gives
// different values. Index 36 gives 253 and index 37 wraps to 4.
std::vector<uint8_t> SequenceBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 7 + 1);
    return bytes;
}

// Serves memory blocks and records every direct read.
class RecordingCacher : public MemoryCacherReadBlocks
{
public:
    using MemoryCacherReadBlocks::MemoryCacherReadBlocks;
    bool DirectRead(void* destination, size_t position, size_t size) override
    {
        // Recorded before forwarding, so a direct read that fails is listed too.
        directReads.emplace_back(position, size);
        return MemoryCacherReadBlocks::DirectRead(destination, position, size);
    }
    std::vector<std::pair<size_t, size_t>> directReads;
};

class RecordingWriter : public BlockMemoryCacheWriter
{
public:
    RecordingWriter() : BlockMemoryCacheWriter(kMemSerialization) {}
    void LockCacheBlock(int blockIndex, uint8_t** begin, uint8_t** end) override
    {
        // Records the order of the locks, which shows when the writer moves to another block.
        locked.push_back(blockIndex);
        BlockMemoryCacheWriter::LockCacheBlock(blockIndex, begin, end);
    }
    std::vector<int> locked;
};

const char* kCorrupted = "The file 'none' is corrupted! Remove it and launch zolva again!\n[Position out of bounds!]";
} // namespace

TEST(BlockCacheReader, ValueStraddlingBlocks)
{
    std::vector<uint8_t> bytes = SequenceBytes(64);
    MemoryBlocks blocks(bytes, 16);
    MemoryCacherReadBlocks cacher = blocks.MakeCacher();
    // With 16-byte blocks, 10 to 12 fit the first block (12 ends exactly at its end), 13 to 15
    // straddle two, and 16 starts the second.
    for (size_t position = 10; position <= 16; ++position)
    {
        BlockCacheReader reader;
        reader.InitRead(cacher, 0, bytes.size());
        reader.Seek(position);
        uint32_t value;
        reader.Read(value);
        uint32_t expected;
        memcpy(&expected, bytes.data() + position, 4);
        EXPECT_EQ(value, expected) << position;
        EXPECT_EQ(reader.GetPosition(), position + 4);
        int64_t positioned;
        reader.ReadAt(positioned, position + 3);
        int64_t expected64;
        memcpy(&expected64, bytes.data() + position + 3, 8);
        EXPECT_EQ(positioned, expected64) << position;
        // ReadAt moves the position as well: it started at position + 3 and read 8 bytes, so the
        // reader ends at position + 11.
        EXPECT_EQ(reader.End(), position + 11);
    }
}

TEST(BlockCacheReader, RangeEndRefusesReadsWithZeros)
{
    std::vector<uint8_t> bytes = SequenceBytes(64);
    MemoryBlocks blocks(bytes, 16);
    MemoryCacherReadBlocks cacher = blocks.MakeCacher();
    BlockCacheReader reader;
    // The range starts at 4 and is 8 bytes long, so it ends at 12, inside the 16-byte block. The
    // refusal below therefore comes from the range, not from the block.
    reader.InitRead(cacher, 4, 8);
    reader.Skip(8);
    reader.CheckBounds(reader.GetPosition(), 0);
    EXPECT_FALSE(reader.IsOutOfBounds()) << "a 0-byte check at the range end passes";
    StdoutCapture log;
    uint8_t byte = 0xFF;
    reader.Read(byte);
    EXPECT_EQ(byte, 0);
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_EQ(reader.GetPosition(), 12u) << "a refused read leaves the position at its start";
    EXPECT_EQ(CountOccurrences(log.Take(), kCorrupted), 1u);
}

TEST(BlockCacheReader, AfterFirstErrorOnlyInBlockReadsReturnBytes)
{
    std::vector<uint8_t> bytes = SequenceBytes(64);
    MemoryBlocks blocks(bytes, 16);
    MemoryCacherReadBlocks cacher = blocks.MakeCacher();
    BlockCacheReader reader;
    reader.InitRead(cacher, 0, 64);
    StdoutCapture log;
    // The refused seek leaves the reader at position 0, which is why the next read returns the
    // first four bytes.
    reader.Seek(100);
    EXPECT_TRUE(reader.IsOutOfBounds());
    uint32_t inBlock;
    reader.Read(inBlock);
    uint32_t expected;
    memcpy(&expected, bytes.data(), 4);
    EXPECT_EQ(inBlock, expected) << "a read that fits the locked block still returns its bytes";
    // Moves from 4 to 14, so the next four bytes would run to 18 and cross the block end at 16.
    reader.Skip(10);
    uint32_t crossing = 0xFFFFFFFF;
    reader.Read(crossing);
    EXPECT_EQ(crossing, 0u) << "a read that leaves the block yields zeros, even inside the range";
    // One message for each failed test of the first refused seek (past the file and past the
    // range), none later.
    EXPECT_EQ(CountOccurrences(log.Take(), kCorrupted), 2u);
}

TEST(BlockCacheReader, EveryBlockIsTrimmedToTheRange)
{
    // The range ends inside a later block: in-place reads there stop at the range end too.
    std::vector<uint8_t> bytes = SequenceBytes(64);
    MemoryBlocks blocks(bytes, 16);
    MemoryCacherReadBlocks cacher = blocks.MakeCacher();
    BlockCacheReader reader;
    reader.InitRead(cacher, 0, 36);
    reader.Seek(32);
    uint32_t last;
    reader.Read(last);
    EXPECT_FALSE(reader.IsOutOfBounds());
    StdoutCapture log;
    uint32_t past = 0xFFFFFFFF;
    // Bytes 36 to 39 exist in the block that is already locked, so nothing but the trimmed end at
    // 36 can refuse them.
    reader.Read(past);
    EXPECT_EQ(past, 0u);
    EXPECT_TRUE(reader.IsOutOfBounds());
}

TEST(BlockCacheReader, LargeReadUsesDirectReadForWholeBlocks)
{
    const size_t blockSize = 64;
    std::vector<uint8_t> bytes = SequenceBytes(blockSize * 5);
    std::vector<std::vector<uint8_t>> storage;
    std::vector<uint8_t*> pointers;
    for (size_t i = 0; i < 5; ++i)
        storage.emplace_back(bytes.begin() + i * blockSize, bytes.begin() + (i + 1) * blockSize);
    for (auto& block : storage)
        pointers.push_back(block.data());
    RecordingCacher recording(pointers.data(), bytes.size(), blockSize);

    BlockCacheReader reader;
    reader.InitRead(recording, 0, bytes.size());
    reader.Seek(blockSize + 10);
    std::vector<uint8_t> out(3 * blockSize);
    // The read covers 74 to 266: 54 bytes from the rest of block 1, blocks 2 and 3 whole, then 10
    // bytes from block 4. Just the two whole blocks go through DirectRead, as one call.
    reader.ReadBytes(out.data(), out.size());
    EXPECT_EQ(memcmp(out.data(), bytes.data() + blockSize + 10, out.size()), 0);
    ASSERT_EQ(recording.directReads.size(), 1u);
    EXPECT_EQ(recording.directReads[0], std::make_pair(size_t(2 * blockSize), size_t(2 * blockSize)));
    EXPECT_EQ(reader.GetPosition(), 4 * blockSize + 10);
}

TEST(BlockCacheReader, ResourceImageFetchIsBounded)
{
    std::vector<uint8_t> imageBytes = SequenceBytes(32);
    TempFile imageFile(imageBytes);
    ResourceImage image(imageFile.path.c_str(), false);
    // Opened as streamed, the image keeps its path but has no data in memory, so fetching from it
    // must fail below.
    ResourceImage streamed(imageFile.path.c_str(), true);
    ASSERT_EQ(image.GetSize(), 32u);
    EXPECT_EQ(streamed.GetData(), nullptr);
    EXPECT_EQ(streamed.GetPath(), imageFile.path);

    std::vector<uint8_t> bytes = SequenceBytes(16);
    MemoryBlocks blocks(bytes, 16);
    MemoryCacherReadBlocks cacher = blocks.MakeCacher();
    BlockCacheReader reader;
    reader.InitRead(cacher, 0, 16);
    reader.SetPendingResourceImage(&image);
    // 8 + 24 ends exactly at the image's 32 bytes and is allowed; one byte more is refused.
    const uint8_t* data = reader.FetchResourceImageData(8, 24);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[0], imageBytes[8]);
    StdoutCapture log;
    EXPECT_EQ(reader.FetchResourceImageData(8, 25), nullptr);
    reader.SetPendingResourceImage(&streamed);
    EXPECT_EQ(reader.FetchResourceImageData(0, 1), nullptr);
    reader.SetPendingResourceImage(nullptr);
    EXPECT_EQ(reader.FetchResourceImageData(0, 1), nullptr);
    EXPECT_EQ(CountOccurrences(log.Take(), "Resource image for 'none' couldn't be loaded!"), 3u);
}

TEST(BlockCacheWriter, WriteEndingAtBlockEndTakesNextBlock)
{
    RecordingWriter memory;
    BlockCacheWriter writer;
    writer.InitWrite(memory);
    for (uint32_t i = 0; i < 63; ++i)
        writer.Write(i);
    EXPECT_EQ(memory.locked, std::vector<int>({0}));
    // The first 63 values fill 252 of the block's 256 bytes, so this one ends exactly at the
    // boundary.
    writer.Write(uint32_t(63));
    EXPECT_EQ(memory.locked, std::vector<int>({0, 1})) << "a value ending exactly at the block end locks the next block";
    writer.WriteByte(0xAA);
    // The single byte ends at 257 and alignment moves on to 260, so the 600 bytes that follow end
    // at 860.
    writer.Align4();
    std::vector<uint8_t> large(600, 0x5A);
    writer.WriteBytes(large.data(), large.size());
    EXPECT_EQ(writer.GetPosition(), 256u + 4 + 600);
    writer.CompleteWriting();
    EXPECT_EQ(memory.GetFileLength(), 860u);

    MemoryCacherReadBlocks cacher(memory.GetCacheBlocks(), memory.GetFileLength(), BlockMemoryCacheWriter::kBlockSize);
    BlockCacheReader reader;
    reader.InitRead(cacher, 0, memory.GetFileLength());
    for (uint32_t i = 0; i < 64; ++i)
    {
        uint32_t value;
        reader.Read(value);
        ASSERT_EQ(value, i);
    }
    uint8_t marker;
    reader.Read(marker);
    EXPECT_EQ(marker, 0xAA);
    // The reader has to repeat the writer's alignment, or it would take the three padding bytes
    // for data.
    reader.Align4();
    std::vector<uint8_t> back(600);
    reader.ReadBytes(back.data(), back.size());
    EXPECT_EQ(back, large);
    EXPECT_EQ(reader.End(), 860u);
    EXPECT_FALSE(reader.IsOutOfBounds());
}
