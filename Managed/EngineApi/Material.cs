using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // A shader with its property values. Properties named by string go through Shader.PropertyToID.
    [StructLayout(LayoutKind.Sequential)]
    public class Material : Object
    {
        const string k_MainColor = "_Color";
        const string k_MainTexture = "_MainTex";

        // For the wrappers of the engine's material kinds, which the engine binds.
        internal Material()
        {
        }

        // A new material with the source's name, shader and saved properties.
        public Material(Material source)
        {
            Internal_CreateWithMaterial(this, source);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_CreateWithMaterial(Material mono, Material source);

        public Color color
        {
            get { return GetColor(k_MainColor); }
            set { SetColor(k_MainColor, value); }
        }

        public Texture mainTexture
        {
            get { return GetTexture(k_MainTexture); }
        }

        public void SetColor(string propertyName, Color color)
        {
            SetColor(Shader.PropertyToID(propertyName), color);
        }

        public void SetColor(int nameID, Color color)
        {
            INTERNAL_CALL_SetColor(this, nameID, ref color);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetColor(Material self, int nameID, ref Color color);

        public Color GetColor(string propertyName)
        {
            return GetColor(Shader.PropertyToID(propertyName));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color GetColor(int nameID);

        public Texture GetTexture(string propertyName)
        {
            return GetTexture(Shader.PropertyToID(propertyName));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Texture GetTexture(int nameID);

        public void SetFloat(string propertyName, float value)
        {
            SetFloat(Shader.PropertyToID(propertyName), value);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetFloat(int nameID, float value);

        // Materials keep no integers: the value is stored as a float.
        public void SetInt(string propertyName, int value)
        {
            SetFloat(propertyName, (float)value);
        }

        public bool HasProperty(string propertyName)
        {
            return HasProperty(Shader.PropertyToID(propertyName));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool HasProperty(int nameID);
    }
}
