#pragma once

#include <cstddef>
#include <vector>

class ProceduralMaterial;
class ProceduralTexture;
struct SubstanceInput;
namespace ProceduralKit
{
struct LinkerHandle;
struct RenderContext;
}

// Linking procedural materials: a batch of materials is linked by the kit into one block of
// linked data and one render handle that every linked material of the batch shares. Runs on the
// procedural thread, one batch at a time (the UID-collision callback reads which material is
// being linked).

// The render context handles are made in; the procedural system sets it while it lives (null:
// every handle creation fails).
void SetProceduralRenderContext(ProceduralKit::RenderContext* context);
ProceduralKit::RenderContext* GetProceduralRenderContext();

// Afterwards every listed material that was not skipped (broken already, or loading behaviour 3)
// holds the batch's linked data or is broken; every failure is logged.
void LinkProceduralMaterials(const std::vector<ProceduralMaterial*>& materials);

// Turns each texture's output into the format and channel layout the texture needs; 0 or the
// kit's error code.
int ShuffleOutputs(ProceduralKit::LinkerHandle* handle, const std::vector<ProceduralTexture*>& textures,
                   std::vector<SubstanceInput>& inputs);

// Allocations made for the kit, under the procedural memory label; null (logged) when memory is out.
void* AllocateForProceduralKit(size_t size, size_t alignment);
void FreeForProceduralKit(void* pointer);
