#pragma once

// The animator's name hash for scripts, over the animation system's own CRC-32: it takes the name
// the scripting library registers while a build has no animation module.

// Adds the family's registration to the list the scripting runtime runs when it starts; after the
// scripting library's own, so that these functions replace its stand-ins.
void RegisterAnimatorScriptingBindings();
