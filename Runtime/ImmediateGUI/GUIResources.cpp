/*
 * Finds, loads or builds the skin, font, materials and clip texture that GUI drawing shares. What
 * is remembered between calls is an instance ID, not a pointer, so a getter first resolves its ID
 * and loads or creates the object when that yields null. The getters lean on each other: loading
 * the skin asks for the font first, and both clip materials make sure the clip texture exists. A
 * failed load returns null and is tried again on the next call.
 */
#include "Runtime/ImmediateGUI/GUIResources.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Serialization/GUIStyle.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

using TextRendering::Font;

namespace
{
const int kDefaultSkinCount = 3;
const int kClipTextureSize = 16;

struct GUIResourceIDs
{
    InstanceID defaultSkins[kDefaultSkinCount] = {};
    InstanceID defaultFont = 0;
    InstanceID clipTexture = 0;
    InstanceID clipMaterial = 0;
    InstanceID clipTextMaterial = 0;
};
GUIResourceIDs s_Resources;

Object* LoadBuiltin(int classID, const char* name)
{
    return GetBuiltinResourceManager().GetResource(classID, name);
}

// Opaque inside, transparent on the outermost texels: with the clip matrix the border lies just
// outside the visible rect.
void FillClipTexel(Texture2D&, uint8_t* texel, int x, int y, int width, int height, void*)
{
    *texel = x != 0 && y != 0 && x != width - 1 && y != height - 1 ? 255 : 0;
}

// The slot is a field of s_Resources, passed by reference so that a new material's ID is
// remembered there. It is written only once both the shader and the material exist, so a failure
// leaves it as it was.
Material* GetClipMaterial(InstanceID& slot, const char* shaderName)
{
    Material* material = PPtr<Material>(slot);
    if (material == nullptr)
    {
        Shader* shader = static_cast<Shader*>(LoadBuiltin(Shader::kClassID, shaderName));
        if (shader == nullptr)
            return nullptr;
        material = Material::CreateMaterialFromShader(shader, Object::kHideAndDontSave);
        if (material == nullptr)
            return nullptr;
        slot = material->GetInstanceID();
    }
    // Asked for on every successful call, not just after creation: the texture can be destroyed
    // while the material lives on, and this makes it anew and sets the global shader property
    // again.
    GetGUIClipTexture();
    return material;
}
} // namespace

Object* GetDefaultSkin(int index)
{
    if (index < 0 || index >= kDefaultSkinCount)
        return nullptr;
    // Looked up without loading: a skin unloaded since would be read back before its script and
    // bind to no class.
    if (Object::IDToPointer(s_Resources.defaultSkins[0], 1) == nullptr)
    {
        // An object being loaded cannot load what it refers to: the skin's script and font first.
        LoadBuiltin(MonoScript::kClassID, "GUISkin");
        GetDefaultFont();
        Object* skin = LoadBuiltin(kMonoBehaviourClassID, "GameSkin/GameSkin.guiskin");
        s_Resources.defaultSkins[0] = skin != nullptr ? skin->GetInstanceID() : 0;
    }
    // Entries 1 and 2 keep the ID 0 they start with; the load above fills entry 0 whichever valid
    // index was asked for.
    return PPtr<Object>(s_Resources.defaultSkins[index]).Resolve();
}

Font* GetDefaultFont()
{
    Font* font = PPtr<Font>(s_Resources.defaultFont);
    if (font == nullptr)
    {
        font = static_cast<Font*>(LoadBuiltin(Font::kClassID, "Arial.ttf"));
        s_Resources.defaultFont = font != nullptr ? font->GetInstanceID() : 0;
        if (font == nullptr)
            LogString("Couldn't load default font or font material!");
    }
    return font;
}

Font* GetGUIStyleFont(const GUIStyle& style)
{
    if (Font* own = PPtr<Font>(style.m_Font.m_InstanceID))
        return own;
    // A font ID that is unset or no longer resolves falls through to the next choice, and the last
    // one can itself be null.
    if (Font* styles = PPtr<Font>(GUIStyle::GetDefaultFontID()))
        return styles;
    return GetDefaultFont();
}

Material* GetGUIClipMaterial()
{
    return GetClipMaterial(s_Resources.clipMaterial, "Internal-GUITextureClip.shader");
}

Material* GetGUIClipTextMaterial()
{
    return GetClipMaterial(s_Resources.clipTextMaterial, "Internal-GUITextureClipText.shader");
}

Texture2D* GetGUIClipTexture()
{
    if (Texture2D* existing = PPtr<Texture2D>(s_Resources.clipTexture))
        return existing;
    Texture2D* texture =
        CreateHiddenTexture2D("ZolvaGUIClip", kClipTextureSize, kClipTextureSize, kTexFormatAlpha8, &FillClipTexel, nullptr, 0, false);
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    // This runs only when a texture is made, so a replacement must pass through here for shaders
    // to see it.
    GetShaderGlobalState().sheet.SetTexture(FastPropertyName("_GUIClipTexture"), texture);
    s_Resources.clipTexture = texture->GetInstanceID();
    return texture;
}
