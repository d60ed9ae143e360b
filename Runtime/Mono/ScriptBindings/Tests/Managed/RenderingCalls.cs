using System;
using ZolvaEngine;
using ZolvaEngine.Rendering;
using ZolvaEngine.Sprites;
using Object = ZolvaEngine.Object;

namespace BindingsTests
{
    // Spherical harmonics through their managed members.
    public static class HarmonicsCalls
    {
        public static SphericalHarmonicsL2 Set(int rgb, int coefficient, float value)
        {
            SphericalHarmonicsL2 sh = new SphericalHarmonicsL2();
            sh[rgb, coefficient] = value;
            return sh;
        }

        public static float Get(SphericalHarmonicsL2 sh, int rgb, int coefficient)
        {
            return sh[rgb, coefficient];
        }

        public static SphericalHarmonicsL2 Directional(Vector3 direction, Color color, float intensity)
        {
            SphericalHarmonicsL2 sh = new SphericalHarmonicsL2();
            sh.AddDirectionalLight(direction, color, intensity);
            return sh;
        }

        public static bool Same(SphericalHarmonicsL2 a, SphericalHarmonicsL2 b) { return a == b; }
        public static bool Different(SphericalHarmonicsL2 a, SphericalHarmonicsL2 b) { return a != b; }
        public static bool BoxedEquals(SphericalHarmonicsL2 a, SphericalHarmonicsL2 b) { return a.Equals((object)b); }
        public static bool EqualsOtherType(SphericalHarmonicsL2 a) { return a.Equals((object)1.0f); }
        public static int Hash(SphericalHarmonicsL2 sh) { return sh.GetHashCode(); }
        public static SphericalHarmonicsL2 Scaled(SphericalHarmonicsL2 sh, float f) { return sh * f; }
        public static SphericalHarmonicsL2 ScaledLeft(float f, SphericalHarmonicsL2 sh) { return f * sh; }
        public static SphericalHarmonicsL2 Sum(SphericalHarmonicsL2 a, SphericalHarmonicsL2 b) { return a + b; }
    }

    // Bone weights, gradient keys and gizmos: managed records and calls without an engine effect.
    public static class RecordCalls
    {
        public static BoneWeight Weight(float w0, float w1, float w2, float w3, int i0, int i1, int i2, int i3)
        {
            BoneWeight b = new BoneWeight();
            b.weight0 = w0;
            b.weight1 = w1;
            b.weight2 = w2;
            b.weight3 = w3;
            b.boneIndex0 = i0;
            b.boneIndex1 = i1;
            b.boneIndex2 = i2;
            b.boneIndex3 = i3;
            return b;
        }

        public static bool WeightsSame(BoneWeight a, BoneWeight b) { return a == b; }
        public static bool WeightsDifferent(BoneWeight a, BoneWeight b) { return a != b; }
        public static bool WeightsEqual(BoneWeight a, BoneWeight b) { return a.Equals((object)b); }
        public static bool WeightEqualsOtherType(BoneWeight a) { return a.Equals((object)new Vector4()); }
        public static int WeightHash(BoneWeight a) { return a.GetHashCode(); }

        public static GradientColorKey ColorKey(Color color, float time) { return new GradientColorKey(color, time); }
        public static GradientAlphaKey AlphaKey(float alpha, float time) { return new GradientAlphaKey(alpha, time); }

        public static void DrawGizmos()
        {
            Gizmos.color = Color.red;
            Gizmos.DrawLine(Vector3.zero, Vector3.one);
            Gizmos.DrawWireSphere(Vector3.one, 2f);
        }
    }

    // Textures made and written by scripts.
    public static class TextureCalls
    {
        public static Texture2D Create(int width, int height) { return new Texture2D(width, height); }
        public static Texture2D CreateWith(int width, int height, int format, bool mipmap)
        {
            return new Texture2D(width, height, (TextureFormat)format, mipmap);
        }
        public static int Width(Texture texture) { return texture.width; }
        public static int Height(Texture texture) { return texture.height; }
        public static Texture2D White() { return Texture2D.whiteTexture; }
        public static Color Bilinear(Texture2D texture, float u, float v) { return texture.GetPixelBilinear(u, v); }
        public static void SetLevel(Texture2D texture, Color[] colors, int miplevel) { texture.SetPixels(colors, miplevel); }
        public static void SetAll(Texture2D texture, Color[] colors) { texture.SetPixels(colors); }
        public static void Apply(Texture2D texture) { texture.Apply(); }
        public static void ApplyWith(Texture2D texture, bool updateMipmaps, bool makeNoLongerReadable)
        {
            texture.Apply(updateMipmaps, makeNoLongerReadable);
        }
    }

    // Materials and shader property IDs.
    public static class MaterialCalls
    {
        public static int PropertyToID(string name) { return Shader.PropertyToID(name); }
        public static Material Copy(Material source) { return new Material(source); }
        public static void SetInt(Material material, string name, int value) { material.SetInt(name, value); }
        public static void SetFloat(Material material, string name, float value) { material.SetFloat(name, value); }
        public static bool Has(Material material, string name) { return material.HasProperty(name); }
        public static Color GetColor(Material material, string name) { return material.GetColor(name); }
        public static Color MainColor(Material material) { return material.color; }
        public static void SetMainColor(Material material, Color color) { material.color = color; }
        public static Texture MainTexture(Material material) { return material.mainTexture; }
        public static void BlitToScreen(Material material, int pass) { Graphics.Blit(null, null, material, pass); }
    }

    // Sprite geometry as scripts and UI images read it.
    public static class SpriteCalls
    {
        public static Rect SpriteRect(Sprite sprite) { return sprite.rect; }
        public static Rect TextureRect(Sprite sprite) { return sprite.textureRect; }
        public static Vector4 Border(Sprite sprite) { return sprite.border; }
        public static Texture2D Texture(Sprite sprite) { return sprite.texture; }
        public static float PixelsPerUnit(Sprite sprite) { return sprite.pixelsPerUnit; }
        public static Vector4 InnerUV(Sprite sprite) { return DataUtility.GetInnerUV(sprite); }
        public static Vector4 OuterUV(Sprite sprite) { return DataUtility.GetOuterUV(sprite); }
        public static Vector4 Padding(Sprite sprite) { return DataUtility.GetPadding(sprite); }
        public static Vector2 MinSize(Sprite sprite) { return DataUtility.GetMinSize(sprite); }
    }

    // The materials and sorting of renderers.
    public static class RendererCalls
    {
        public static Material Shared(Renderer renderer) { return renderer.sharedMaterial; }
        public static void SetShared(Renderer renderer, Material material) { renderer.sharedMaterial = material; }
        public static Material Own(Renderer renderer) { return renderer.material; }
        public static Material[] All(Renderer renderer) { return renderer.materials; }
        public static int SortingOrder(Renderer renderer) { return renderer.sortingOrder; }
        public static int SortingLayerID(Renderer renderer) { return renderer.sortingLayerID; }
        public static Sprite GetSprite(SpriteRenderer renderer) { return renderer.sprite; }
        public static void SetSprite(SpriteRenderer renderer, Sprite sprite) { renderer.sprite = sprite; }
        public static void SetColor(SpriteRenderer renderer, Color color) { renderer.color = color; }
    }
}
