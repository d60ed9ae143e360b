#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "Runtime/Shaders/Procedural/ProceduralTexture.h"

struct Hash128;

// Generated outputs of materials that load from the cache (loading behaviours 4 and 5), kept in the
// current download cache: one entry folder per material named by its hash, one "%u.cache" file per
// output named by its package UID (the 16-byte output record, the pixel size, the pixels), listed
// in the folder's "__info". A file that does not fit is a miss: deleted, and its output generated.
// Procedural thread, one call at a time.

using ProceduralOutputs = std::map<ProceduralTexture*, ProceduralOutputRecord>;

// The 16 hash bytes as unsigned decimal numbers, one after the other.
std::string GetProceduralCacheKey(const Hash128& hash);

// Reads what the cache holds of the material's outputs into outputs (pixels allocated for the
// kit), their package UIDs into loaded; true when every output came from the cache.
bool LoadOutputsFromCache(ProceduralMaterial& material, std::set<uint32_t>& loaded, ProceduralOutputs& outputs);

// Writes the outputs not loaded from the cache, once per material (the outputs-cached flag).
void SaveOutputsToCache(ProceduralMaterial& material, const ProceduralOutputs& outputs, const std::set<uint32_t>& loaded);
