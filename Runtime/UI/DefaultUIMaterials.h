#pragma once

class Material;

// The materials the UI library draws with unless a graphic names its own. Each is made on first
// demand over its shader, found by name through the script mapper ("UI/Default", "UI/Default
// Font"), named "Default UI Material" / "Default Text Material" with hide flags 61, and kept for
// the rest of the run; a later call returns the same material, or a new one when it was destroyed.
// Null, with the error logged, when the shader cannot be found. Main thread only.
Material* GetDefaultUIMaterial();
Material* GetDefaultUITextMaterial();
