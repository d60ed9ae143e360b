#pragma once

struct AABB;
class Material;
class Object;
class Renderer;
class Texture;

// The GI visualisation's drawing, while a camera renders: one GI texture of a selected object in
// a framed rectangle at the bottom left of the screen with the object's lightmap charts drawn as
// a wireframe over it, and the object's bounds as a wire box. Through the device's immediate
// mode and three debug materials ("Unlit/Color", "Hidden/GIDebug/TextureUV",
// "Hidden/GIDebug/UV1sAsPositions"), each made on first use and kept for the run; a part whose
// shader is missing is not drawn. Main thread only.

// lightmapKind: 0 static, 1 realtime. scale > 0 fits the overlay to the screen (white frame, and
// the object's charts over it); otherwise it is drawn at the texture's own size (orange frame).
// Nothing without a texture. The viewport and the view, world and projection matrices are put
// back afterwards.
void DrawGITextureOverlay(Texture* texture, int lightmapKind, Object* object, int dataKind, float scale);
// The box, grown by 1% of its extent, as lines in world space.
void DrawGIBounds(const AABB& bounds);
// Every material slot's sub-mesh of the renderer in wireframe at its lightmap UVs of the kind
// (-1 draws nothing).
void DrawRendererCharts(int lightmapKind, Renderer& renderer);
// Sets the device's built-in "zolva_LightmapST" and "zolva_DynamicLightmapST" to the value.
void SetLightmapScaleOffsetBuiltins(const float (&scaleOffset)[4]);
// A debug material of the named shader (hide flags 61), or null when no such shader exists.
Material* CreateDebugMaterial(const char* shaderName);
// The drawing's material of one of the three debug shaders: made on first use and kept for the
// run; null while its shader cannot be found.
Material* GetGIDebugMaterial(const char* shaderName);
