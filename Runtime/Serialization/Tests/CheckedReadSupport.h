/*
 * Runs one value through the checked read in memory: the source's own Transfer yields both the
 * type tree and the bytes, so the two agree, and the target is then read against that tree.
 */
#pragma once

#include <vector>

#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"
#include "Runtime/Serialization/Tests/StreamWriteSupport.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

// Reads target through the checked pass from what source's transfer writes, under the type name.
template<class Source, class Target>
void ReadChecked(Source& source, const char* typeName, Target& target)
{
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
    // The root has to be open before the target looks up its fields, since lookups go by name
    // among the open node's children.
    reader.BeginTransfer("Base", typeName, nullptr, true);
    target.TransferChecked(reader);
    reader.EndTransfer();
}
