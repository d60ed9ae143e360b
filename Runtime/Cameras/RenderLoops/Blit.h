#pragma once

class Material;
class RenderTexture;
class Texture;
struct ShaderGlobalState;

// Full-target blits for command buffers, cube-map rendering and the deferred loops: a unit quad in
// a 0..1 orthographic projection drawn with a material's pass. Main thread, on the current device.

// Draws from source (null: the material's own textures) into destination (null: the back buffer)
// with the material's pass, or every pass in order for pass -1. The destination is made active
// first when setDestination is given or the active target is multisampled. A source with a
// negative vertical texel size is sampled flipped. A pass out of range is an error naming the
// material and its pass count; nothing is drawn. The device matrices are restored afterwards.
void BlitWithMaterial(Texture* source, RenderTexture* destination, Material& material, int pass, bool setDestination,
                      int cubeFace, ShaderGlobalState& passState);

// Copies source into destination with every pass of the "Hidden/BlitCopy" material (nothing, with
// its error, when that shader is missing); without a source, grabs the active target's current
// camera rectangle (the destination's size without a camera) into destination.
void BlitCopy(Texture* source, RenderTexture* destination, ShaderGlobalState& passState);

// The "Hidden/BlitCopy" material, made once from the shader the script mapper names, else the
// built-in one; null with the error "Unable to use Blit. Shader is not yet initialized!" on each
// call while neither is there.
Material* GetBlitCopyMaterial();

// Makes destination's surfaces (the back buffer's for null; inside an image filter the chain's
// destination keeps the scene depth) the active targets at the cube face.
void SetBlitDestination(RenderTexture* destination, unsigned flags, int cubeFace);
