#pragma once

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Utilities/GUID.h"

class Light;
class Material;
class Matrix4x4f;
struct Vector3f;

// What realtime GI must be told about: 128-bit SpookyHash values over exactly the light and
// environment state that changes GI results, recomputed every frame and compared with what the
// GI clients were last told. Held in memory only. Main thread.

// The light's type, its placement (quantised; a directional light's position is left out),
// range, spot angle, colour, intensity, bounce intensity and shadow type.
Hash128 ComputeLightHash(const Light& light);
// The scene's ambient lighting as GI sees it; (0, 0) when it gives no light.
Hash128 ComputeSceneEnvironmentHash();
Hash128 ComputeSkyboxEnvironmentHash(bool includeIntensity);
// The material's properties and the sun's direction.
Hash128 ComputeSkyboxMaterialHash(const Material* material);
// Order-independent over the saved properties (texture placements, not the textures), the
// lightmap flags and the keywords; (0, 0) for no material.
Hash128 ComputeMaterialPropertyHash(const Material* material);
// Elements (storage order) and components quantised to thousandths.
Hash128 ComputeQuantisedMatrixHash(const Matrix4x4f& matrix);
Hash128 ComputeQuantisedVectorHash(const Vector3f& vector);

// The scene's ambient colours with all four channels times the ambient intensity; black
// without render settings.
ColorRGBA GetAmbientSkyColorScaled();
ColorRGBA GetAmbientEquatorColorScaled();
ColorRGBA GetAmbientGroundColorScaled();
