#pragma once

class Material;
class Object;
class Texture2D;
struct GUIStyle;
namespace TextRendering
{
class Font;
}

// The resources GUI drawing shares, each made or loaded on first use and found again by instance
// ID, so one that was destroyed is made anew. The engine's object life cycle owns them; main thread.

// The default skin table's entry (0 to 2; only 0 is used): entry 0 loads the built-in
// "GameSkin/GameSkin.guiskin". Null when the entry is empty, out of range, or the skin is missing.
Object* GetDefaultSkin(int index);
// The built-in "Arial.ttf"; null, with an information line, when it is missing.
TextRendering::Font* GetDefaultFont();
// The style's font, else the default font of styles (GUIStyle::SetDefaultFont), else the built-in one.
TextRendering::Font* GetGUIStyleFont(const GUIStyle& style);

// The material GUI textures draw with: "Internal-GUITextureClip.shader", hidden and unsaved. Makes
// sure the clip texture exists. Null when the shader is missing.
Material* GetGUIClipMaterial();
// The same for GUI text, with "Internal-GUITextureClipText.shader".
Material* GetGUIClipTextMaterial();
// The 16 × 16 alpha texture "ZolvaGUIClip", opaque inside a transparent one-texel border, made
// once and set as the global shader texture "_GUIClipTexture".
Texture2D* GetGUIClipTexture();
