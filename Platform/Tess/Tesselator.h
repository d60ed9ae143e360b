#pragma once

// The 2D tessellator: splits closed contours into convex polygons.
//
// Implements: tessNewTess with the default allocator only, tessAddContour with 2-D points,
// tessTesselate with the odd or non-zero winding rule into convex polygons of at most polySize points
// (vertex size 2, normal (0, 0, 1) or none), tessGetVertices, tessGetVertexCount, tessGetElements,
// tessGetElementCount, tessDeleteTess. Not implemented: other winding rules, element types and
// vertex sizes (tessTesselate answers 0), custom allocators.
//
// Backed by GLU's tessellator: its triangles are merged across shared edges into convex
// polygons, so the pieces need not match those of other tessellators; they cover the same area.

typedef float TESSreal;
typedef int TESSindex;
typedef struct TESStesselator TESStesselator;
typedef struct TESSalloc TESSalloc;

enum TessWindingRule
{
    TESS_WINDING_ODD,
    TESS_WINDING_NONZERO
};

enum TessElementType
{
    TESS_POLYGONS
};

// Pads the index list of a polygon with fewer than polySize points.
#define TESS_UNDEF (~(TESSindex)0)

// A new tessellator; alloc must be null (the default allocator). Delete with tessDeleteTess.
TESStesselator* tessNewTess(TESSalloc* alloc);
void tessDeleteTess(TESStesselator* tess);

// Copies count points of size coordinates (size 2 only; others are ignored), each stride bytes
// after the previous, as one closed contour.
void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count);

// Tessellates every contour added so far. Answers 1 on success, 0 on failure or for an
// unsupported request; the results of a failure are empty. normal may be null.
int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize,
                  const TESSreal* normal);

// The output: vertexSize coordinates per vertex, and polySize vertex indices per element (padded
// with TESS_UNDEF). Valid until the next tessTesselate or tessDeleteTess.
int tessGetVertexCount(TESStesselator* tess);
const TESSreal* tessGetVertices(TESStesselator* tess);
int tessGetElementCount(TESStesselator* tess);
const TESSindex* tessGetElements(TESStesselator* tess);
