#pragma once

// Whether shadows can be drawn at all: the device renders into 2D and cube textures with a depth
// or shadow-map format, and the quality level has shadows (and, with checkDistance, a shadow
// distance above 0).
bool AreShadowsEnabled(bool checkDistance);
// Soft shadows: the device allows them, the quality level asks for them ("shadows" above 1) and
// has a shadow distance.
bool IsSoftShadowsEnabled();
