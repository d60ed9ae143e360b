#pragma once

// Animation bindings for renderer properties that are not plain serialized fields. Each
// Register creates its binding and hands it to the animation module, only when a module is
// registered; each Unregister frees what its Register made. Run by the classes' initialise and
// clean-up callbacks; main thread.

// Material slots "m_Materials.Array.data[i]" (class 25, binding type 21) and material
// properties "material.<name>[.<letter>]" (class 25, type 22), animated into the renderer's
// property block.
void RegisterRendererAnimationBindings();
void UnregisterRendererAnimationBindings();
// "m_Sprite" of sprite renderers (class 212, type 23).
void RegisterSpriteRendererAnimationBinding();
void UnregisterSpriteRendererAnimationBinding();
// "blendShape.<channel name>" weights of skinned mesh renderers (class 137, type 20).
void RegisterBlendshapePropertyBinding();
void UnregisterBlendshapePropertyBinding();
