// Writes the realtime-GI terrain scene's precomputed GI data into a bundle's data folder, with the
// tests' GI data file writer: systems 0x41 and 0x42 (GUIDs (0x4141, 1) and (0x4242, 1), albedo and
// output 4 x 4 each) in the first scene's GI folder, "GI/mainData".
#include <cstdio>
#include <string>

#include "Runtime/Lighting/RealtimeGI/Tests/GIDataFileWriter.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: WriteGITerrainData <data folder>\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/GI/mainData";
    for (uint8_t chunk = 0; chunk < 2; ++chunk)
    {
        Hash128 system;
        system.bytes[0] = uint8_t(0x41 + chunk);
        WriteGIFixtureSystem(folder, system, 4, 4, {1, 2, 3, 4}, 2, 1, GIKit::Guid{0x4141u + 0x101u * chunk, 1});
    }
    return 0;
}
