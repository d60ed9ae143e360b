// Writes the seeds of NavTileFuzz into the folder given: tiles from the tile writer in this
// machine's byte order and in the other one.
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Navigation/NavMeshEndian.h"
#include "Runtime/Navigation/NavTileWriter.h"

namespace
{
// True only when every byte was written and the close succeeded, since buffered bytes may fail as
// late as that. The close stands first in the condition so that it also runs after a short write.
bool Write(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}
}

// Exits with 2 for a wrong argument count and with 1 at the first file that fails, leaving earlier
// files in place.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    NavTileSource flat = NavGridTileSource(0, 0, 4.0f, 2, 0.0f);
    NavTileSource holes = NavGridTileSource(-1, 2, 4.0f, 3, 0.5f, {false, true, false, false, false, true, false, false, false});
    holes.polys[0].area = 3;
    NavTileSource noTree = NavGridTileSource(1, 0, 4.0f, 1, 0.0f);
    noTree.buildTree = false;
    NavTileSource mixed;
    mixed.x = 0;
    mixed.y = 0;
    mixed.tileSize = 4.0f;
    // The pentagon is a 4 x 4 square with one corner cut off, which the triangle fills. They share
    // the edge between vertices 2 and 3, each walking it in the opposite direction.
    mixed.verts = {0, 0, 0, 0, 0, 4, 2, 0.2f, 4, 4, 0.2f, 2, 4, 0, 0, 4, 0.4f, 4};
    mixed.polys.resize(2);
    mixed.polys[0].verts = {0, 1, 2, 3, 4};
    mixed.polys[1].verts = {2, 5, 3};
    const std::pair<const char*, NavTileSource*> seeds[] = {{"grid-2x2", &flat}, {"grid-with-holes", &holes}, {"no-tree", &noTree}, {"pentagon-and-triangle", &mixed}};
    for (const auto& [name, source] : seeds)
    {
        std::vector<unsigned char> blob = WriteNavTile(*source);
        if (!Write(folder + "/" + name, blob))
            return 1;
        // The data is swapped before the header, whose fields are thus still in this machine's
        // order meanwhile.
        NavMeshDataSwapEndian(blob.data(), int(blob.size()));
        NavMeshHeaderSwapEndian(blob.data(), int(blob.size()));
        if (!Write(folder + "/" + name + "-swapped", blob))
            return 1;
    }
    return 0;
}
