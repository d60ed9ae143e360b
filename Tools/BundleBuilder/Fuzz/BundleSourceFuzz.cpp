// Feeds arbitrary bytes to the bundle builder as one of its readable sources: the text is parsed
// as a document; what parses is drawn as a drawing, synthesized as a sound script and read block
// by block as meshes, as the builder does with a source of each kind.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Tools/BundleBuilder/BundleSource.h"
#include "Tools/BundleBuilder/DrawingSource.h"
#include "Tools/BundleBuilder/MeshSource.h"
#include "Tools/BundleBuilder/SoundSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SourceDocument document;
    std::string error;
    if (!ParseSourceDocument("fuzz.source", std::string(reinterpret_cast<const char*>(data), size), document, error))
        return 0;
    DrawnPicture picture;
    DrawPicture(document, picture, error);
    SynthesizedSound sound;
    SynthesizeSound(document, sound, error);
    for (const SourceBlock& block : document.blocks)
    {
        MeshSource mesh;
        SourceBlock rest;
        int errorLine = 0;
        ReadMeshSource(block, mesh, rest, error, errorLine);
    }
    return 0;
}
