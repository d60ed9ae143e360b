// Replays a fuzz target's corpus without libFuzzer: every file named on the command line, and every
// file in every folder named, goes once through LLVMFuzzerTestOneInput, in name order. The normal
// build links each harness with this driver, so the harnesses always compile and their corpora run
// as ordinary tests; a finding ends the process as it would under libFuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace
{
// Each input gets a buffer of exactly its size, so that the sanitizers see a read past its end.
bool Replay(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        fprintf(stderr, "%s: cannot be read\n", path.c_str());
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::unique_ptr<uint8_t[]> input(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), input.get());
    LLVMFuzzerTestOneInput(input.get(), bytes.size());
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i)
    {
        std::error_code error;
        const std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path, error))
        {
            for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(path, error))
            {
                if (entry.is_regular_file())
                    inputs.push_back(entry.path());
            }
        }
        else if (std::filesystem::is_regular_file(path, error))
            inputs.push_back(path);
        else
        {
            fprintf(stderr, "%s: no such file or folder\n", argv[i]);
            return 1;
        }
    }
    // An empty corpus would make the replay pass without running anything.
    if (inputs.empty())
    {
        fprintf(stderr, "usage: %s FILE_OR_FOLDER... (at least one input)\n", argv[0]);
        return 1;
    }
    std::sort(inputs.begin(), inputs.end());
    for (const std::filesystem::path& input : inputs)
    {
        if (!Replay(input))
            return 1;
    }
    printf("%zu inputs replayed\n", inputs.size());
    return 0;
}
