#pragma once

// Installs the pass entry points of the object model's classes (GameObject, Component, Transform,
// RectTransform, NamedObject, the two manager bases, TagManager and TimeManager), whose field lists are written once as
// Transfer templates in their own headers, and registers their renamed fields. Called once at
// start-up, after the run-time start-up table and before anything is read, written or remapped;
// calling it again changes nothing.
void InstallObjectModelTransfers();
