// A compressed streamed web file of 64 MiB of files, fed in 16 KiB pieces through a web stream
// that keeps its files in memory, until it has finished; against liblzma alone decoding the same
// body into one reused 256 KiB buffer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <lzma.h>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/Networking/Tests/WebStreamWriter.h"
#include "Runtime/Networking/WebStreams/WebStream.h"

namespace
{
const size_t kFileCount = 64;
// 1 MiB each, which makes 64 MiB with the 64 files.
const size_t kFileSize = 1 << 20;
const size_t kPiece = 16384;

struct StreamedFile
{
    std::vector<uint8_t> file;
    // Where the compressed body starts in the file, just past the header that only the web stream
    // reads.
    size_t bodyOffset = 0;
    size_t uncompressedSize = 0;
};

// Text-like bytes that compress about as well as typical level data.
std::vector<uint8_t> FileBytes(uint32_t seed)
{
    std::vector<uint8_t> bytes(kFileSize);
    // Each file has its own seed, so the files are not copies of one another; the arithmetic wraps
    // at 32 bits, and every run gets the same bytes.
    uint32_t state = seed * 2654435761u + 7;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        state = state * 1664525u + 1013904223u;
        // The top four bits choose: 0 to 9 give a letter, 10 to 15 a byte that depends only on the
        // position. With a top byte of 87 the top four bits are 5, and 87 % 26 = 9 gives 'j'; with
        // a top byte of 192 they are 12, and position 33 gives '!'.
        bytes[i] = (state >> 28) < 10 ? uint8_t('a' + (state >> 24) % 26) : uint8_t(' ' + i % 16);
    }
    return bytes;
}

const StreamedFile& TheFile()
{
    static const StreamedFile streamed = [] {
        using namespace WebStreamFiles;
        std::vector<StreamFile> files;
        for (size_t i = 0; i < kFileCount; ++i)
            files.push_back({"CAB-bench/file" + std::to_string(i), FileBytes(uint32_t(i))});
        const std::vector<uint8_t> body = BuildBody(files);
        HeaderOptions options;
        options.compressed = true;
        options.levels = {{1, uint32_t(body.size())}};
        options.levelsBeforeStreaming = 1;
        StreamedFile result;
        result.file = BuildWebStreamFromBody(CompressBody(body, 1, 8u << 20), options);
        // The header is built again just for its length, with the same options so that it matches
        // the one in the file.
        result.bodyOffset = BuildHeader(options, 0).size();
        result.uncompressedSize = body.size();
        return result;
    }();
    return streamed;
}

void WebStreamToFinished(benchmark::State& state)
{
    const StreamedFile& streamed = TheFile();
    for (auto _ : state)
    {
        WebStream* stream = ZOLVA_NEW(WebStream, kMemFile)(nullptr, 0, 0, 0);
        stream->Retain();
        for (size_t at = 0; at < streamed.file.size(); at += kPiece)
        {
            // The last piece may be short, and it alone is marked as the end: 40000 bytes would go
            // in as 16384, 16384 and 7232, and only the third reaches the full size.
            const size_t count = std::min(kPiece, streamed.file.size() - at);
            stream->Feed(streamed.file.data() + at, count, at + count == streamed.file.size());
        }
        // The outcome is read only after this call, as having fed the last piece does not mean
        // that all of it is decoded.
        stream->FinishDecompression();
        if (!stream->IsFinished() || stream->IsFailed())
            state.SkipWithError(stream->GetError().c_str());
        // Freeing the stream and the files it holds in memory is left out of the time.
        state.PauseTiming();
        stream->Release();
        state.ResumeTiming();
    }
    // Both benchmarks count uncompressed bytes, so their rates can be compared directly.
    state.SetBytesProcessed(int64_t(state.iterations() * streamed.uncompressedSize));
}

void LiblzmaAlone(benchmark::State& state)
{
    const StreamedFile& streamed = TheFile();
    const uint8_t* body = streamed.file.data() + streamed.bodyOffset;
    std::vector<uint8_t> output(262144);
    for (auto _ : state)
    {
        lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
        // The body opens with the 5 property bytes of the LZMA format. The options decoded from
        // them are allocated by liblzma and belong to the caller, who frees them once the decoder
        // is set up.
        lzma_properties_decode(&filters[0], nullptr, body, 5);
        lzma_stream decoder = LZMA_STREAM_INIT;
        lzma_raw_decoder(&decoder, filters);
        free(filters[0].options);
        // Skips the 5 property bytes and the 8 bytes of the uncompressed size, which a raw decoder
        // does not expect.
        decoder.next_in = body + 13;
        decoder.avail_in = streamed.file.size() - streamed.bodyOffset - 13;
        size_t decoded = 0;
        while (decoded < streamed.uncompressedSize)
        {
            decoder.next_out = output.data();
            // The last round offers only the bytes still due, since the loop ends on the known
            // size and not on an end marker.
            decoder.avail_out = std::min(output.size(), streamed.uncompressedSize - decoded);
            const size_t capacity = decoder.avail_out;
            const lzma_ret result = lzma_code(&decoder, LZMA_RUN);
            if (result != LZMA_OK && result != LZMA_STREAM_END)
            {
                fprintf(stderr, "lzma %d at %zu\n", int(result), decoded);
                // Leaves the count short, which the check after the loop reports as an error.
                break;
            }
            decoded += capacity - decoder.avail_out;
            benchmark::DoNotOptimize(output.data());
        }
        lzma_end(&decoder);
        if (decoded != streamed.uncompressedSize)
            state.SkipWithError("liblzma stopped early");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * streamed.uncompressedSize));
}
} // namespace

// Wall-clock time, because the default CPU time covers the main thread alone and would miss work
// done on others.
BENCHMARK(LiblzmaAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WebStreamToFinished)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    Thread::InitMainThreadID();
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    CreateFileSystem();
    // Built once the memory and file systems are up, and before any timing starts.
    TheFile();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroyFileSystem();
    RuntimeInitCallbacks::ExecuteCleanup();
    return 0;
}
