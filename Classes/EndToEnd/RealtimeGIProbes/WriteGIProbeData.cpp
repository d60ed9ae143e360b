// Writes the realtime-GI probe scene's precomputed GI data into a bundle's data folder, with the
// tests' GI data file writer: probe set 0x60 (GUID (0x6060, 1), four probes) in the first scene's
// GI folder, "GI/mainData".
#include <cstdio>
#include <string>

#include "Runtime/Lighting/RealtimeGI/Tests/GIDataFileWriter.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: WriteGIProbeData <data folder>\n");
        return 2;
    }
    Hash128 probeSet;
    probeSet.bytes[0] = 0x60;
    WriteGIFixtureProbeSet(std::string(argv[1]) + "/GI/mainData", probeSet, GIKit::Guid{0x6060, 1}, 4);
    return 0;
}
