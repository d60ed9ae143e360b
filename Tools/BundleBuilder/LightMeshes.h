#pragma once

#include "Tools/BundleBuilder/MeshSource.h"

// The built-in meshes deferred lights are drawn with, each a closed mesh whose front faces look
// outwards. The loops scale a point light's mesh by its range and a spot light's by its range along
// +z and by range / cotangent of half the spot angle across, so the meshes hold the unit shapes.

// The subdivided icosahedron of point lights that cover much of the screen: every face lies
// outside the unit sphere.
MeshSource MakeLightIcosphereSource();
// The icosahedron of point lights that cover little of the screen: its faces touch the unit
// sphere from outside.
MeshSource MakeLightIcosahedronSource();
// The pyramid of spot lights: its apex at the origin, its square base at z = 1 with corners at
// (±1, ±1, 1), so that it holds the cone x² + y² <= z² from z = 0 to 1.
MeshSource MakeLightPyramidSource();
