#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

// One attribute record per vertex for welding: word 0 is a float compared within 1e-6, words 4 to
// 7 are compared bit for bit, words 1 to 3 only move with their vertex.
struct WeldAttributes
{
    uint32_t words[8];
};

// Welds the vertices of a triangle list that share a position (and, with attribute records, a
// matching record): each later duplicate maps to the most recently kept vertex that matches, the
// kept vertices (and records) are compacted in place, and the indices renumbered. remap gets the
// new number of every old vertex. False when nothing merged (arrays unchanged, remap the identity)
// and when the input cannot be welded: more than 65,536 vertices, an index past the vertices, or
// a record array whose size is neither 0 nor the vertex count (nothing changes then either).
bool MergeDuplicateVertices(dynamic_array<Vector3f>& vertices, dynamic_array<WeldAttributes>& attributes,
                            dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap);
bool MergeDuplicateVertexPositions(dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap);
