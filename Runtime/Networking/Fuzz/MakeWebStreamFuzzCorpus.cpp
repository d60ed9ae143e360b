// Writes the seeds of WebStreamFuzz into the folder given: streamed web files from the tests'
// writer, compressed and stored, each behind its choice byte.
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Networking/Tests/WebStreamWriter.h"

using namespace WebStreamFiles;

namespace
{
// Puts the choice byte in front of the file, the layout WebStreamFuzz reads. An existing seed of
// the same name is replaced, and the folder must already exist.
bool WriteSeed(const std::string& folder, const char* name, uint8_t choice, const std::vector<uint8_t>& file)
{
    FILE* out = fopen((folder + "/" + name).c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = fwrite(&choice, 1, 1, out) == 1 && fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose comes first so that the file is closed even after a short write; its result counts
    // because buffered bytes may fail to reach the disk only then.
    return fclose(out) == 0 && written;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<StreamFile> files = {
        {"CAB-seed", std::vector<uint8_t>(40, 'a')},
        {"CAB-seed.resS", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"sub/../other/file.txt", {'x', 'y'}},
    };
    HeaderOptions stored;
    stored.levels = {{1, 60}, {2, 120}};
    stored.levelsBeforeStreaming = 1;
    HeaderOptions compressed = stored;
    compressed.compressed = true;
    HeaderOptions version1 = stored;
    version1.version = 1;
    // The choice bytes vary target and piece size: 0x02 feeds memory in pieces of 64 bytes, 0x01
    // the cache in pieces of 16, 0x04 memory in pieces of 256, and 0x13 the cache in pieces of 64
    // with an expected CRC of 1. The first seed that cannot be written stops the rest, and the
    // exit code becomes 1.
    bool ok = WriteSeed(folder, "stored-memory", 0x02, BuildWebStream(files, stored)) &&
              WriteSeed(folder, "stored-cache", 0x01, BuildWebStream(files, stored)) &&
              WriteSeed(folder, "compressed-memory", 0x00, BuildWebStream(files, compressed)) &&
              WriteSeed(folder, "compressed-cache-crc", 0x13, BuildWebStream(files, compressed)) &&
              WriteSeed(folder, "stored-version1", 0x04, BuildWebStream(files, version1));
    // A directory whose ranges overlap, and one whose entry ends past the body.
    const std::vector<uint8_t> overlapping = BuildBody({{"a", 40, 30}, {"b", 45, 10}, {"c", 50, 40}}, std::vector<uint8_t>(60, 'z'));
    ok = ok && WriteSeed(folder, "stored-overlapping", 0x02, BuildWebStreamFromBody(overlapping, stored));
    ok = ok && WriteSeed(folder, "compressed-overlapping", 0x00, BuildWebStreamFromBody(CompressBody(overlapping), compressed));
    // 20 and 0xFFFFFFF0 add up to 4 in 32 bits, so a bounds check that let the sum wrap would
    // accept this entry.
    const std::vector<uint8_t> past = BuildBody({{"a", 20, 0xFFFFFFF0u}}, std::vector<uint8_t>(10, 'z'));
    ok = ok && WriteSeed(folder, "stored-past-the-body", 0x02, BuildWebStreamFromBody(past, stored));
    return ok ? 0 : 1;
}
