#pragma once

#include <vector>

class GfxDevice;
class Material;
class RenderTexture;
class Texture;

// The passes that turn a rendered cube into a reflection: a blur down the mip chain, copies
// between the two textures of a probe's pair, and a blend into the probe's own texture. Each
// draws a quad per face with the "Hidden/CubeBlur", "Hidden/CubeCopy" or "Hidden/CubeBlend"
// built-in shader; their materials are made once and live until ReleaseCubeTextureMaterials.
// Main thread.

// One face drawn by ConvolveCube: a blur or a copy of mip `level` (fractional when resampling)
// of the source into mip `mip` of the destination.
struct CubeFacePass
{
    enum Kind
    {
        kBlur,
        kCopy
    };
    Kind kind;
    bool readsA;
    bool writesA;
    int mip;
    int face;
    float level;
    // The blur's texel size at the written mip.
    float texel;
};

// What ConvolveCube draws for textures of width `width` with `mipCount` mips: odd mips of the
// chain are blurred from A into B and even ones from B into A, beginning at firstMip and ending
// after lastMip (-1: the chain's end). The final call copies the chain's mips back and resamples
// B's mips at fractional levels into A's. result: whether the last face (5) was written at 1 x 1.
struct CubeConvolutionPlan
{
    std::vector<CubeFacePass> passes;
    bool trilinearB = false;
    bool result = false;
};
void PlanConvolveCube(int width, int mipCount, bool sameTexture, bool noCopy, int faceMask, int firstMip, int lastMip,
                      bool final, CubeConvolutionPlan& plan);

// Runs the plan on the textures: -1 when a texture or shader is missing, else the plan's result
// (A becomes trilinear when it is 1). Both textures are point-filtered first; the device's
// matrices are kept and a frame is begun when none is.
int ConvolveCube(RenderTexture* a, RenderTexture* b, bool noCopy, int faceMask, int firstMip, int lastMip, bool final);
// Writes every mip of destination as a blended with b by t (0..1); false without the shader.
bool BlendCubes(Texture* a, Texture* b, RenderTexture* destination, float t);
// Draws the material's first pass over face `face` of mip `mip` of target at depth z, each corner
// carrying its cube direction as a 3-component texture coordinate.
void RenderCubeFace(GfxDevice& device, Material& material, RenderTexture* target, int mip, int face, float z);
// Destroys the three materials.
void ReleaseCubeTextureMaterials();
