/*
 * Gives lightmap tests a renderer that can be created without drawing, and a round trip that feeds
 * one object's written fields into another's checked read. Source and target may be different
 * types, so a test can describe an older layout in the source and see how the target reads it.
 */
#pragma once

#include <vector>

#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"
#include "Runtime/Serialization/Tests/StreamWriteSupport.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

enum { kLightmapTestRendererClassID = 298 };

// A renderer component that draws nothing, for lightmap indices and realtime-GI lookups.
class LightmapTestRenderer : public Renderer
{
public:
    explicit LightmapTestRenderer(MemLabelId label) : Renderer(kRendererMesh, label) {}
    int GetClassIDVirtual() const override { return kLightmapTestRendererClassID; }
    bool Render(int, const ChannelAssigns&) override { return false; }
    uint32_t GetStaticBatchMeshID() const override { return staticBatchMeshID; }

    static void RegisterClass()
    {
        Object::RegisterClass(kLightmapTestRendererClassID, kRendererClassID, "LightmapTestRenderer",
                              sizeof(LightmapTestRenderer), &Object::ProduceHelper<LightmapTestRenderer>, false);
    }

    // Public so that a test can choose what GetStaticBatchMeshID answers.
    uint32_t staticBatchMeshID = 0;
};

// Reads target through the checked pass from what source's transfer writes, under the type name.
template<class Source, class Target>
void ReadChecked(Source& source, const char* typeName, Target& target)
{
    // The tree and the bytes come from the same source transfer, so they agree on the layout. Both
    // must be complete before the reader is made, and stay alive while it reads.
    TypeTree tree;
    TypeTreeBuilder builder(0, tree, &source, sizeof(source));
    builder.BeginTransfer("Base", typeName, &source, 0);
    source.Transfer(builder);
    builder.EndTransfer();
    std::vector<uint8_t> bytes = WriteFields(source);
    MemoryBlocks blocks(bytes, 64);
    MemoryCacherReadBlocks cacher = blocks.MakeCacher();
    CheckedReader reader(tree.Root(), 0, bytes.size(), 0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
    reader.BeginTransfer("Base", typeName, nullptr, true);
    target.TransferChecked(reader);
    reader.EndTransfer();
}
