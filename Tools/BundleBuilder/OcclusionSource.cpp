/*
 * Checks the blocks of an occlusion document and feeds them to an OcclusionKitBuilder, whose
 * result becomes the output bytes. ReadOcclusionSource goes over the blocks twice, cells first and
 * then objects and gates, since a cell index can be checked only once the number of cells is
 * known. Both passes parse a block through ReadEntry, and the first failure ends the read with a
 * message that carries its line.
 */
#include "Tools/BundleBuilder/OcclusionSource.h"

#include "Platform/OcclusionKit/OcclusionKitBuilder.h"
#include "Tools/BundleBuilder/SourceNumbers.h"

namespace
{
bool FailIn(const SourceDocument& document, int line, const std::string& message, std::string& error)
{
    error = SourceError(document.path, line, message);
    return false;
}

// The fields of one cell, object or gate block. cellCount and the two flags, not the -1 defaults,
// tell ReadEntry whether a field was given.
struct Entry
{
    OcclusionKitBox box{};
    bool hasBox = false;
    float cells[2] = {-1.0f, -1.0f};
    size_t cellCount = 0;
    float user = -1.0f;
    bool hasUser = false;
};

// A whole number 0 to limit - 1 held in a float the numbers reader gave.
bool IsIndex(float value, size_t limit)
{
    // The range test comes before the conversion to int, so only values below limit are converted;
    // NaN fails the first comparison, and a limit of 0 rejects everything.
    return value >= 0.0f && value < float(limit) && value == float(int(value));
}

// Fields may come in any order, and a repeated one replaces the earlier value. Required fields are
// therefore checked after the loop, against the block's line, while a bad field is reported at its
// own.
bool ReadEntry(const SourceDocument& document, const SourceBlock& block, Entry& entry, std::string& error)
{
    const bool gate = block.keyword == "gate";
    for (const SourceField& field : block.fields)
    {
        std::string message;
        if (field.name == "box")
        {
            float numbers[6];
            if (ReadSourceNumbers(field, 6, 6, numbers, message) != 6)
                return FailIn(document, field.line, message, error);
            for (int axis = 0; axis < 3; ++axis)
            {
                // Equal values pass, so a box may be flat along an axis.
                if (numbers[axis] > numbers[axis + 3])
                    return FailIn(document, field.line, "'box' gives (min x, min y, min z, max x, max y, max z) with each minimum at most its maximum", error);
                entry.box.min[axis] = numbers[axis];
                entry.box.max[axis] = numbers[axis + 3];
            }
            entry.hasBox = true;
        }
        else if (field.name == (gate ? "cells" : "cell") && block.keyword != "cell")
        {
            // Stores 1 for an object and 2 for a gate, which is how many indices the caller later
            // checks.
            entry.cellCount = ReadSourceNumbers(field, gate ? 2 : 1, gate ? 2 : 1, entry.cells, message);
            if (entry.cellCount == 0)
                return FailIn(document, field.line, message, error);
        }
        else if (field.name == "user" && block.keyword != "cell")
        {
            if (ReadSourceNumbers(field, 1, 1, &entry.user, message) != 1)
                return FailIn(document, field.line, message, error);
            // Written as a negated comparison so that NaN is refused along with negative numbers.
            if (!(entry.user >= 0.0f) || entry.user != float(int(entry.user)))
                return FailIn(document, field.line, "'user' takes a whole number of 0 or more", error);
            entry.hasUser = true;
        }
        else
            return FailIn(document, field.line, "a " + block.keyword + " block has no field '" + field.name + "'", error);
    }
    if (!entry.hasBox)
        return FailIn(document, block.line, "a " + block.keyword + " gives its box = (min x, min y, min z, max x, max y, max z)", error);
    if (block.keyword != "cell" && (entry.cellCount == 0 || !entry.hasUser))
        return FailIn(document, block.line,
                      gate ? "a gate gives the two cells it joins, cells = (a, b), and its user id" : "an object gives its cell and its user id",
                      error);
    return true;
}
} // namespace

bool ReadOcclusionSource(const SourceDocument& document, std::vector<uint8_t>& data, std::string& error)
{
    OcclusionKitBuilder builder;
    size_t cellCount = 0;
    // Cells first: objects and gates name them by index, whatever the order of the blocks.
    for (const SourceBlock& block : document.blocks)
    {
        if (block.keyword != "cell")
            continue;
        Entry entry;
        if (!ReadEntry(document, block, entry, error))
            return false;
        // A cell's index is its position among the cell blocks alone, so reordering those blocks
        // changes what objects and gates refer to.
        builder.AddCell(entry.box);
        ++cellCount;
    }
    for (const SourceBlock& block : document.blocks)
    {
        if (block.keyword == "cell")
            continue;
        if (block.keyword != "object" && block.keyword != "gate")
            return FailIn(document, block.line, "unknown block '" + block.keyword + "' (an occlusion file holds cell, object and gate blocks)", error);
        Entry entry;
        if (!ReadEntry(document, block, entry, error))
            return false;
        for (size_t i = 0; i < entry.cellCount; ++i)
        {
            // With 3 cells, 0, 1 and 2 pass while 3 and 1.5 fail.
            if (!IsIndex(entry.cells[i], cellCount))
                return FailIn(document, block.line, "a cell index names one of the " + std::to_string(cellCount) + " cells", error);
        }
        if (block.keyword == "object")
            builder.AddObject(entry.box, int(entry.cells[0]), int(entry.user));
        else
            builder.AddGate(int(entry.cells[0]), int(entry.cells[1]), entry.box, int(entry.user));
    }
    // Reached only when every block was accepted; on failure data keeps its earlier contents.
    data = builder.Build();
    return true;
}
