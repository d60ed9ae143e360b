#pragma once

// Persistent class numbers of the core classes. They are stored in serialized files and
// must never change.
enum CoreClassID : int
{
    kObjectClassID = 0,
    kGameObjectClassID = 1,
    kComponentClassID = 2,
    kLevelGameManagerClassID = 3,
    kTransformClassID = 4,
    kGlobalGameManagerClassID = 6,
    kBehaviourClassID = 8,
    kGameManagerClassID = 9,
    kEditorExtensionClassID = 18,
    kTagManagerClassID = 78,
    kNamedObjectClassID = 130,
    kRectTransformClassID = 224
};

// Class IDs from 0 up to this count are covered by the derived-from matrix.
enum
{
    kDerivedFromTableClassCount = 303
};
