#pragma once

#include <cstdint>

class Material;
class Shader;
struct RenderObjectData;

// The key of the applied material pass, shared by every render loop: while it stays the same,
// consecutive draws reuse the applied pass and may batch.
struct MaterialPassState
{
    const Material* material = nullptr;
    const Shader* shader = nullptr;
    // The hash of the renderer's own property block; 0 without one. Renderers whose blocks hold
    // the same values (sprites of one texture) keep one state and stay batchable.
    uint32_t propertyBlockID = 0;
    // -1 while unresolved.
    int subShaderIndex = -1;
    bool oddNegativeScale = false;
    float lodFade = 0.0f;
    uint32_t lightmapIndices = 0;

    // The state a record draws with: its material, shader, subshader (-1 while unresolved) and
    // negative-scale bit, its renderer's property block and its node's LOD fade.
    static MaterialPassState FromRenderObject(const RenderObjectData& record);
};

// True when a new pass must be applied: material, shader, subshader, property block or
// negative-scale bit differ; or the LOD fades differ in sign, by more than 1e-6 when negative, or
// in sixteenths otherwise; or, all those equal, the lightmap indices differ.
bool MaterialPassStatesDiffer(const MaterialPassState& a, const MaterialPassState& b);
