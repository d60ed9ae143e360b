#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Math/Vector4.h"

class Camera;
class ParticleSystemParticles;
class ParticleSystemRenderer;
class VertexDeclaration;
struct ChannelAssigns;
struct ParticleRenderBuffers;

// The vertex of quad particles: position in view space, normal in world space, the particle's
// colour, the corner in the current sheet tile and, in the tangent channel, the corner in the
// next tile with the blend towards it. The layout of the static format of channel mask 143.
struct ParticleQuadVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv;
    Vector4f nextTileAndBlend;
};
static_assert(sizeof(ParticleQuadVertex) == 52, "particle quad vertices are packed");

// Position, normal, colour, texture coordinate 0 and tangent.
constexpr uint32_t kParticleQuadChannelMask = 143;

// What the quad generators share for one draw.
struct ParticleRenderParams
{
    // The device's view matrix V of the draw.
    Matrix4x4f view;
    // The camera's velocity rotated into view space.
    Vector3f cameraVelocity;
    const ParticleSystemRenderer* renderer;
    int tilesX;
    int tilesY;
    // The size limit at view depth z is sizeConstant + sizeSlope × z; a negative limit limits nothing.
    float sizeSlope;
    float sizeConstant;
    int tileCount;
    float inverseTilesX;
    float inverseTilesY;
    // View-space axes of the horizontal and vertical modes.
    Vector3f right;
    Vector3f up;
    bool usesSheet;
    // Share of the corner direction in each vertex normal, and the plane's normal scaled by the
    // share that stays facing (sin of the bend angle).
    float bend;
    Vector3f baseNormal;
};

// Fills params for a quad draw of renderer with view matrix V seen by camera (size limit from its
// near plane, its velocity); without a camera nothing is limited and the camera stands still.
void PrepareParticleRenderParams(ParticleRenderParams& params, const ParticleSystemRenderer& renderer, const Camera* camera,
                                 const Matrix4x4f& view, int tilesX, int tilesY, bool usesSheet);

// Writes four vertices per particle [from, to) of particles to out, placed by position matrix C (view ×
// simulation space), for the render mode's quads: billboards (0), stretched (1), horizontal and
// vertical (2, 3). buffers gives each particle's colour, size and sheet position.
void GenerateBillboardQuads(const ParticleRenderParams& params, const Matrix4x4f& positionMatrix,
                            const ParticleSystemParticles& particles, const ParticleRenderBuffers& buffers, size_t from, size_t to,
                            ParticleQuadVertex* out);
void GenerateStretchedQuads(const ParticleRenderParams& params, const Matrix4x4f& positionMatrix,
                            const ParticleSystemParticles& particles, const ParticleRenderBuffers& buffers, size_t from, size_t to,
                            ParticleQuadVertex* out);
void GenerateOrientedQuads(const ParticleRenderParams& params, const Matrix4x4f& positionMatrix,
                           const ParticleSystemParticles& particles, const ParticleRenderBuffers& buffers, size_t from, size_t to,
                           ParticleQuadVertex* out);
// The generator of renderMode 0 to 3.
void GenerateParticleQuads(int renderMode, const ParticleRenderParams& params, const Matrix4x4f& positionMatrix,
                           const ParticleSystemParticles& particles, const ParticleRenderBuffers& buffers, size_t from, size_t to,
                           ParticleQuadVertex* out);

// The device declaration of the particle quad format for the channels the pass reads.
VertexDeclaration* GetParticleQuadDeclaration(const ChannelAssigns& channels);

// Draws particles as quads of renderMode in chunks of at most 5333 from the device's dynamic
// buffer, each with an identity view (restoring the view matrix after it); a chunk that cannot be
// had skips the remaining particles.
void DrawParticleQuads(int renderMode, const ParticleRenderParams& params, const Matrix4x4f& positionMatrix,
                       const ParticleSystemParticles& particles, const ParticleRenderBuffers& buffers,
                       const ChannelAssigns& channels);

// Draws every particle as a copy of one of the renderer's cached meshes (chosen per particle by
// its seed), rotated about its axis, scaled by its size and tinted by its colour, in chunks whose
// indices fit 16 bits, with view matrix view and world matrix simulationSpace. Nothing without a
// cached mesh; a chunk that cannot be had ends the draw.
void DrawParticleMeshes(const ParticleSystemRenderer& renderer, const Matrix4x4f& view, const Matrix4x4f& simulationSpace,
                        const ParticleSystemParticles& particles, const ParticleRenderBuffers& buffers,
                        const ChannelAssigns& channels);

// Which of meshCount meshes a particle of this seed draws, by its own random value r.
int ChooseParticleMesh(uint32_t randomSeed, int meshCount);
// The first j of meshCount with j/m <= r <= (j+1)/m.
int ChooseParticleMeshForValue(float r, int meshCount);
