#pragma once

#include <cstdint>

// The triangle lists of one terrain patch (17 x 17 vertices, vertex (x, z) = 17 * x + z) for each
// edge mask. Mask bit 0 is the edge x = 0, bit 1 x = 16, bit 2 z = 16, bit 3 z = 0; a set bit
// keeps the edge at full resolution, a clear one stitches it to a neighbour one level coarser
// (only its even vertices are used). Every triangle winds like (x, z), (x, z + 1), (x + 1, z + 1).

// The cached strip of the mask's low 4 bits, built on first request and kept until the runtime's
// clean-up; count receives its length. Main thread.
const uint16_t* GetPatchIndexList(uint32_t mask, uint32_t& count);
// A new triangle list of the mask ("VertexData" memory, freed by the caller with that label).
uint32_t* BuildPatchIndexList(uint32_t mask, uint32_t& count);

// The cache's start-up and clean-up, run by the runtime's initialisation callbacks.
void InitializePatchIndexLists(void*);
void CleanupPatchIndexLists(void*);
