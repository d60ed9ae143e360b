/*
 * Decodes an LZMA-alone body piece by piece as it arrives. The first Feed must bring the whole
 * 13-byte header, from which StartDecoder sets up a raw liblzma decoder; the bytes after it are
 * decoded into one output buffer and handed on through WriteBlock, block by block. Once an error
 * is set, further pieces are ignored. Decoder memory comes from an allocator that lends one kept
 * block to one stream at a time, under a lock shared by all streams.
 */
#include "Runtime/Networking/WebStreams/CompressedFileStream.h"

#include <algorithm>
#include <lzma.h>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"

namespace
{
const size_t kOutputBufferSize = 262144;
const size_t kLZMAHeaderSize = 13;
const uint32_t kMaximumDictionarySize = 64u << 20;
// liblzma asks for exactly this much for an 8 MiB dictionary, the usual one: that block is kept
// between streams instead of being allocated for each.
const size_t kKeptBlockSize = 8388608;

Mutex s_KeptBlockLock;
void* s_KeptBlock = nullptr;
bool s_KeptBlockInUse = false;

// A null result makes liblzma report a memory error. While one stream holds the kept block,
// another asking for the same size gets an ordinary allocation.
void* AllocateForDecoder(void*, size_t count, size_t size)
{
    size_t bytes;
    if (__builtin_mul_overflow(count, size, &bytes))
        return nullptr;
    if (bytes == kKeptBlockSize)
    {
        MutexLock lock(s_KeptBlockLock);
        if (!s_KeptBlockInUse)
        {
            if (s_KeptBlock == nullptr)
                s_KeptBlock = AllocateWithLabel(kKeptBlockSize, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
            // Marked only when the allocation worked, so after a failure the next request tries
            // again.
            if (s_KeptBlock != nullptr)
                s_KeptBlockInUse = true;
            return s_KeptBlock;
        }
    }
    return AllocateWithLabel(bytes, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
}

// liblzma passes no size here, so the address tells the kept block from the others. That block is
// just marked free and keeps its memory for the next stream.
void FreeForDecoder(void*, void* pointer)
{
    if (pointer == nullptr)
        return;
    {
        MutexLock lock(s_KeptBlockLock);
        if (pointer == s_KeptBlock)
        {
            s_KeptBlockInUse = false;
            return;
        }
    }
    ZOLVA_FREE(kMemFile, pointer);
}

// Frees the block even when it is marked in use, so every decoder must have ended before this
// runs.
void ReleaseKeptBlock(void*)
{
    MutexLock lock(s_KeptBlockLock);
    ZOLVA_FREE(kMemFile, s_KeptBlock);
    s_KeptBlock = nullptr;
    s_KeptBlockInUse = false;
}

RuntimeInitCallbacks::Registration s_KeptBlockCleanup(nullptr, ReleaseKeptBlock, 0);

const lzma_allocator s_DecoderAllocator = {AllocateForDecoder, FreeForDecoder, nullptr};

uint32_t ReadLittleEndian32(const uint8_t* p)
{
    // The bytes 00 00 10 00 give 0x100000, which is 1048576.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
} // namespace

CompressedFileStream::~CompressedFileStream()
{
    ReleaseDecoder();
}

void CompressedFileStream::ReleaseDecoder()
{
    // Clearing the pointer lets the destructor call this again after FinishCache. lzma_end comes
    // first because it frees the decoder's inner memory through the stream object.
    if (m_Decoder != nullptr)
    {
        lzma_end(static_cast<lzma_stream*>(m_Decoder));
        ZOLVA_DELETE(static_cast<lzma_stream*>(m_Decoder), kMemFile);
        m_Decoder = nullptr;
    }
    ZOLVA_FREE(kMemFile, m_Output);
    m_Output = nullptr;
}

bool CompressedFileStream::StartDecoder(const uint8_t* header)
{
    // liblzma reads the filter list up to the LZMA_VLI_UNKNOWN entry.
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_ret result = lzma_properties_decode(&filters[0], &s_DecoderAllocator, header, 5);
    // The dictionary size comes from the file and decides how much memory the decoder takes, so it
    // is capped; exactly 64 MiB still passes.
    if (result == LZMA_OK && static_cast<lzma_options_lzma*>(filters[0].options)->dict_size > kMaximumDictionarySize)
        result = LZMA_OPTIONS_ERROR;
    lzma_stream* decoder = nullptr;
    if (result == LZMA_OK)
    {
        decoder = ZOLVA_NEW(lzma_stream, kMemFile)();
        *decoder = LZMA_STREAM_INIT;
        decoder->allocator = &s_DecoderAllocator;
        // A raw decoder expects no header, so Feed reads the size field and skips the header
        // itself.
        result = lzma_raw_decoder(decoder, filters);
    }
    // lzma_properties_decode allocated the options with the same allocator. They are needed only
    // to set up the decoder, so they go on success and failure alike.
    FreeForDecoder(nullptr, filters[0].options);
    if (result != LZMA_OK)
    {
        if (decoder != nullptr)
        {
            lzma_end(decoder);
            ZOLVA_DELETE(decoder, kMemFile);
        }
        SetError(Format("Invalid Zolva Web File (Couldn't Decode LZMA Header, Error %d, props: %02x%02x%02x%02x%02x)", int(result),
                        header[0], header[1], header[2], header[3], header[4]));
        return false;
    }
    m_Decoder = decoder;
    return true;
}

void CompressedFileStream::Feed(const uint8_t* data, size_t size)
{
    if (IsAborted() || !GetError().empty())
        return;
    if (!m_DecoderStarted)
    {
        if (size < kLZMAHeaderSize)
        {
            SetError(Format("Invalid Zolva Web File (LZMA header to short, got %d, needed %d).", int(size), int(kLZMAHeaderSize)));
            return;
        }
        if (!StartDecoder(data))
            return;
        m_UncompressedSize = ReadLittleEndian32(data + 5);
        m_Output = static_cast<uint8_t*>(AllocateWithLabel(kOutputBufferSize, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
        if (m_Output == nullptr)
        {
            ReleaseDecoder();
            return;
        }
        data += kLZMAHeaderSize;
        size -= kLZMAHeaderSize;
        m_DecoderStarted = true;
    }
    // The decoder is null once FinishCache released it. An empty piece must not reach liblzma,
    // which answers repeated calls without progress with LZMA_BUF_ERROR, and the loop would take
    // that for a decompression failure.
    if (m_Decoder == nullptr || size == 0)
        return;

    lzma_stream* decoder = static_cast<lzma_stream*>(m_Decoder);
    decoder->next_in = data;
    decoder->avail_in = size;
    for (;;)
    {
        const uint64_t position = GetProcessedSize();
        // The cap stops output at the size the header declares, even without an end marker. For
        // 300000 bytes the rounds offer 262144, then 37856, then 0, which ends the loop.
        const size_t capacity = size_t(std::min<uint64_t>(kOutputBufferSize, m_UncompressedSize - position));
        if (capacity == 0)
            break;
        decoder->next_out = m_Output;
        decoder->avail_out = capacity;
        const lzma_ret result = lzma_code(decoder, LZMA_RUN);
        const size_t produced = capacity - decoder->avail_out;
        if (result != LZMA_OK && result != LZMA_STREAM_END)
        {
            SetError("Invalid Zolva Web File (Decompression Failure).");
            break;
        }
        if (produced == 0)
            break;
        WriteBlock(position, m_Output, produced);
        // Counted after the write, so each block lands where the one before it ended.
        AddProcessedSize(produced);
        // Out of input with room left over: the decoder has given all it can until more comes.
        if (!GetError().empty() || result == LZMA_STREAM_END || (decoder->avail_in == 0 && produced < capacity))
            break;
    }
}

bool CompressedFileStream::FinishCache()
{
    if (!FinishCompressedCache())
        return false;
    // Frees the decoder and output buffer early, which also makes the kept block available to
    // another stream. When finishing the cache fails they stay until the destructor.
    ReleaseDecoder();
    return true;
}
