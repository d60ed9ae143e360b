// Writes the stored-texture fuzz target's seeds with the engine's own writer: 2D textures in an
// uncompressed, a block-compressed and an odd-sized ETC2 form with their mip chains, a cube map
// and a volume texture, each behind its choice byte. The picture seeds are the image decoders'
// corpus files behind the LoadImage choice.
// Usage: MakeStoredTextureFuzzCorpus <directory>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Textures/Fuzz/StoredTextureFuzzSupport.h"

using namespace StoredTextureFuzz;

namespace
{
bool WriteSeed(const std::string& path, Choice choice, Object& object)
{
    BlockMemoryCacheWriter memory(kMemSerialization);
    NativeStreamWriter writer(0);
    writer.GetCacheWriter().InitWrite(memory);
    object.TransferWrite(writer);
    writer.GetCacheWriter().CompleteWriting();
    std::vector<uint8_t> bytes(1, uint8_t(choice));
    for (size_t offset = 0; offset < memory.GetFileLength(); offset += BlockMemoryCacheWriter::kBlockSize)
    {
        const uint8_t* block = memory.GetCacheBlocks()[offset / BlockMemoryCacheWriter::kBlockSize];
        const size_t count = std::min<size_t>(BlockMemoryCacheWriter::kBlockSize, memory.GetFileLength() - offset);
        bytes.insert(bytes.end(), block, block + count);
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    const bool written = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file != nullptr)
        std::fclose(file);
    if (!written)
        std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
    return written;
}

bool Write2D(const std::string& path, Choice choice, int side, int format, int imageCount)
{
    auto* texture = static_cast<Texture2D*>(Produce(ClassIDOf(choice)));
    const bool written = texture->InitTexture(side, side, format, kTexInitMipMaps, imageCount) && WriteSeed(path, choice, *texture);
    DestroySingleObject(texture);
    return written;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "Usage: MakeStoredTextureFuzzCorpus <directory>\n");
        return 2;
    }
    Start();
    const std::string folder = argv[1];
    bool written = Write2D(folder + "/texture2d-rgba32-8", kStoredTexture2D, 8, kTexFormatRGBA32, 1) &&
                   Write2D(folder + "/texture2d-dxt5-8", kStoredTexture2D, 8, kTexFormatDXT5, 1) &&
                   Write2D(folder + "/texture2d-etc2-20", kStoredTexture2D, 20, kTexFormatETC2_RGB, 1) &&
                   Write2D(folder + "/cubemap-rgba32-4", kStoredCubemap, 4, kTexFormatRGBA32, 6);
    auto* volume = static_cast<Texture3D*>(Produce(kTexture3DClassID));
    written = written && volume->InitTexture(4, 4, 4, kTexFormatRGBA32, true) && WriteSeed(folder + "/texture3d-rgba32-4", kStoredTexture3D, *volume);
    DestroySingleObject(volume);
    return written ? 0 : 1;
}
