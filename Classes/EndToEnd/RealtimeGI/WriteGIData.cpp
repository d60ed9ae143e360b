// Writes the realtime-GI end-to-end scene's precomputed GI data into a bundle's data folder, with
// the tests' GI data file writer: system 0x21 (GUID (0x5150, 1), albedo and output 4 x 4) in the
// first scene's GI folder, "GI/mainData".
#include <cstdio>
#include <string>

#include "Runtime/Lighting/RealtimeGI/Tests/GIDataFileWriter.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: WriteGIData <data folder>\n");
        return 2;
    }
    Hash128 system;
    system.bytes[0] = 0x21;
    WriteGIFixtureSystem(std::string(argv[1]) + "/GI/mainData", system, 4, 4, {1, 2, 3, 4}, 2, 1, GIKit::Guid{0x5150, 1});
    return 0;
}
