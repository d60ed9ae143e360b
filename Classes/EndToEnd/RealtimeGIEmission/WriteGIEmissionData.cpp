// Writes the realtime-GI emission scene's precomputed GI data into a bundle's data folder, with
// the tests' GI data file writer: system 0x21 (GUID (0x5150, 1), albedo and output 4 x 4) in the
// first scene's GI folder, "GI/mainData", whose albedo workspace places instance 0x31 (the quad)
// over the whole albedo texture.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/GIKit/GIKitInputs.h"
#include "Runtime/Lighting/RealtimeGI/Tests/GIDataFileWriter.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: WriteGIEmissionData <data folder>\n");
        return 2;
    }
    GIKit::InstanceRectangle quad;
    quad.instance = GIKit::Guid{0x31, 0};
    quad.width = 4;
    quad.height = 4;
    std::vector<uint8_t> materials(sizeof(quad));
    memcpy(materials.data(), &quad, sizeof(quad));
    Hash128 system;
    system.bytes[0] = 0x21;
    WriteGIFixtureSystem(std::string(argv[1]) + "/GI/mainData", system, 4, 4, materials, 2, 1, GIKit::Guid{0x5150, 1});
    return 0;
}
