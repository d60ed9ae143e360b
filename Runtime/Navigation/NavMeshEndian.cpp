/*
 * Reverses the byte order of a navigation tile blob in place, first the header and then the arrays
 * behind it. The body step finds its arrays through the header's counts, so it runs only on a
 * header that is already native. Both steps check the blob before their first write, so a refusal
 * leaves the bytes as they were.
 */
#include "Runtime/Navigation/NavMeshEndian.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Navigation/NavTileCheck.h"

namespace
{
void Swap16(unsigned char* p)
{
    const unsigned char a = p[0];
    p[0] = p[1];
    p[1] = a;
}

void Swap32(unsigned char* p)
{
    unsigned char a = p[0];
    p[0] = p[3];
    p[3] = a;
    a = p[1];
    p[1] = p[2];
    p[2] = a;
}

void Swap32Run(unsigned char* p, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        Swap32(p + 4 * i);
}

void Swap16Run(unsigned char* p, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        Swap16(p + 2 * i);
}

uint32_t ReadWord(const unsigned char* p)
{
    uint32_t word;
    std::memcpy(&word, p, sizeof(word));
    return word;
}
}

bool NavMeshHeaderSwapEndian(unsigned char* blob, int blobSize)
{
    if (blob == nullptr || blobSize < int(sizeof(NavMeshTileHeader)))
        return false;
    const uint32_t magic = ReadWord(blob);
    const uint32_t version = ReadWord(blob + 4);
    const bool native = magic == kNavMeshMagic && version == kNavMeshVersion;
    const bool reversed = magic == 0x56414E44u && version == 0x10000000u;
    if (!native && !reversed)
        return false;
    // Both orders get here, so a header that was native comes out reversed.
    Swap32Run(blob, sizeof(NavMeshTileHeader) / 4);
    return true;
}

bool NavMeshDataSwapEndian(unsigned char* blob, int blobSize)
{
    if (NavCheckTileHeader(blob, blobSize) != kNavSuccess)
        return false;
    NavMeshTileHeader header;
    std::memcpy(&header, blob, sizeof(header));
    int64_t size = 0;
    // The exact size match bounds the loops below, whose offsets and counts come from the header.
    if (!NavTileBlobSize(header, size) || size != blobSize)
        return false;
    const NavTileLayout layout = NavTileLayoutOf(header);
    Swap32Run(blob + layout.verts, 3 * int64_t(header.vertCount));
    for (int i = 0; i < header.polyCount; ++i)
    {
        unsigned char* poly = blob + layout.polys + int64_t(sizeof(NavMeshPoly)) * i;
        // Twelve 16-bit values fill bytes 0 to 23, so the 32-bit word starts at byte 24.
        Swap16Run(poly, 12);
        Swap32(poly + 24);
    }
    for (int i = 0; i < header.detailMeshCount; ++i)
    {
        unsigned char* detail = blob + layout.detailMeshes + int64_t(sizeof(NavMeshPolyDetail)) * i;
        // Two words take bytes 0 to 7, two 16-bit values bytes 8 to 11.
        Swap32Run(detail, 2);
        Swap16Run(detail + 8, 2);
    }
    Swap32Run(blob + layout.detailVerts, 3 * int64_t(header.detailVertCount));
    Swap16Run(blob + layout.detailTris, 4 * int64_t(header.detailTriCount));
    for (int i = 0; i < header.bvNodeCount; ++i)
    {
        unsigned char* node = blob + layout.bvNodes + int64_t(sizeof(NavMeshBVNode)) * i;
        Swap16Run(node, 6);
        Swap32(node + 12);
    }
    return true;
}
