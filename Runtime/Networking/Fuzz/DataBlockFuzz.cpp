// Feeds arbitrary bytes to the reader of the cloud data blocks saved between runs: the input is
// a block's "s" (its header) and "e" (its events, a line each) in its folder, read back through a
// buffer of a size the input picks, as the dispatcher reads a saved block at start-up; what loads
// becomes the body of a request.
//
// Input: one byte of the buffer's size, then the "s" file, a zero byte and the "e" file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Fuzz/FuzzFiles.h"
#include "Runtime/Networking/CloudServices/CloudServiceHandlerConfig.h"
#include "Runtime/Networking/CloudServices/DataBlock.h"

using ZolvaEngine::CloudWebService::DataBlock;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    StartFuzzRuntimeOnce();
    size_t split = 1;
    while (split < size && data[split] != 0)
        ++split;
    const std::filesystem::path block = FuzzScratchFolder() / "block";
    WriteFuzzFile(block / "s", data + 1, split - 1);
    const size_t events = split < size ? split + 1 : size;
    WriteFuzzFile(block / "e", data + events, size - events);

    std::vector<char> buffer(size_t(data[0]) + 1);
    DataBlock loaded;
    loaded.folder = FuzzScratchFolder().string();
    if (loaded.Load("block", buffer.data(), buffer.size()))
    {
        uint32_t flagged = 0;
        loaded.BuildRequestBody(loaded.GetEventCount(), CloudServiceHandlerConfig(), flagged);
        loaded.RemoveFirstEvents(1);
    }
    return 0;
}
