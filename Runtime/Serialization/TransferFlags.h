#pragma once

#include <cstdint>

// Flag word of every transfer pass, fixed when the pass is created.
struct TransferFlags
{
    enum : uint32_t
    {
        None = 0,
        // Object references are stored as (file ID, path ID) relative to the file being read or written.
        FileReferences = 0x1,
        SkipFlaggedNodeIndices = 0x20,
        SerializedFileRead = 0x100,
        SwapEndian = 0x200,
        LayoutComparison = 0x2000,
        CloneObject = 0x4000,
        ReadFromFile = 0x800000,
        BuiltinResourceFile = 0x1000000,
        CollectGarbage = 0x2000000,
        CloneRead = 0x10000000
    };
};

// Per-field flag word, stored in the field's type-tree node.
struct TransferMetaFlags
{
    enum : uint32_t
    {
        None = 0,
        StrongReference = 0x40,
        NoIndex = 0x1000,
        AlignAfter = 0x4000,
        HasAlignedContent = 0x8000
    };
};
