/*
 * Checks the command stream at the level of bytes and positions, without any graphics device. The
 * first tests pin down where ids, records, data blocks and names land in the buffer; one runs a
 * real reader thread to show when queued commands become visible; the last ones check the command
 * table and send a payload for each command through a small ring. Outside the threaded test,
 * writing and reading happen on the same thread, so data has to be visible before it is read and
 * must fit in the ring at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Threads/Semaphore.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommandStream.h"

namespace
{
// Moves both sides of a ring to `position` by streaming filler words through it.
void AdvanceRing(ThreadedStreamBuffer& ring, uint32_t position)
{
    // The position is counted in four-byte words, so 232 means 58 words, and a position that is
    // not a multiple of 4 would be rounded down. The ring must be fresh and larger than the
    // position, because everything is written before the first read.
    for (uint32_t i = 0; i < position / 4; ++i)
        ring.WriteValue(0);
    // Must come before the reads: the same thread does both, so a reader waiting for unpublished
    // words would wait forever.
    ring.PublishWritePosition();
    for (uint32_t i = 0; i < position / 4; ++i)
        ring.ReadValue();
    // Gives the space back to the writer, so the test that follows starts with an empty ring whose
    // two sides stand at the same offset.
    ring.PublishReadPosition();
}

// The first term repeats every 256 bytes, so by itself it would look alike in every 4096-byte
// chunk. The second adds one per chunk: byte 0 is 0 and byte 4096 is 1, so two neighbouring chunks
// that were swapped do not compare equal.
std::vector<uint8_t> Pattern(uint32_t size)
{
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 7 + i / 4096);
    return bytes;
}

// Looks at the stored bytes directly and leaves both stream positions alone, so it can check the
// layout before or after reading. The copy through memcpy works for any offset, aligned or not.
uint32_t WordAt(const ThreadedStreamBuffer& stream, uint32_t offset)
{
    uint32_t value = 0;
    memcpy(&value, stream.GetBuffer() + offset, 4);
    return value;
}
}

// Shows that a record is kept in one piece. The id may stay at the end of the ring while its
// record starts again at the front, and the reader has to make the same jump without being told.
TEST(GfxCommandStream, ClearRecordThatDoesNotFitBeforeTheEndIsWrittenAtOffsetZero)
{
    ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, 256);
    // Leaves 24 bytes before the end: enough for the four-byte id, but the remaining 20 are too
    // few for the 28-byte record.
    AdvanceRing(ring, 232);
    WriteGfxCommand(ring, kGfxCmd_Clear);
    const GfxCmdClear clear{kGfxClearAll, {0.25f, 0.5f, 0.75f, 1.0f}, 1.0f, 7};
    WriteGfxRecord(ring, clear);
    ring.PublishWritePosition();
    // The id took 232..236; the 28-byte record passes 256 and starts again at 0.
    EXPECT_EQ(28u, ring.GetWritePosition());
    EXPECT_EQ(uint32_t(kGfxCmd_Clear), WordAt(ring, 232));
    EXPECT_EQ(0, memcmp(ring.GetBuffer(), &clear, sizeof(clear)));

    EXPECT_EQ(uint32_t(kGfxCmd_Clear), ring.ReadValue());
    // The reader finds the wrap by the same size calculation as the writer. Ending at 28 rather
    // than 264 proves it started from 0.
    const GfxCmdClear read = ReadGfxRecord<GfxCmdClear>(ring);
    EXPECT_EQ(28u, ring.GetReadPosition());
    EXPECT_EQ(7, read.stencil);
    EXPECT_EQ(0.75f, read.color[2]);
}

TEST(GfxCommandStream, PointerAfterAnIdAtFourModuloEightSkipsFourUnwrittenBytes)
{
    ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, 64);
    // The fill makes untouched bytes recognisable, so the check at offset 4 can tell a skipped gap
    // from one that was written with zeros.
    memset(ring.GetBuffer(), 0xCD, 64);
    int target = 0;
    WriteGfxCommand(ring, kGfxCmd_DestroyRenderSurface);
    // The id ends at 4 and the pointer needs an offset divisible by 8, so it is stored at 8 to 16.
    // Nothing is published or read in this test; it looks at the layout alone.
    WriteGfxRecord(ring, GfxCmdPointer{&target});
    EXPECT_EQ(16u, ring.GetWritePosition());
    EXPECT_EQ(0xCDCDCDCDu, WordAt(ring, 4));
    const void* stored = nullptr;
    memcpy(&stored, ring.GetBuffer() + 8, 8);
    EXPECT_EQ(&target, stored);
}

// A block too big for the direct copy is sent as a length word, then pieces of at most 4096 bytes,
// each followed by a marker word.
TEST(GfxCommandStream, BlockAboveHalfTheRingTravelsChunkedWithItsMarkers)
{
    ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, kGfxMainStreamSize);
    const std::vector<uint8_t> data = Pattern(5000000);
    WriteGfxDataBlock(ring, data.data(), uint32_t(data.size()), false, false);

    EXPECT_EQ(5000000u, WordAt(ring, 0));
    uint32_t offset = 4;
    uint32_t chunks = 0;
    for (uint32_t done = 0; done < data.size(); ++chunks)
    {
        // For 5000000 bytes this gives 1220 full chunks, which make 4997120 bytes, and a last one
        // of 2880.
        const uint32_t length = std::min<uint32_t>(4096, uint32_t(data.size()) - done);
        ASSERT_EQ(0, memcmp(ring.GetBuffer() + offset, data.data() + done, length)) << "chunk " << chunks;
        offset += length;
        ASSERT_EQ(1234u, WordAt(ring, offset)) << "marker after chunk " << chunks;
        offset += 4;
        done += length;
        if (done == data.size())
            EXPECT_EQ(2880u, length);
    }
    // The final offset is 4 for the length, 5000000 for the data and 1221 times 4 for the markers,
    // together 5004888.
    EXPECT_EQ(1221u, chunks);
    EXPECT_EQ(offset, ring.GetWritePosition());

    dynamic_array<uint8_t> scratch;
    const void* read = ReadGfxDataBlock(ring, uint32_t(data.size()), false, false, scratch);
    // The markers lie between the chunks, so the data is not continuous in the ring. The reader
    // joins it in scratch and returns that address, which stays good only while scratch is alive
    // and unchanged.
    ASSERT_EQ(static_cast<const void*>(scratch.data()), read);
    EXPECT_EQ(0, memcmp(read, data.data(), data.size()));
    EXPECT_EQ(offset, ring.GetReadPosition());
}

// Fixes the limit as inclusive: a block of exactly half the ring still goes the direct way, and
// chunking starts above it.
TEST(GfxCommandStream, BlockOfExactlyHalfTheRingIsCopiedInPlace)
{
    ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, kGfxMainStreamSize);
    const std::vector<uint8_t> data = Pattern(kGfxMainStreamSize / 2);
    WriteGfxDataBlock(ring, data.data(), uint32_t(data.size()), false, false);
    // The position equals the data size, so the direct form has neither a length word nor markers.
    // The reader must therefore know the size and the form from elsewhere.
    EXPECT_EQ(data.size(), ring.GetWritePosition());
    EXPECT_EQ(0, memcmp(ring.GetBuffer(), data.data(), data.size()));

    dynamic_array<uint8_t> scratch;
    EXPECT_EQ(static_cast<const void*>(ring.GetBuffer()),
              ReadGfxDataBlock(ring, uint32_t(data.size()), false, false, scratch));
    // The returned address lies inside the ring itself, so no copy was made and scratch was never
    // needed.
    EXPECT_TRUE(scratch.empty());
}

// While recording there is no fixed ring to fit into, so the same 5000000 bytes that were chunked
// above are stored in one piece, with nothing added.
TEST(GfxCommandStream, LargeBlockIsCopiedWholeWhileRecordingIntoAGrowableStream)
{
    ThreadedStreamBuffer recording(ThreadedStreamBuffer::kModeGrowable, 0);
    const std::vector<uint8_t> data = Pattern(5000000);
    WriteGfxDataBlock(recording, data.data(), uint32_t(data.size()), false, true);
    ASSERT_EQ(data.size(), recording.GetDataSize());
    EXPECT_EQ(0, memcmp(recording.GetBuffer(), data.data(), data.size()));

    // The stored list replays it in place as well.
    ThreadedStreamBuffer list;
    // The list reads the recording's own memory, as the address compared below shows, so the
    // recording has to outlive the list. The reader passes the same last flag as the writer; the
    // stream itself does not say which form was used.
    list.CreateFromMemory(recording.GetBuffer(), recording.GetDataSize());
    dynamic_array<uint8_t> scratch;
    EXPECT_EQ(static_cast<const void*>(recording.GetBuffer()),
              ReadGfxDataBlock(list, uint32_t(data.size()), false, true, scratch));
}

// The 600 bytes stay where they are and the stream grows by the eight bytes of a pointer. The
// caller must keep the data alive and unchanged until the reader is done with it.
TEST(GfxCommandStream, ByPointerBlockCarriesOnlyTheAddress)
{
    ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, 1024);
    const std::vector<uint8_t> data = Pattern(600);
    WriteGfxDataBlock(ring, data.data(), 600, true, false);
    EXPECT_EQ(8u, ring.GetWritePosition());
    dynamic_array<uint8_t> scratch;
    // Compares addresses, not contents: a copy with equal bytes would fail here.
    EXPECT_EQ(static_cast<const void*>(data.data()), ReadGfxDataBlock(ring, 600, true, false, scratch));
    EXPECT_EQ(8u, ring.GetReadPosition());
}

TEST(GfxCommandStream, DebugNameHasItsRecordLayout)
{
    ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, 256);
    memset(ring.GetBuffer(), 0xCD, 256);
    WriteGfxCommand(ring, kGfxCmd_SetTextureName);
    // The id ends at 4, so the object moves up to 8 and ends at 16. The length follows at 16 and
    // the text starts at 24, which puts the end at 28.
    WriteGfxString(ring, 0x1122334455667788ull, "abc");
    EXPECT_EQ(28u, ring.GetWritePosition());
    uint64_t object = 0;
    memcpy(&object, ring.GetBuffer() + 8, 8);
    EXPECT_EQ(0x1122334455667788ull, object);
    // The length counts the closing zero, so "abc" gives 4, and the comparison below covers that
    // zero too.
    EXPECT_EQ(4u, WordAt(ring, 16));
    EXPECT_EQ(0, memcmp(ring.GetBuffer() + 24, "abc", 4));

    ring.PublishWritePosition();
    EXPECT_EQ(uint32_t(kGfxCmd_SetTextureName), ring.ReadValue());
    uint64_t readObject = 0;
    // Returns the text and hands the object back through the second argument, so one call consumes
    // the whole record and the characters after it.
    EXPECT_STREQ("abc", ReadGfxString(ring, readObject));
    EXPECT_EQ(object, readObject);
}

namespace
{
// Each sleep of the reader thread for data, with the number of commands it had read by then.
Semaphore* s_ReaderSleeps = nullptr;
// The wait callback is a plain function with no argument for user data, so it reaches the running
// test's objects through these statics. They have to be set before the reader thread starts.
std::atomic<int>* s_CommandsRead = nullptr;
// Starts at -1, a number no count can equal, so a test waiting for 0 commands cannot succeed
// before the reader has really slept once.
std::atomic<int> s_ReadAtSleep{-1};
void OnReaderWait(bool startsWaiting)
{
    // The callback is also told when a wait is over; only the beginning counts as a sleep.
    if (!startsWaiting)
        return;
    // The count is stored before the signal, so whoever wakes on the signal sees this count or a
    // newer one.
    s_ReadAtSleep.store(s_CommandsRead->load());
    s_ReaderSleeps->Signal();
}

// True once the reader sleeps having read exactly `count` commands (it may sleep more than once).
bool WaitForReaderSleepAt(Semaphore& sleeps, int count)
{
    // A signal may belong to an earlier sleep with a smaller count, so such signals are used up
    // and the wait goes on. The bound on attempts and the timeout make a wrong reader fail the
    // test rather than hang it.
    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        if (!sleeps.WaitForSignal(30.0))
            return false;
        if (s_ReadAtSleep.load() == count)
            return true;
    }
    return false;
}
}

TEST(GfxCommandStream, QueuedCommandsStayInvisibleUntilThePublishingCommand)
{
    // The 22 commands take 200 bytes in all: 21 of eight bytes and a clear of 32. The ring never
    // fills, so the writer cannot be held up for space and visibility is the one thing tested.
    ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, 4096);
    Semaphore sleeps;
    std::atomic<int> commandsRead{0};
    s_ReaderSleeps = &sleeps;
    s_CommandsRead = &commandsRead;
    ring.SetReaderWaitCallback(&OnReaderWait);
    std::thread reader([&] {
        // Ten settings, the clear, ten more settings and a final one make 22. Reading fewer would
        // leave data behind, and waiting for more would make the join below hang.
        for (int i = 0; i < 22; ++i)
        {
            const uint32_t id = ring.ReadValue();
            // The id decides how many bytes follow. Reading the wrong record type would leave the
            // stream in the middle of a payload, and the next value taken as an id would be part
            // of it.
            if (id == kGfxCmd_Clear)
                ReadGfxRecord<GfxCmdClear>(ring);
            else
                ReadGfxRecord<GfxCmdInt>(ring);
            // Counted after the payload, so a sleep at 11 means eleven complete commands.
            commandsRead.fetch_add(1);
        }
    });
    // Writes without publishing, so the commands are in the ring but the reader is not told of
    // them.
    auto writeStateCommands = [&] {
        for (int i = 0; i < 10; ++i)
        {
            WriteGfxCommand(ring, kGfxCmd_SetDeviceSetting);
            WriteGfxRecord(ring, GfxCmdInt{i});
        }
    };

    writeStateCommands();
    EXPECT_TRUE(WaitForReaderSleepAt(sleeps, 0));
    WriteGfxCommand(ring, kGfxCmd_Clear);
    WriteGfxRecord(ring, GfxCmdClear{});
    // Writing the clear's bytes does not publish by itself at this level, so the test does it by
    // hand, which releases the ten commands before it as well.
    ring.PublishWritePosition();
    // The eleven arrive together; the next ten are not published, so the reader sleeps at 11.
    writeStateCommands();
    EXPECT_TRUE(WaitForReaderSleepAt(sleeps, 11));
    // The count is checked again after the sleep, because a reader that could see unpublished
    // commands would have gone beyond 11.
    EXPECT_EQ(11, commandsRead.load());
    WriteGfxCommand(ring, kGfxCmd_SetDeviceSetting);
    WriteGfxRecord(ring, GfxCmdInt{99});
    // Without this the last eleven commands would stay hidden and join would never return.
    ring.PublishWritePosition();
    reader.join();
    EXPECT_EQ(22, commandsRead.load());
    // The statics point at local variables, so they are cleared before those go away. This has to
    // wait for the join, since the reader uses them until it ends.
    s_ReaderSleeps = nullptr;
    s_CommandsRead = nullptr;
}

TEST(GfxCommandStream, CommandTableListsEachIdOnceInOrderWithinTheRange)
{
    // Guards against an empty table, for which the loop below would pass without checking
    // anything.
    ASSERT_GT(kGfxCommandCount, 0);
    for (int i = 0; i < kGfxCommandCount; ++i)
    {
        const GfxCommandInfo& info = kGfxCommandTable[i];
        EXPECT_GE(uint32_t(info.id), 10001u);
        EXPECT_LE(uint32_t(info.id), 10168u);
        // Strictly rising ids rule out duplicates as well as disorder, so comparing neighbours is
        // enough.
        if (i > 0)
            EXPECT_LT(kGfxCommandTable[i - 1].id, info.id) << info.name;
        // The lookup has to return the table's own entry, not an equal copy, so the addresses are
        // compared.
        EXPECT_EQ(&info, FindGfxCommand(info.id));
    }
    // These ids lie inside the range but belong to no command; the lookup must answer null for
    // such a gap and not return a neighbour.
    for (uint32_t unused : {10002u, 10008u, 10104u, 10121u, 10126u, 10129u, 10137u, 10157u, 10158u})
        EXPECT_EQ(nullptr, FindGfxCommand(unused)) << unused;
}

namespace
{
// One piece of a command's payload as the format defines it.
struct PayloadPart
{
    // Decides which stream function writes and reads the part, and for data blocks also whether
    // the reader is expected to use its scratch buffer.
    enum Kind
    {
        kRecord, // one record of the format
        kBlockInPlace, // a data block at most half the ring
        kBlockChunked, // a data block above half the ring
        kBlockByPointer,
        kChunked, // always chunked
        kString,
    } kind;
    // In bytes. It is 0 for a command without payload, and also for a string, whose text is fixed
    // in WritePart.
    uint32_t size;
    // Matters for kRecord alone; the other kinds leave alignment to the stream functions they
    // call.
    uint32_t alignment;
};

// An array counts as one part with the alignment of its element, so Rec<uint32_t>(5) is a single
// run of 20 bytes aligned for a 32-bit value.
template<class T>
PayloadPart Rec(uint32_t count = 1)
{
    return {PayloadPart::kRecord, uint32_t(sizeof(T)) * count, GfxStreamAlignment<T>()};
}
PayloadPart Block(PayloadPart::Kind kind, uint32_t size)
{
    return {kind, size, 4};
}

// The parts stand in the order in which the command puts them into the stream after its id; writer
// and reader both walk them from first to last.
struct CommandCase
{
    GfxCommand id;
    std::vector<PayloadPart> parts;
};

// Small on purpose: half of it is 8192 bytes, so blocks of modest size already reach the chunked
// form, and the run passes the end of the ring several times.
constexpr uint32_t kRoundTripRing = 16384;

// Lists one case per command in the order of kGfxCommandTable, since the test compares the two
// index by index. A new command needs its case at the matching place, with parts that follow its
// real payload.
std::vector<CommandCase> CommandCases()
{
    using P = PayloadPart;
    // Size 0 makes WritePart and ReadPart do nothing, so such a command is its id alone.
    const P none{P::kRecord, 0, 4};
    // 301 is not a multiple of 4, so whatever comes next has to be aligned again by writer and
    // reader alike.
    const P small = Block(P::kBlockInPlace, 301);
    // 8192 plus 1000 gives 9192 bytes, which is above half the ring but still fits in it together
    // with its markers.
    const P large = Block(P::kBlockChunked, kRoundTripRing / 2 + 1000);
    return {
        {kGfxCmd_InvalidateState, {none}},
        {kGfxCmd_SetDeviceSetting, {Rec<GfxCmdInt>()}},
        {kGfxCmd_Clear, {Rec<GfxCmdClear>()}},
        {kGfxCmd_SetUserBackfaceMode, {Rec<GfxCmdInt>()}},
        {kGfxCmd_SetForceCullMode, {Rec<GfxCmdInt>()}},
        {kGfxCmd_SetInvertProjectionMatrix, {Rec<GfxCmdInt>()}},
        {kGfxCmd_BlendBarrier, {none}},
        {kGfxCmd_CreateBlendState, {Rec<GfxCmdPointer>()}},
        {kGfxCmd_CreateDepthState, {Rec<GfxCmdPointer>()}},
        {kGfxCmd_CreateStencilState, {Rec<GfxCmdPointer>()}},
        {kGfxCmd_CreateRasterState, {Rec<GfxCmdPointer>()}},
        {kGfxCmd_SetBlendState, {Rec<GfxCmdSetBlendState>()}},
        {kGfxCmd_SetDepthState, {Rec<GfxCmdPointer>()}},
        {kGfxCmd_SetStencilState, {Rec<GfxCmdSetStencilState>()}},
        {kGfxCmd_SetRasterState, {Rec<GfxCmdPointer>()}},
        {kGfxCmd_SetSRGBWrite, {Rec<GfxCmdInt>()}},
        {kGfxCmd_SetWorldMatrix, {Rec<GfxCmdMatrix>()}},
        {kGfxCmd_SetViewMatrix, {Rec<GfxCmdMatrix>()}},
        {kGfxCmd_SetProjectionMatrix, {Rec<GfxCmdMatrix>()}},
        {kGfxCmd_SetLODFade, {Rec<GfxCmdFloat>()}},
        {kGfxCmd_SetLightmapST, {Rec<GfxCmdColor>()}},
        {kGfxCmd_SetInvertCulling, {Rec<GfxCmdSetInvertCulling>()}},
        {kGfxCmd_SetLighting, {Rec<GfxCmdSetLighting>()}},
        {kGfxCmd_SetMaterial, {Rec<GfxCmdSetMaterial>()}},
        {kGfxCmd_SetColor, {Rec<GfxCmdColor>()}},
        {kGfxCmd_SetViewport, {Rec<GfxCmdRect>()}},
        {kGfxCmd_SetScissorRect, {Rec<GfxCmdRect>()}},
        {kGfxCmd_DisableScissor, {none}},
        {kGfxCmd_CreateTextureCombiners, {Rec<GfxCmdCreateTextureCombiners>()}},
        {kGfxCmd_DeleteTextureCombiners, {Rec<GfxCmdPointer>()}},
        {kGfxCmd_SetTextureCombiners,
         {Rec<GfxCmdSetTextureCombiners>(), Rec<GfxCmdTextureBinding>(3), Rec<GfxCmdColor>(3), Rec<GfxCmdColor>(3)}},
        {kGfxCmd_SetTexture, {Rec<GfxCmdSetTexture>()}},
        {kGfxCmd_SetTextureParams, {Rec<GfxCmdSetTextureParams>()}},
        {kGfxCmd_SetShaderPropertyBlock,
         {Rec<GfxCmdSetShaderPropertyBlock>(), Rec<ShaderPropertyBlockEntry>(2), Rec<uint32_t>(5)}},
        {kGfxCmd_CreateGpuProgram, {Rec<GfxCmdCreateGpuProgram>()}},
        {kGfxCmd_SetShaders, {Rec<GfxCmdSetShaders>(), small, Block(P::kBlockInPlace, 64)}},
        {kGfxCmd_DestroySubProgram, {Rec<GfxCmdDestroySubProgram>()}},
        {kGfxCmd_RegisterConstantBuffer, {Rec<GfxCmdRegisterConstantBuffer>()}},
        {kGfxCmd_DisableLights, {Rec<GfxCmdInt>()}},
        {kGfxCmd_SetLight, {Rec<GfxCmdSetLight>()}},
        {kGfxCmd_SetAmbient, {Rec<GfxCmdColor>()}},
        {kGfxCmd_EnableFog, {Rec<GfxFogParams>()}},
        {kGfxCmd_DisableFog, {none}},
        {kGfxCmd_EndGeometryJobs, {none}},
        {kGfxCmd_EndGeometryJob, {Rec<GfxCmdInt>()}},
        {kGfxCmd_ScheduleGeometryJobs, {Rec<GfxCmdScheduleGeometryJobs>(), Rec<GeometryJobInstruction>(3)}},
        {kGfxCmd_BeginDynamicBatching, {Rec<GfxCmdBeginDynamicBatching>()}},
        {kGfxCmd_AddBatchStats, {Rec<GfxCmdStats>()}},
        {kGfxCmd_DynamicBatchMesh, {Rec<GfxCmdDynamicBatchMesh>(), Rec<uint32_t>(30), Rec<uint16_t>(6)}},
        {kGfxCmd_DynamicBatchBillboards,
         {Rec<GfxCmdInt>(), Rec<GfxCmdPointer>(2), Rec<GfxCmdInt>(), Rec<float>(16)}},
        {kGfxCmd_DynamicBatchSprite,
         {Rec<GfxCmdDynamicBatchSprite>(), Rec<BatchSpriteVertex>(4), Rec<uint16_t>(6)}},
        {kGfxCmd_EndDynamicBatching, {Rec<GfxCmdInt>()}},
        {kGfxCmd_AddDynamicBatchStats, {Rec<GfxCmdStats>()}},
        {kGfxCmd_IncrementSetPassCount, {none}},
        {kGfxCmd_ReleaseSharedMeshData, {Rec<GfxCmdPointer>()}},
        {kGfxCmd_ReleaseSharedTextureData, {Rec<GfxCmdPointer>()}},
        {kGfxCmd_CreateGPUSkinPoseBuffer, {Rec<GfxCmdPointer>()}},
        {kGfxCmd_DeleteGPUSkinPoseBuffer, {Rec<GfxCmdPointer>()}},
        {kGfxCmd_UpdateSkinPoseBuffer, {Rec<GfxCmdUpdateSkinPoseBuffer>(), Block(P::kBlockInPlace, 3 * 64)}},
        {kGfxCmd_SkinOnGPU, {Rec<GfxCmdSkinOnGPU>()}},
        {kGfxCmd_CreateRenderColorSurface, {Rec<GfxCmdCreateRenderColorSurface>()}},
        {kGfxCmd_CreateRenderDepthSurface, {Rec<GfxCmdCreateRenderDepthSurface>()}},
        {kGfxCmd_DestroyRenderSurface, {Rec<GfxCmdPointer>()}},
        {kGfxCmd_DiscardContents, {Rec<GfxCmdPointer>()}},
        {kGfxCmd_SetRenderTargets, {Rec<RenderTargetSetup>()}},
        {kGfxCmd_ResolveColorSurface, {Rec<GfxCmdSurfacePair>()}},
        {kGfxCmd_ResolveDepthIntoTexture, {Rec<GfxCmdSurfacePair>()}},
        {kGfxCmd_SetSurfaceFlags, {Rec<GfxCmdSetSurfaceFlags>()}},
        {kGfxCmd_RegisterNativeTexture, {Rec<GfxCmdRegisterNativeTexture>()}},
        {kGfxCmd_UnregisterNativeTexture, {Rec<GfxCmdU64>()}},
        {kGfxCmd_UploadTexture2D, {Rec<GfxCmdUploadTexture2D>(), large}},
        {kGfxCmd_UploadTextureSubData2D, {Rec<GfxCmdUploadTextureSubData2D>(), small}},
        {kGfxCmd_UploadTextureCube, {Rec<GfxCmdUploadTextureCube>(), Block(P::kBlockByPointer, 4096)}},
        {kGfxCmd_UploadTexture3D, {Rec<GfxCmdUploadTexture3D>(), small}},
        {kGfxCmd_DeleteTexture, {Rec<GfxCmdU64>()}},
        {kGfxCmd_BeginFrame, {none}},
        {kGfxCmd_EndFrame, {none}},
        {kGfxCmd_PresentFrame, {Rec<GfxCmdPresentFrame>()}},
        {kGfxCmd_HandleInvalidState, {Rec<GfxCmdPointer>()}},
        {kGfxCmd_FinishRendering, {none}},
        {kGfxCmd_InsertCPUFence, {none}},
        {kGfxCmd_ImmediateVertex, {Rec<GfxCmdVector3>()}},
        {kGfxCmd_ImmediateNormal, {Rec<GfxCmdVector3>()}},
        {kGfxCmd_ImmediateColor, {Rec<GfxCmdColor>()}},
        {kGfxCmd_ImmediateTexCoordAll, {Rec<GfxCmdVector3>()}},
        {kGfxCmd_ImmediateTexCoord, {Rec<GfxCmdImmediateTexCoord>()}},
        {kGfxCmd_ImmediateBegin, {Rec<GfxCmdImmediateBegin>(), Rec<ChannelAssigns>()}},
        {kGfxCmd_ImmediateEnd, {none}},
        {kGfxCmd_CaptureScreenshot, {Rec<GfxCmdCaptureScreenshot>()}},
        {kGfxCmd_ReadbackImage, {Rec<GfxCmdReadbackImage>()}},
        {kGfxCmd_GrabIntoRenderTexture, {Rec<GfxCmdGrabIntoRenderTexture>()}},
        {kGfxCmd_RestoreDefaultState, {Rec<GfxCmdU64>()}},
        {kGfxCmd_ResetFrameStats, {none}},
        {kGfxCmd_BeginFrameStats, {none}},
        {kGfxCmd_EndFrameStats, {none}},
        {kGfxCmd_SaveStats, {none}},
        {kGfxCmd_RestoreStats, {none}},
        {kGfxCmd_SynchronizeStats, {none}},
        {kGfxCmd_SetGlobalDepthBias, {Rec<GfxCmdSetGlobalDepthBias>()}},
        {kGfxCmd_SetWireframe, {Rec<GfxCmdInt>()}},
        {kGfxCmd_Quit, {none}},
        {kGfxCmd_CreateIndexBuffer, {Rec<GfxCmdPointer>()}},
        {kGfxCmd_UpdateIndexBuffer, {Rec<GfxCmdUpdateBuffer>(), small}},
        {kGfxCmd_EndIndexBufferWrite, {Rec<GfxCmdEndBufferWrite>(), large}},
        {kGfxCmd_DeleteIndexBuffer, {Rec<GfxCmdPointer>()}},
        {kGfxCmd_CreateVertexBuffer, {Rec<GfxCmdPointer>()}},
        {kGfxCmd_UpdateVertexBuffer, {Rec<GfxCmdUpdateBuffer>(), large}},
        {kGfxCmd_EndVertexBufferWrite, {Rec<GfxCmdEndBufferWrite>(), small}},
        {kGfxCmd_DeleteVertexBuffer, {Rec<GfxCmdPointer>()}},
        {kGfxCmd_GetVertexDeclaration, {Rec<GfxCmdGetVertexDeclaration>()}},
        {kGfxCmd_DrawBuffers, {Rec<GfxCmdDrawBuffers>(), Rec<GfxCmdDrawStream>(2), Rec<DrawBuffersRange>(3)}},
        {kGfxCmd_DynamicVBOChunk,
         {Rec<GfxCmdDynamicVBOChunk>(), Block(P::kChunked, 9000), Block(P::kChunked, 602)}},
        {kGfxCmd_DynamicVBODraw, {Rec<GfxCmdDynamicVBODraw>()}},
        {kGfxCmd_CallDisplayList, {Rec<GfxCmdCallDisplayList>(), Rec<float>(2), Rec<GfxCmdMatrix>()}},
        {kGfxCmd_EndDisplayList, {none}},
        {kGfxCmd_TakeContextBack, {none}},
        {kGfxCmd_GiveContextUp, {none}},
        {kGfxCmd_SetComputeBufferData, {Rec<GfxCmdComputeBufferData>(), Block(P::kChunked, 5000)}},
        {kGfxCmd_GetComputeBufferData, {Rec<GfxCmdGetComputeBufferData>()}},
        {kGfxCmd_CopyComputeBufferCount, {Rec<GfxCmdCopyComputeBufferCount>()}},
        {kGfxCmd_SetRandomWriteTargetTexture, {Rec<GfxCmdInt>(), Rec<GfxCmdU64>()}},
        {kGfxCmd_SetRandomWriteTargetBuffer, {Rec<GfxCmdInt>(), Rec<GfxCmdU64>()}},
        {kGfxCmd_ClearRandomWriteTargets, {none}},
        {kGfxCmd_CreateComputeProgram, {Rec<GfxCmdCreateComputeProgram>(), Block(P::kChunked, 777)}},
        {kGfxCmd_DestroyComputeProgram, {Rec<GfxCmdPointer>()}},
        {kGfxCmd_CreateComputeConstantBuffers, {Rec<GfxCmdInt>(), Rec<GfxCmdPointer>(3)}},
        {kGfxCmd_DestroyComputeConstantBuffers, {Rec<GfxCmdInt>(), Rec<GfxCmdPointer>(3)}},
        {kGfxCmd_CreateComputeBuffer, {Rec<GfxCmdCreateComputeBuffer>()}},
        {kGfxCmd_DestroyComputeBuffer, {Rec<GfxCmdU64>()}},
        {kGfxCmd_UpdateComputeResources,
         {Rec<GfxCmdUpdateComputeResources>(), Rec<GfxCmdComputeResource>(2), Block(P::kChunked, 64)}},
        {kGfxCmd_BindComputeProgram, {Rec<GfxCmdPointer>()}},
        {kGfxCmd_SetComputeTextures,
         {Rec<GfxCmdSetComputeTextures>(), Rec<ComputeTextureBinding>(2), Rec<ComputeBufferBinding>(1),
          Rec<ComputeImageBinding>(1)}},
        {kGfxCmd_DispatchComputeProgram, {Rec<GfxCmdDispatchComputeProgram>()}},
        {kGfxCmd_DrawProcedural, {Rec<GfxCmdDrawProcedural>()}},
        {kGfxCmd_DrawProceduralIndirect, {Rec<GfxCmdInt>(), Rec<GfxCmdDrawProceduralIndirect>()}},
        {kGfxCmd_SetStereoActiveEye, {Rec<GfxCmdInt>()}},
        {kGfxCmd_StereoHookA, {Rec<GfxCmdInt>()}},
        {kGfxCmd_StereoHookB, {Rec<GfxCmdInt>()}},
        {kGfxCmd_StereoHookC, {Rec<GfxCmdInt>()}},
        {kGfxCmd_SetTextureName, {{P::kString, 0, 8}}},
        {kGfxCmd_SetRenderSurfaceName, {{P::kString, 0, 8}}},
        {kGfxCmd_SetIndexBufferName, {{P::kString, 0, 8}}},
        {kGfxCmd_SetVertexBufferName, {{P::kString, 0, 8}}},
        {kGfxCmd_SetGpuProgramName, {{P::kString, 0, 8}}},
        {kGfxCmd_StereoHookF, {Rec<GfxCmdInt>()}},
    };
}

// The seed comes from the command id and the part's index, so neighbouring parts differ: their
// first bytes lie 31 apart. A part read from the wrong place is then unlikely to match by chance.
std::vector<uint8_t> Sample(uint32_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed * 31 + i * 13);
    return bytes;
}

// Writes one part in the way its kind asks for. It does not publish, so the caller has to do that
// once the whole command is in the ring.
void WritePart(ThreadedStreamBuffer& stream, const PayloadPart& part, const std::vector<uint8_t>& sample)
{
    switch (part.kind)
    {
        case PayloadPart::kRecord:
            // A part of size 0 is skipped altogether, so that not even alignment moves the write
            // position.
            if (part.size != 0)
                memcpy(stream.GetWriteDataPointer(part.size, part.alignment), sample.data(), part.size);
            break;
        case PayloadPart::kBlockInPlace:
        // Both kinds share one call because WriteGfxDataBlock picks the form from the size; the
        // difference is checked in ReadPart.
        case PayloadPart::kBlockChunked:
            WriteGfxDataBlock(stream, sample.data(), part.size, false, false);
            break;
        case PayloadPart::kBlockByPointer:
            WriteGfxDataBlock(stream, sample.data(), part.size, true, false);
            break;
        case PayloadPart::kChunked:
            WriteGfxChunked(stream, sample.data(), part.size);
            break;
        case PayloadPart::kString:
            // The sample is not used here: object and text are fixed, and ReadPart compares
            // against the same two values.
            WriteGfxString(stream, 42, "name of an object");
            break;
    }
}

// False when the part read back differs from what was written.
bool ReadPart(ThreadedStreamBuffer& stream, const PayloadPart& part, const std::vector<uint8_t>& sample)
{
    dynamic_array<uint8_t> scratch;
    switch (part.kind)
    {
        case PayloadPart::kRecord:
            return part.size == 0 || memcmp(stream.GetReadDataPointer(part.size, part.alignment), sample.data(), part.size) == 0;
        case PayloadPart::kBlockInPlace:
        case PayloadPart::kBlockChunked:
            // The block is read first and scratch looked at afterwards, an order that &&
            // guarantees. An empty scratch proves the direct form and a filled one the chunked
            // form, so a block sent the wrong way fails even when its bytes are right.
            return memcmp(ReadGfxDataBlock(stream, part.size, false, false, scratch), sample.data(), part.size) == 0 &&
                   scratch.empty() == (part.kind == PayloadPart::kBlockInPlace);
        case PayloadPart::kBlockByPointer:
            // The address itself must come back, so the sample has to stay in place from writing
            // until this comparison.
            return ReadGfxDataBlock(stream, part.size, true, false, scratch) == sample.data();
        case PayloadPart::kChunked:
            // ReadGfxChunked writes into memory it is given, so the space must exist before the
            // call, unlike ReadGfxDataBlock, which receives the scratch array itself.
            scratch.append_uninitialized(part.size);
            ReadGfxChunked(stream, scratch.data(), part.size);
            return memcmp(scratch.data(), sample.data(), part.size) == 0;
        case PayloadPart::kString:
        {
            uint64_t object = 0;
            return strcmp(ReadGfxString(stream, object), "name of an object") == 0 && object == 42;
        }
    }
    // Reached only for a value outside the enum; it then counts as a failed part.
    return false;
}
}

// Sends each command's id and payload through the ring twice and checks that the reader ends
// exactly where the writer did. Commands are read but never performed, so the sample bytes that
// stand in pointer fields are not followed.
TEST(GfxCommandStream, EveryCommandRoundTripsInStepThroughAWrappingRing)
{
    const std::vector<CommandCase> cases = CommandCases();
    // A command added to the table without a case fails here instead of going untested.
    ASSERT_EQ(size_t(kGfxCommandCount), cases.size());
    ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, kRoundTripRing);
    int wraps = 0;
    for (int round = 0; round < 2; ++round)
    {
        for (size_t c = 0; c < cases.size(); ++c)
        {
            const CommandCase& command = cases[c];
            ASSERT_EQ(kGfxCommandTable[c].id, command.id) << "the cases follow the table";
            // Filled completely before anything is written and kept until the reads are over,
            // because the by-pointer part refers to this memory.
            std::vector<std::vector<uint8_t>> samples;
            for (size_t p = 0; p < command.parts.size(); ++p)
                samples.push_back(Sample(command.parts[p].size, uint32_t(command.id + p)));

            const uint32_t before = ring.GetWritePosition();
            WriteGfxCommand(ring, command.id);
            for (size_t p = 0; p < command.parts.size(); ++p)
                WritePart(ring, command.parts[p], samples[p]);
            // The sentinel: a command with a payload of its own, read right after.
            WriteGfxCommand(ring, kGfxCmd_RegisterConstantBuffer);
            // The payload repeats the id and index of the command under test, so a sentinel left
            // over from an earlier pass cannot be taken for this one.
            WriteGfxRecord(ring, GfxCmdRegisterConstantBuffer{int32_t(command.id), int32_t(c)});
            // One thread writes the whole command before reading any of it, so a command with its
            // sentinel must fit in the ring.
            ring.PublishWritePosition();
            // A single command takes less than the whole ring, so a position that has not moved
            // forward means it passed the end once.
            if (ring.GetWritePosition() <= before)
                ++wraps;

            ASSERT_EQ(uint32_t(command.id), ring.ReadValue());
            for (size_t p = 0; p < command.parts.size(); ++p)
                EXPECT_TRUE(ReadPart(ring, command.parts[p], samples[p])) << kGfxCommandTable[c].name << " part " << p;
            // If a part were read with too few or too many bytes, the next word would not be the
            // sentinel's id. The test stops here, since everything after it would be out of step
            // too.
            ASSERT_EQ(uint32_t(kGfxCmd_RegisterConstantBuffer), ring.ReadValue()) << kGfxCommandTable[c].name;
            const GfxCmdRegisterConstantBuffer sentinel = ReadGfxRecord<GfxCmdRegisterConstantBuffer>(ring);
            ASSERT_EQ(int32_t(command.id), sentinel.name);
            ASSERT_EQ(int32_t(c), sentinel.size);
            // Frees the space for the next command; otherwise the writer would soon have to wait
            // for a reader on its own thread.
            ring.PublishReadPosition();
            ASSERT_EQ(ring.GetWritePosition(), ring.GetReadPosition()) << kGfxCommandTable[c].name;
        }
    }
    // The blocks above 600 bytes alone come to about 43000 bytes a round, so two rounds fill the
    // 16384-byte ring more than five times. Fewer wraps than four would mean the jump at the end
    // was hardly tested.
    EXPECT_GE(wraps, 4) << "the ring wraps during the run";
}
